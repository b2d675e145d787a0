// Collects the program's log messages for the length of a scope, in place of
// printing them, so a test can read what the program said.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace test_support {

class MessageRecorder {
public:
    MessageRecorder() {
        messages().clear();
        previous_ = qInstallMessageHandler(&record);
    }
    ~MessageRecorder() { qInstallMessageHandler(previous_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    static QStringList& messages() {
        static QStringList recorded;
        return recorded;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& message) {
        messages() << message;
    }

    QtMessageHandler previous_;
};

} // namespace test_support
