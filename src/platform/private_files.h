// The user's own folders and files of the program: under the XDG base folders,
// readable by the user alone, and set aside rather than deleted when damaged.
#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <sys/types.h>

namespace platform {

QByteArray nativePath(const QString& path);

// variable names the base folder, e.g. XDG_CONFIG_HOME; when it is unset or not
// absolute, defaultBelowHome (e.g. ".config") below the home folder serves. The
// home folder is HOME, else the one the password database gives the user.
QString userFolder(const char* variable, const char* defaultBelowHome, const QString& name);

// The command line only reads the settings: it makes, moves, tightens and
// removes nothing in the program's folders. Set once, before their first use.
void keepSettingsFoldersUnchanged();
bool settingsFoldersKeptUnchanged();
void resetSettingsFoldersKeptForTests();

// The folder as the program may use it: its real path, a link resolved when
// it leads to a folder of the user's own, and any other link refused. Unless
// the folders are kept unchanged, missing folders are made 0700 and the folder
// itself is made 0700 whatever the umask or an earlier run left; a missing
// folder is then no failure, only a folder that holds nothing.
Result<QString> privateFolder(const QString& folder);

bool pathExists(const QString& path);

// Which file stands at a path: a symbolic link is itself, never what it names.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const QString& path);

// Moves file to an unused name beside it with the time, unless it is no longer
// the file seen: another copy of the program may have replaced it meanwhile,
// and that one is left alone. Gives the new name, or an empty name for a file
// left alone.
Result<QString> moveAsideUnlessChanged(const QString& file, const FileIdentity& seen);

// A file of the program's that is being written is held by an exclusive flock
// of its maker until it is linked into place or removed: one nobody holds was
// left by a copy of the program that died, and is removed here.
void removeDeadTemporaries(const QString& folder, const QString& prefix);

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    bool close();

private:
    int descriptor_;
};

// Exactly size bytes or false, across short transfers and interrupted calls.
bool readAll(int descriptor, void* data, std::size_t size);
bool writeAll(int descriptor, const void* data, std::size_t size);

} // namespace platform
