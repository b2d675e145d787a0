// A picture from the user's icon theme where it has one, else the program's own.
#pragma once

#include <QIcon>

namespace forms {

QIcon themedIcon(const QString& themeName, const QString& ownPicture);

} // namespace forms
