/*
 * Writes whole byte arrays to a device and words messages and system errors for the user.
 */
#include "cli/console.h"

#include <cerrno>
#include <cstring>

namespace cli {

bool writeAll(QIODevice& device, const QByteArray& bytes) {
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 step = device.write(bytes.constData() + written, bytes.size() - written);
        // Zero counts as failure too, or the loop would never end.
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

void say(Console& console, const QString& line) {
    writeAll(console.errors, (QStringLiteral("tainoslov-cli: ") + line + u'\n').toUtf8());
}

QString systemReason() {
    // Call before anything else can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace cli
