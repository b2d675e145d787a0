/*
 * Walks key paths through a table whose rows name their parent, one query for each level, and
 * reads and writes the values of a key. Lookups go by the folded name, while the spelling is only
 * stored. Creating a key first looks without a write transaction, and takes one only when a level
 * is missing. The calls share one connection and one set of prepared statements, so they must not
 * overlap on the same object. The constructor reports no failed statement, so statementsCheck
 * comes before any other call.
 */
#include "platform/hive/database.h"

#include <utility>

namespace platform::hive {

// Rolls back on destruction unless the commit succeeded, so each early return in createKey undoes
// the levels inserted so far.
class HiveDatabase::WriteTransaction {
public:
    explicit WriteTransaction(HiveDatabase& database)
        : database_(database), began_(Execution(database.begin_).step() == SQLITE_DONE) {}
    // A failed COMMIT leaves committed_ false and is rolled back too; a transaction that never
    // began is left alone.
    ~WriteTransaction() {
        if (began_ && !committed_)
            Execution(database_.rollback_).step();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool began() const { return began_; }
    bool commit() {
        committed_ = Execution(database_.commit_).step() == SQLITE_DONE;
        return committed_;
    }

private:
    HiveDatabase& database_;
    bool began_;
    bool committed_ = false;
};

// The connection is declared before the statements, so it exists when they are prepared and
// outlives them. The upsert changes only type and data on a conflict: writing "Color" and then
// "COLOR" keeps one row, spelled "Color", with the newer data.
HiveDatabase::HiveDatabase(Connection connection)
    : connection_(std::move(connection)),
      selectChild_(connection_, "SELECT id FROM hive_keys "
                                "WHERE parent = ?1 AND folded = ?2"),
      insertChild_(connection_, "INSERT INTO hive_keys(parent, name, folded) VALUES(?1, ?2, ?3)"),
      selectValue_(connection_, "SELECT type, data FROM hive_values "
                                "WHERE key = ?1 AND folded = ?2"),
      upsertValue_(connection_, "INSERT INTO hive_values(key, name, folded, type, data) "
                                "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, folded) "
                                "DO UPDATE SET type = excluded.type, data = excluded.data"),
      begin_(connection_, "BEGIN IMMEDIATE"), commit_(connection_, "COMMIT"),
      rollback_(connection_, "ROLLBACK") {}

Result<> HiveDatabase::statementsCheck() const {
    for (const Statement* statement : {&selectChild_, &insertChild_, &selectValue_, &upsertValue_,
                                       &begin_, &commit_, &rollback_}) {
        // The first failure is returned, and true marks the file as damaged.
        if (statement->status() != SQLITE_OK)
            return Failure{QString::fromUtf8(sqlite3_errstr(statement->status())), true};
    }
    return {};
}

// A missing level is a success with an empty result; on a storage failure the caller's result is
// untouched. With no levels it gives back the starting key without checking that it exists.
HiveStatus HiveDatabase::findKey(KeyId from, const std::vector<HiveName>& levels,
                                 std::optional<KeyId>* found) {
    std::optional<KeyId> current = from;
    for (const HiveName& level : levels) {
        // The parent is passed by value, so the same variable can receive the child.
        if (HiveStatus status = findChild(*current, level, &current); status != HiveStatus::success)
            return status;
        // Stops before the next round would dereference an empty id: if B is missing in A, B, C,
        // then C is never queried.
        if (!current)
            break;
    }
    *found = current;
    return HiveStatus::success;
}

// The disposition tells of the last level alone: making A and B where only A exists reports a new
// key.
HiveStatus HiveDatabase::createKey(KeyId from, const std::vector<HiveName>& levels, KeyId* key,
                                   HiveDisposition* disposition) {
    std::optional<KeyId> existing;
    if (HiveStatus status = findKey(from, levels, &existing); status != HiveStatus::success)
        return status;
    if (existing) {
        *key = *existing;
        *disposition = HiveDisposition::openedExistingKey;
        return HiveStatus::success;
    }
    // Under the write lock the walk is repeated: another copy may have made some levels.
    WriteTransaction transaction(*this);
    // BEGIN IMMEDIATE takes the write lock at once, so no other connection can add a level between
    // the lookups and inserts below.
    if (!transaction.began())
        return HiveStatus::storageFailed;
    KeyId current = from;
    bool createdLast = false;
    for (const HiveName& level : levels) {
        std::optional<KeyId> child;
        if (findChild(current, level, &child) != HiveStatus::success)
            return HiveStatus::storageFailed;
        // Overwritten at each level, so the last one decides. It ends false if another copy made
        // the whole path after the first walk.
        createdLast = !child;
        if (child)
            current = *child;
        else if (insertChild(current, level, &current) != HiveStatus::success)
            return HiveStatus::storageFailed;
    }
    // The outputs are set only after the commit, so the caller never receives the id of a row that
    // was rolled back.
    if (!transaction.commit())
        return HiveStatus::storageFailed;
    *key = current;
    *disposition =
        createdLast ? HiveDisposition::createdNewKey : HiveDisposition::openedExistingKey;
    return HiveStatus::success;
}

// One step is enough: the upsert's conflict target requires key and folded name to be unique
// together, so at most one row matches.
HiveStatus HiveDatabase::readValue(KeyId key, const HiveName& name, StoredValue* value) {
    Execution run(selectValue_);
    const int code = run.bind(1, key).bindText(2, name.folded).step();
    if (code == SQLITE_DONE)
        return HiveStatus::fileNotFound;
    if (code != SQLITE_ROW)
        return HiveStatus::storageFailed;
    value->type = static_cast<std::uint32_t>(run.integerAt(0));
    value->data = run.bytesAt(1);
    return HiveStatus::success;
}

// Runs outside any explicit transaction, so SQLite commits the statement by itself.
HiveStatus HiveDatabase::writeValue(KeyId key, const HiveName& name, std::uint32_t type,
                                    const char* data, std::uint32_t size) {
    Execution run(upsertValue_);
    run.bind(1, key).bindText(2, name.spelling).bindText(3, name.folded);
    run.bind(4, type).bindBlob(5, data, size);
    return run.step() == SQLITE_DONE ? HiveStatus::success : HiveStatus::storageFailed;
}

// An absent child is a success that empties the result, which keeps it apart from a failed query,
// where the result stays as it was.
HiveStatus HiveDatabase::findChild(KeyId parent, const HiveName& level,
                                   std::optional<KeyId>* child) {
    Execution run(selectChild_);
    const int code = run.bind(1, parent).bindText(2, level.folded).step();
    if (code == SQLITE_ROW)
        *child = run.integerAt(0);
    else if (code == SQLITE_DONE)
        child->reset();
    else
        return HiveStatus::storageFailed;
    return HiveStatus::success;
}

// The new id is the connection's last inserted row, so it must be read before another insert runs
// on it.
HiveStatus HiveDatabase::insertChild(KeyId parent, const HiveName& level, KeyId* child) {
    Execution run(insertChild_);
    const int code =
        run.bind(1, parent).bindText(2, level.spelling).bindText(3, level.folded).step();
    if (code != SQLITE_DONE)
        return HiveStatus::storageFailed;
    *child = sqlite3_last_insert_rowid(connection_.handle());
    return HiveStatus::success;
}

} // namespace platform::hive
