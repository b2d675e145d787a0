// Full panes as the benchmarks use them: what the cipher writes (any code from 1
// to 255 of the code page, lone CR and LF included, the same text on every run),
// in three blocks or in one, and Russian prose in CR LF lines of about 80 characters.
#pragma once

#include "platform/code_page.h"

#include <QRandomGenerator>
#include <QString>
#include <cstdint>
#include <iterator>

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
    const QString lines[] = {
        QStringLiteral(
            "Утром над рекой стоял туман, и лодки у причала казались серыми тенями на воде.\r\n"),
        QStringLiteral("Старик сидел на крыльце, чинил сеть и рассказывал внукам о далёких "
                       "северных морях.\r\n"),
        QStringLiteral("К полудню ветер разогнал облака, солнце осветило поле, и в деревне запахло "
                       "хлебом.\r\n"),
        QStringLiteral(
            "Почтальон привёз письмо из города: сестра писала, что приедет к осени с детьми.\r\n"),
        QStringLiteral(
            "Вечером все собрались за длинным столом, пили чай с мёдом и говорили о погоде.\r\n"),
        QStringLiteral("Когда стемнело, на небе зажглись звёзды, а за лесом долго лаяли соседские "
                       "собаки.\r\n"),
    };
    QString text;
    for (std::size_t at = 0; text.size() + lines[at].size() <= fullPaneLength;
         at = (at + 1) % std::size(lines))
        text.append(lines[at]);
    return text.leftJustified(fullPaneLength, u'.');
}
