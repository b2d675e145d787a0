// Where the command line program reads and writes: the standard streams, or
// buffers in tests.
#pragma once

#include <QIODevice>
#include <QString>

namespace cli {

struct Console {
    QIODevice& input;
    QIODevice& output;
    QIODevice& errors;
    bool inputIsTerminal = false;
    bool errorsIsTerminal = false;
    // The window program whose stored key serves when no key file is named.
    QString windowProgramName;
};

// The whole text, or false when the device took less of it.
bool writeAll(QIODevice& device, const QByteArray& bytes);
void say(Console& console, const QString& line);

} // namespace cli
