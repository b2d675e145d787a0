/*
 * Strips only the last suffix of the program's file name: "app.1.bin" gives "app.1".
 */
#include "platform/executable_name.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

QString executableName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace platform
