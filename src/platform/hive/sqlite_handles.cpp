/*
 * Wraps SQLite connections, statements and result codes, and limits how long a locked database is
 * waited for. An Execution binds, steps and reads one run of a statement; it keeps the first bind
 * failure, which step then returns without running anything. The state of the waits is shared by
 * all connections in the process that use the handler.
 */
#include "platform/hive/sqlite_handles.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <utility>

namespace platform::hive {

namespace {

struct BusyWaits {
    QElapsedTimer waiting;
    bool gaveUp = false;
};

BusyWaits& busyWaits() {
    static BusyWaits waits;
    return waits;
}

// SQLite passes how often it has already called for the same lock; 0 in return makes the operation
// fail as busy, anything else tries again.
int waitOnce(void*, int count) {
    BusyWaits& waits = busyWaits();
    if (waits.gaveUp)
        return 0;
    if (count == 0)
        waits.waiting.start();
    if (waits.waiting.elapsed() >= busyWaitMs) {
        // Outlasts this operation, so the next one that meets a lock fails without sleeping.
        waits.gaveUp = true;
        return 0;
    }
    // Pauses grow from 1 ms at count 0 to 10 ms at count 9 and stay there.
    QThread::msleep(std::min(count + 1, 10));
    return 1;
}

} // namespace

Result<> checkOf(int code) {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return {};
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
    // SQLITE_BUSY.
    const int primary = code & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return Failure{QStringLiteral("его держит другая программа")};
    return Failure{QString::fromUtf8(sqlite3_errstr(code)),
                   primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT};
}

void waitBoundedWhenBusy(sqlite3* handle) {
    sqlite3_busy_handler(handle, &waitOnce, nullptr);
}

void noteWriteGotThrough() {
    busyWaits().gaveUp = false;
}

void resetBusyWaitsForTests() {
    busyWaits() = BusyWaits();
}

// Leaves the source null, which sqlite3_close_v2 ignores, so the handle is closed once.
Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

Result<> Connection::execute(const char* sql) const {
    return checkOf(sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr));
}

Statement::Statement(const Connection& connection, const char* sql)
    : status_(sqlite3_prepare_v3(connection.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &handle_,
                                 nullptr)) {}

Execution::~Execution() {
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

Execution& Execution::bind(int index, std::int64_t value) {
    keep(sqlite3_bind_int64(handle_, index, value));
    return *this;
}

Execution& Execution::bindText(int index, const QByteArray& utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's array may go before the step.
    keep(sqlite3_bind_text(handle_, index, utf8.constData(), static_cast<int>(utf8.size()),
                           SQLITE_TRANSIENT));
    return *this;
}

Execution& Execution::bindBlob(int index, const char* data, std::uint32_t size) {
    // A null pointer would bind NULL, which a NOT NULL column refuses; a blob of length zero keeps
    // an empty value storable.
    keep(size == 0 ? sqlite3_bind_zeroblob(handle_, index, 0)
                   : sqlite3_bind_blob64(handle_, index, data, size, SQLITE_TRANSIENT));
    return *this;
}

QByteArray Execution::bytesAt(int column) const {
    // Asked for before the length, since this call may convert the value: an integer 1 becomes the
    // text "1", of length 1.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_, column));
    return QByteArray(bytes, sqlite3_column_bytes(handle_, column));
}

void Execution::keep(int status) {
    if (bindStatus_ == SQLITE_OK)
        bindStatus_ = status;
}

Result<QByteArray> readSingle(const Connection& connection, const char* sql) {
    const Statement statement(connection, sql);
    if (statement.status() != SQLITE_OK)
        return checkOf(statement.status()).failure();
    Execution run(statement);
    const int code = run.step();
    // SQLITE_DONE would pass checkOf as a success, so a missing row is turned into a corrupt file
    // here.
    if (code != SQLITE_ROW)
        return checkOf(code == SQLITE_DONE ? SQLITE_CORRUPT : code).failure();
    return run.bytesAt(0);
}

} // namespace platform::hive
