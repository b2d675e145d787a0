// A full pane of what the cipher writes: any code from 1 to 255 of the code page,
// lone CR and LF included, the same text on every run.
#pragma once

#include "platform/code_page.h"

#include <QRandomGenerator>
#include <QString>
#include <cstdint>

inline constexpr int FullPaneLength = 65500;

inline QString cipherLikeText() {
    const platform::CodePage& page = platform::CodePage::active();
    QRandomGenerator random(FullPaneLength);
    QString text;
    text.reserve(FullPaneLength);
    for (int i = 0; i < FullPaneLength; ++i)
        text.append(QChar(page.unitOf(static_cast<std::uint8_t>(random.bounded(1, 256)))));
    return text;
}
