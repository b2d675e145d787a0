// Where the command line program reads and writes: the standard streams, or
// buffers in tests.
#pragma once

#include <QIODevice>
#include <QString>

namespace cli {

inline constexpr qint64 defaultSpoolLimit = qint64(4) * 1024 * 1024 * 1024;

struct Console {
    QIODevice& input;
    QIODevice& output;
    QIODevice& errors;
    bool inputIsTerminal = false;
    bool errorsIsTerminal = false;
    // The window program whose stored key serves when no key file is named.
    QString windowProgramName;
    bool outputIsTerminal = false;
    // The most bytes of an input of unknown length that a run keeps, in a
    // temporary file, before it can cipher them.
    qint64 spoolLimit = defaultSpoolLimit;
};

// The whole text, or false when the device took less of it.
bool writeAll(QIODevice& device, const QByteArray& bytes);
void say(Console& console, const QString& line);

// Why the last system call failed, in the user's language.
QString systemReason();

} // namespace cli
