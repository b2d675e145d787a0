// The user's own folders and files of the program: under the XDG base folders,
// readable by the user alone, and set aside rather than deleted when damaged.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

QByteArray nativePath(const QString& path);

// variable names the base folder, e.g. XDG_CONFIG_HOME; when it is unset or not
// absolute, defaultBelowHome (e.g. ".config") below the home folder serves.
QString userFolder(const char* variable, const char* defaultBelowHome, const QString& name);

// Missing folders are made 0700, and the folder itself is made 0700 whatever
// the umask or an earlier run left.
bool makePrivateFolder(const QString& folder);

bool pathExists(const QString& path);

// A name beside file, with the time, that nothing holds yet.
QString unusedDamagedName(const QString& file);

} // namespace platform
