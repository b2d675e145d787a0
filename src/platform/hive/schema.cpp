/*
 * Tells an empty database from one that carries this layout, and lays out the tables in an empty
 * one. The judgement reads the version, the table count and, for a known version, the integrity
 * within one transaction, then hands the connection to HiveDatabase to see whether its statements
 * prepare. Since the version number decides the outcome, laying out sets it in the same
 * transaction as the tables.
 */
#include "platform/hive/schema.h"

#include "platform/hive/database.h"

#include <utility>

namespace platform::hive {

namespace {

// The root row carries id 1 (rootKeyId); user_version 1 marks this layout.
const char* const createSchemaSql = R"sql(
    CREATE TABLE hive_keys(
        id INTEGER PRIMARY KEY,
        parent INTEGER REFERENCES hive_keys(id),
        name TEXT NOT NULL,
        folded TEXT NOT NULL,
        UNIQUE(parent, folded));
    CREATE TABLE hive_values(
        key INTEGER NOT NULL REFERENCES hive_keys(id),
        name TEXT NOT NULL,
        folded TEXT NOT NULL,
        type INTEGER NOT NULL,
        data BLOB NOT NULL,
        PRIMARY KEY(key, folded)) WITHOUT ROWID;
    INSERT INTO hive_keys(id, parent, name, folded) VALUES(1, NULL, '', '');
    PRAGMA user_version = 1;
)sql";

// The two reads and the statements are judged in one read transaction: a hive
// laid out meanwhile by another program must not show half of each.
Result<Layout> readLayout(const Connection& connection) {
    const Result<QByteArray> version = readSingle(connection, "PRAGMA user_version");
    if (!version)
        return version.failure();
    const Result<QByteArray> tableCount =
        readSingle(connection, "SELECT count(*) FROM sqlite_schema");
    if (!tableCount)
        return tableCount.failure();
    // A database nothing was written to has version 0 and no tables. Version 0 with tables, or a
    // version other than 1, ends in the failure below.
    if (*version == "0" && *tableCount == "0")
        return Layout::empty;
    if (*version == "1")
        return Layout::ours;
    return Failure{QStringLiteral("tables of another program"), true};
}

Result<> verifyIntegrity(const Connection& connection) {
    const Result<QByteArray> integrity = readSingle(connection, "PRAGMA quick_check");
    if (!integrity)
        return integrity.failure();
    // A sound file gives the single row "ok"; otherwise the first row describes a problem and
    // becomes the reason.
    if (*integrity != "ok")
        return Failure{QString::fromUtf8(*integrity), true};
    return {};
}

// Our statements prepare only on our tables, columns and keys.
Result<> verifyStatements(Connection connection) {
    return HiveDatabase(std::move(connection)).statementsCheck();
}

} // namespace

Result<Layout> inspect(Connection connection) {
    if (const Result<> begun = connection.execute("BEGIN"); !begun)
        return begun.failure();
    Result<Layout> layout = readLayout(connection);
    Result<> sound;
    if (layout && *layout == Layout::ours)
        sound = verifyIntegrity(connection);
    // Ends the transaction before the results are judged, so none of the returns below leaves it
    // open.
    connection.execute("COMMIT");
    if (!layout || *layout != Layout::ours)
        return layout;
    if (!sound)
        return sound.failure();
    // This must be the last use of the connection: it is moved from here, and its handle is null
    // afterwards.
    if (const Result<> prepared = verifyStatements(std::move(connection)); !prepared)
        return prepared.failure();
    return layout;
}

Result<> useWriteAheadLog(const Connection& connection) {
    for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (Result<> set = connection.execute(setting); !set)
            return set;
    }
    return {};
}

Result<> layOut(const Connection& connection) {
    // The journal mode cannot be switched to write-ahead logging inside a transaction, so this
    // comes before BEGIN.
    if (Result<> logging = useWriteAheadLog(connection); !logging)
        return logging;
    // IMMEDIATE takes the write lock at once, so a wait for another writer falls here and not
    // halfway through the tables.
    if (Result<> begun = connection.execute("BEGIN IMMEDIATE"); !begun)
        return begun;
    Result<> made = connection.execute(createSchemaSql);
    if (made)
        made = connection.execute("COMMIT");
    // A COMMIT that fails as busy leaves the transaction open, so it is rolled back just like a
    // failed CREATE.
    if (!made)
        connection.execute("ROLLBACK");
    return made;
}

} // namespace platform::hive
