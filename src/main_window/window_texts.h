// The main window's own texts, each written once: the code and its tests use
// these constants.
#pragma once

#include <QStringView>

namespace main_window {

// The cipher button's tool tip is also its direction (see encryptOrDecrypt).
inline constexpr QStringView encryptTip = u"Шифровать";
inline constexpr QStringView decryptTip = u"Дешифровать";
inline constexpr QStringView encryptHint = u"Шифровать исходный текст";
inline constexpr QStringView decryptHint = u"Дешифровать шифрованный текст";

inline constexpr QStringView readyHint = u"Готов к работе";
inline constexpr QStringView splitterHint = u"Передвинуть разделитель";

// The panes' accessible names, also the start of their status hints.
inline constexpr QStringView sourcePaneName = u"Исходный текст";
inline constexpr QStringView encryptedPaneName = u"Шифрованный текст";

} // namespace main_window
