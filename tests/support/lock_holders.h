// Locks held by another process, as another copy or program holds them, each
// started at construction and ended on every way out of a test.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace test_support {

// The hive's write lock: settings_store_helper's hold-lock.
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

// An exclusive flock(1) on a file, held until release.
class FlockHolder {
public:
    explicit FlockHolder(const QString& path) {
        process_.start(QStringLiteral("flock"),
                       {QStringLiteral("-x"), path, QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("echo held; exec cat")});
    }
    ~FlockHolder() { release(); }
    FlockHolder(const FlockHolder&) = delete;
    FlockHolder& operator=(const FlockHolder&) = delete;

    bool waitUntilHeld() {
        return process_.waitForReadyRead(30000) && process_.readLine().trimmed() == "held";
    }
    void release() {
        process_.closeWriteChannel();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

} // namespace test_support
