// Another program run to its end, its input given and its output collected.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace test_support {

struct ProcessRun {
    // -1 when it did not start, did not end in time or crashed.
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

// process: set up beforehand as the caller needs (environment, output file).
inline ProcessRun runProcess(QProcess& process, const QString& program,
                             const QStringList& arguments, const QByteArray& input) {
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(240000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace test_support
