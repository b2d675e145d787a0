#include "platform/hive/schema.h"

#include "platform/hive/database.h"

#include <utility>

namespace platform::hive {

namespace {

// The root row carries id 1 (RootKeyId); user_version 1 marks this layout.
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
Check readLayout(const Connection& connection, Layout* layout) {
    QByteArray version;
    QByteArray tableCount;
    Check check = readSingle(connection, "PRAGMA user_version", &version);
    if (check.health == Health::sound)
        check = readSingle(connection, "SELECT count(*) FROM sqlite_schema", &tableCount);
    if (check.health != Health::sound)
        return check;
    if (version == "0" && tableCount == "0")
        *layout = Layout::empty;
    else if (version == "1")
        *layout = Layout::ours;
    else
        return {Health::damaged, QStringLiteral("tables of another program")};
    return {};
}

Check verifyIntegrity(const Connection& connection) {
    QByteArray integrity;
    if (Check check = readSingle(connection, "PRAGMA quick_check", &integrity);
        check.health != Health::sound) {
        return check;
    }
    if (integrity != "ok")
        return {Health::damaged, QString::fromUtf8(integrity)};
    return {};
}

// Our statements prepare only on our tables, columns and keys.
Check verifyStatements(Connection connection) {
    return HiveDatabase(std::move(connection)).statementsCheck();
}

} // namespace

Check inspect(Connection connection, Layout* layout) {
    if (Check check = connection.execute("BEGIN"); check.health != Health::sound)
        return check;
    Check check = readLayout(connection, layout);
    if (check.health == Health::sound && *layout == Layout::ours)
        check = verifyIntegrity(connection);
    connection.execute("COMMIT");
    if (check.health != Health::sound || *layout != Layout::ours)
        return check;
    return verifyStatements(std::move(connection));
}

Check useWriteAheadLog(const Connection& connection) {
    for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (Check check = connection.execute(setting); check.health != Health::sound)
            return check;
    }
    return {};
}

Check layOut(const Connection& connection) {
    if (Check check = useWriteAheadLog(connection); check.health != Health::sound)
        return check;
    if (Check check = connection.execute("BEGIN IMMEDIATE"); check.health != Health::sound)
        return check;
    Check check = connection.execute(createSchemaSql);
    if (check.health == Health::sound)
        check = connection.execute("COMMIT");
    if (check.health != Health::sound)
        connection.execute("ROLLBACK");
    return check;
}

} // namespace platform::hive
