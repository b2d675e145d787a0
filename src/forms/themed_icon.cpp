/*
 * Lets the icon theme win, with the given picture as fallback.
 */
#include "forms/themed_icon.h"

namespace forms {

QIcon themedIcon(const QString& themeName, const QString& ownPicture) {
    return QIcon::fromTheme(themeName, QIcon(ownPicture));
}

} // namespace forms
