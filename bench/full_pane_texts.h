// Full panes as the benchmarks use them: what the cipher writes (any code from 1
// to 255 of the code page, lone CR and LF included, the same text on every run),
// in three blocks or in one, and Russian prose in CR LF lines.
#pragma once

#include "platform/code_page.h"

#include <QRandomGenerator>
#include <QString>
#include <cstdint>

inline constexpr int fullPaneLength = 65500;

// Holds two CR LF pairs, so a text document makes three blocks of it.
inline QString cipherLikeText() {
    const platform::CodePage& page = platform::CodePage::active();
    QRandomGenerator random(fullPaneLength);
    QString text;
    text.reserve(fullPaneLength);
    for (int i = 0; i < fullPaneLength; ++i)
        text.append(QChar(page.unitOf(static_cast<std::uint8_t>(random.bounded(1, 256)))));
    return text;
}

// The same with its CR LF pairs broken: one line of 65,500 characters.
inline QString cipherLikeTextInOneBlock() {
    QString text = cipherLikeText();
    for (qsizetype at = text.indexOf(u"\r\n"); at >= 0; at = text.indexOf(u"\r\n", at))
        text[at + 1] = u'\r';
    return text;
}

inline QString plainLinesText() {
    const QString line =
        QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n");
    QString text;
    while (text.size() + line.size() <= fullPaneLength)
        text.append(line);
    return text.leftJustified(fullPaneLength, u'.');
}
