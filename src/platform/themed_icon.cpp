/*
 * Looks up the desktop theme's icon, with ownPicture as the fallback.
 */
#include "platform/themed_icon.h"

namespace platform {

QIcon themedIcon(const QString& themeName, const QString& ownPicture) {
    return QIcon::fromTheme(themeName, QIcon(ownPicture));
}

} // namespace platform
