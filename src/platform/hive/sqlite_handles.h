// Owners of SQLite connections and statements, and the judgement of a result
// code: whether the file is damaged or only out of reach for now.
#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sqlite3.h>

namespace platform::hive {

// A file that is no database, or a corrupt one, is damaged; any other failure
// (busy, out of memory, input and output) leaves the file as it is.
Result<> checkOf(int code);

// Another program's lock is waited for at most busyWaitMs in one operation.
// Once such a wait has run out, operations that meet a lock fail at once until
// a write gets through again: a hive held for long costs one wait, not one for
// every value that is read or written meanwhile.
inline constexpr int busyWaitMs = 2000;
void waitBoundedWhenBusy(sqlite3* handle);
void noteWriteGotThrough();
void resetBusyWaitsForTests();

class Connection {
public:
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    Connection(Connection&& other) noexcept;
    ~Connection() { sqlite3_close_v2(handle_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection& operator=(Connection&&) = delete;

    sqlite3* handle() const { return handle_; }
    Result<> execute(const char* sql) const;

private:
    sqlite3* handle_;
};

class Statement {
public:
    Statement(const Connection& connection, const char* sql);
    ~Statement() { sqlite3_finalize(handle_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int status() const { return status_; }
    sqlite3_stmt* handle() const { return handle_; }

private:
    sqlite3_stmt* handle_ = nullptr;
    int status_;
};

// One run of a prepared statement; leaves it reset and unbound for the next.
class Execution {
public:
    explicit Execution(const Statement& statement) : handle_(statement.handle()) {}
    ~Execution();
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;

    Execution& bind(int index, std::int64_t value);
    Execution& bindText(int index, const QByteArray& utf8);
    Execution& bindBlob(int index, const char* data, std::uint32_t size);
    int step() { return bindStatus_ == SQLITE_OK ? sqlite3_step(handle_) : bindStatus_; }
    std::int64_t integerAt(int column) const { return sqlite3_column_int64(handle_, column); }
    QByteArray bytesAt(int column) const;

private:
    void keep(int status);

    sqlite3_stmt* handle_;
    int bindStatus_ = SQLITE_OK;
};

// The first column of the single row sql gives.
Result<QByteArray> readSingle(const Connection& connection, const char* sql);

} // namespace platform::hive
