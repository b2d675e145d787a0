// A folder of the run's own for files, in memory where the system has such a
// place: the hive commits and the files written wait for the disk otherwise.
#pragma once

#include "support/expect.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace fuzz {

inline QString scratchFolder() {
    static QTemporaryDir folder(QDir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                         ? QStringLiteral("/dev/shm")
                                         : QDir::tempPath())
                                    .filePath(QStringLiteral("tainoslov-fuzz-XXXXXX")));
    expect(folder.isValid(), "a temporary folder");
    return folder.path();
}

} // namespace fuzz
