// Another process holding the hive's write lock: settings_store_helper's
// hold-lock, started at construction and killed on every way out of a test.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace test_support {

class HiveLockHolder {
public:
    HiveLockHolder(const QString& helper, int milliseconds) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(helper, {QStringLiteral("hold-lock"), QString::number(milliseconds)});
    }
    ~HiveLockHolder() { release(); }
    HiveLockHolder(const HiveLockHolder&) = delete;
    HiveLockHolder& operator=(const HiveLockHolder&) = delete;

    // True once the helper has said that it holds the lock.
    bool waitUntilHeld() {
        return process_.waitForReadyRead(30000) && process_.readLine().trimmed() == "locked";
    }
    void release() {
        process_.kill();
        process_.waitForFinished();
    }
    QProcess* operator->() { return &process_; }

private:
    QProcess process_;
};

} // namespace test_support
