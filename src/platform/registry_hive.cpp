/*
 * Keeps a tree of keys with typed values in one SQLite file and serves it through numbered
 * handles. The public calls go to a single session, which turns a handle into a row id and a path
 * into folded names, opens the database at first need and runs prepared statements on it. Opening
 * makes the file if needed, checks its content and layout, and moves a damaged one aside before
 * one fresh try. Other copies of the program are held off by SQLite's locks, but the session
 * itself is plain shared state, so calls must not overlap between threads.
 */
#include "platform/registry_hive.h"

#include "platform/code_page.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

using KeyId = std::int64_t;

// currentUser stands for this row. Its parent is NULL, which no comparison with an id matches, so
// a path cannot lead back to it.
constexpr KeyId RootKeyId = 1;
// Issued handles run from 1 to this value and then wrap; 0 is left out because a failed open or
// create hands it back.
constexpr HiveKey LastIssuableHandle = 0x7FFFFFFFu;
// How long a statement waits for another copy's lock before it fails as busy, which counts as
// unreachable and not as damage.
constexpr int BusyTimeoutMs = 5000;
constexpr char16_t LevelSeparator = u'\\';
const char* const HiveFolderName = "tainoslov";
const char* const HiveFileName = "settings.db";
// SQLite finds these side files by the database's name plus the suffix, so they have to be renamed
// together with it.
const char* const CompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// The root row carries id 1 (RootKeyId); user_version 1 marks this layout.
const char* const CreateSchemaSql = R"sql(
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

// folded must end in a zero unit, as fromUtf16 is given no length.
struct MultiUnitFolding {
    char16_t unit;
    const char16_t* folded;
};

// The units whose full case folding is more than one unit, in order; all other
// units fold as their simple folding.
// clang-format off
constexpr MultiUnitFolding MultiUnitFoldings[] = {
    {0x00DF, u"ss"}, {0x0130, u"i\u0307"}, {0x0149, u"\u02BCn"},
    {0x01F0, u"j\u030C"}, {0x0390, u"\u03B9\u0308\u0301"}, {0x03B0, u"\u03C5\u0308\u0301"},
    {0x0587, u"\u0565\u0582"}, {0x1E96, u"h\u0331"}, {0x1E97, u"t\u0308"},
    {0x1E98, u"w\u030A"}, {0x1E99, u"y\u030A"}, {0x1E9A, u"a\u02BE"},
    {0x1E9E, u"ss"}, {0x1F50, u"\u03C5\u0313"}, {0x1F52, u"\u03C5\u0313\u0300"},
    {0x1F54, u"\u03C5\u0313\u0301"}, {0x1F56, u"\u03C5\u0313\u0342"}, {0x1F80, u"\u1F00\u03B9"},
    {0x1F81, u"\u1F01\u03B9"}, {0x1F82, u"\u1F02\u03B9"}, {0x1F83, u"\u1F03\u03B9"},
    {0x1F84, u"\u1F04\u03B9"}, {0x1F85, u"\u1F05\u03B9"}, {0x1F86, u"\u1F06\u03B9"},
    {0x1F87, u"\u1F07\u03B9"}, {0x1F88, u"\u1F00\u03B9"}, {0x1F89, u"\u1F01\u03B9"},
    {0x1F8A, u"\u1F02\u03B9"}, {0x1F8B, u"\u1F03\u03B9"}, {0x1F8C, u"\u1F04\u03B9"},
    {0x1F8D, u"\u1F05\u03B9"}, {0x1F8E, u"\u1F06\u03B9"}, {0x1F8F, u"\u1F07\u03B9"},
    {0x1F90, u"\u1F20\u03B9"}, {0x1F91, u"\u1F21\u03B9"}, {0x1F92, u"\u1F22\u03B9"},
    {0x1F93, u"\u1F23\u03B9"}, {0x1F94, u"\u1F24\u03B9"}, {0x1F95, u"\u1F25\u03B9"},
    {0x1F96, u"\u1F26\u03B9"}, {0x1F97, u"\u1F27\u03B9"}, {0x1F98, u"\u1F20\u03B9"},
    {0x1F99, u"\u1F21\u03B9"}, {0x1F9A, u"\u1F22\u03B9"}, {0x1F9B, u"\u1F23\u03B9"},
    {0x1F9C, u"\u1F24\u03B9"}, {0x1F9D, u"\u1F25\u03B9"}, {0x1F9E, u"\u1F26\u03B9"},
    {0x1F9F, u"\u1F27\u03B9"}, {0x1FA0, u"\u1F60\u03B9"}, {0x1FA1, u"\u1F61\u03B9"},
    {0x1FA2, u"\u1F62\u03B9"}, {0x1FA3, u"\u1F63\u03B9"}, {0x1FA4, u"\u1F64\u03B9"},
    {0x1FA5, u"\u1F65\u03B9"}, {0x1FA6, u"\u1F66\u03B9"}, {0x1FA7, u"\u1F67\u03B9"},
    {0x1FA8, u"\u1F60\u03B9"}, {0x1FA9, u"\u1F61\u03B9"}, {0x1FAA, u"\u1F62\u03B9"},
    {0x1FAB, u"\u1F63\u03B9"}, {0x1FAC, u"\u1F64\u03B9"}, {0x1FAD, u"\u1F65\u03B9"},
    {0x1FAE, u"\u1F66\u03B9"}, {0x1FAF, u"\u1F67\u03B9"}, {0x1FB2, u"\u1F70\u03B9"},
    {0x1FB3, u"\u03B1\u03B9"}, {0x1FB4, u"\u03AC\u03B9"}, {0x1FB6, u"\u03B1\u0342"},
    {0x1FB7, u"\u03B1\u0342\u03B9"}, {0x1FBC, u"\u03B1\u03B9"}, {0x1FC2, u"\u1F74\u03B9"},
    {0x1FC3, u"\u03B7\u03B9"}, {0x1FC4, u"\u03AE\u03B9"}, {0x1FC6, u"\u03B7\u0342"},
    {0x1FC7, u"\u03B7\u0342\u03B9"}, {0x1FCC, u"\u03B7\u03B9"}, {0x1FD2, u"\u03B9\u0308\u0300"},
    {0x1FD3, u"\u03B9\u0308\u0301"}, {0x1FD6, u"\u03B9\u0342"}, {0x1FD7, u"\u03B9\u0308\u0342"},
    {0x1FE2, u"\u03C5\u0308\u0300"}, {0x1FE3, u"\u03C5\u0308\u0301"}, {0x1FE4, u"\u03C1\u0313"},
    {0x1FE6, u"\u03C5\u0342"}, {0x1FE7, u"\u03C5\u0308\u0342"}, {0x1FF2, u"\u1F7C\u03B9"},
    {0x1FF3, u"\u03C9\u03B9"}, {0x1FF4, u"\u03CE\u03B9"}, {0x1FF6, u"\u03C9\u0342"},
    {0x1FF7, u"\u03C9\u0342\u03B9"}, {0x1FFC, u"\u03C9\u03B9"}, {0xFB00, u"ff"},
    {0xFB01, u"fi"}, {0xFB02, u"fl"}, {0xFB03, u"ffi"},
    {0xFB04, u"ffl"}, {0xFB05, u"st"}, {0xFB06, u"st"},
    {0xFB13, u"\u0574\u0576"}, {0xFB14, u"\u0574\u0565"}, {0xFB15, u"\u0574\u056B"},
    {0xFB16, u"\u057E\u0576"}, {0xFB17, u"\u0574\u056D"},
};
// clang-format on

QString fullCaseFold(const QString& text) {
    // Folding may lengthen the text: "Straße" and "STRASSE" both become "strasse" and so name the
    // same key. Each UTF-16 unit is folded alone, so a letter stored as a surrogate pair keeps its
    // case.
    QString folded;
    folded.reserve(text.size());
    for (const QChar unit : text) {
        // The binary search relies on the table being sorted by unit; an entry added out of order
        // could be missed.
        const auto* found = std::lower_bound(
            std::begin(MultiUnitFoldings), std::end(MultiUnitFoldings), unit.unicode(),
            [](const MultiUnitFolding& entry, char16_t key) { return entry.unit < key; });
        // The search gives the first entry not below the unit, which need not be equal: "A" lands
        // on the entry for 0x00DF, does not match, and takes its simple folding "a".
        if (found != std::end(MultiUnitFoldings) && found->unit == unit.unicode())
            folded += QString::fromUtf16(found->folded);
        else
            folded += unit.toCaseFolded();
    }
    return folded;
}

// A key or value name as stored: its spelling and the form it is compared by.
struct HiveName {
    // Written to the name column for the record; no lookup here compares it.
    QByteArray spelling;
    // Lookups and the uniqueness rules of both tables use this form. Changing the folding would
    // make names already stored under the old form unreachable.
    QByteArray folded;
};

HiveName hiveName(const QString& text) {
    return {text.toUtf8(), fullCaseFold(text).toUtf8()};
}

// Used for value names, which are taken whole: a backslash in one is an ordinary character, unlike
// in a key path.
HiveName decodedName(const QByteArray& bytes) {
    return hiveName(CodePage::active().decode(bytes));
}

// The levels of a backslash-separated path; nullopt when a level is empty.
std::optional<std::vector<HiveName>> pathLevels(const QByteArray& path) {
    std::vector<HiveName> levels;
    // An empty path means the parent key itself. Without this case the split would yield one empty
    // level and the path would be refused.
    if (path.isEmpty())
        return levels;
    // Decoding comes before splitting because some double-byte code pages use the byte of the
    // backslash as the second half of a character.
    for (const QString& level : CodePage::active().decode(path).split(QChar(LevelSeparator))) {
        // "A\B" gives two levels, while a leading, trailing or doubled backslash leaves an empty
        // one and refuses the whole path.
        if (level.isEmpty())
            return std::nullopt;
        levels.push_back(hiveName(level));
    }
    return levels;
}

QString hiveFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config", QString::fromLatin1(HiveFolderName));
}

// Device and inode together tell whether a path still leads to the file seen earlier; regular
// tells whether it can be a database at all.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool regular;

    bool operator==(const FileIdentity&) const = default;
};

// stat follows links, so a link is judged by the file it leads to. A path that cannot be examined,
// for whatever reason, gives nullopt.
std::optional<FileIdentity> identify(const QString& path) {
    struct stat status {};
    if (::stat(nativePath(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, S_ISREG(status.st_mode)};
}

// Creating the file ourselves keeps it 0600 from its first moment.
std::optional<FileIdentity> prepareHiveFile(const QString& file) {
    const QByteArray path = nativePath(file);
    // O_EXCL makes the call fail on an existing file and leaves its content alone. That failure is
    // expected and not looked at, since identify decides next whether something usable is there. A
    // new file stays at zero bytes, which SQLite reads as an empty database.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0)
        ::close(descriptor);
    const std::optional<FileIdentity> identity = identify(file);
    // An existing file may have been left with wider permissions. Other kinds of entry keep
    // theirs, as they are about to be moved aside.
    if (identity && identity->regular)
        ::chmod(path.constData(), 0600);
    return identity;
}

// rename replaces whatever file stands at the target, so the caller has to pass an unused name.
bool movePath(const QString& from, const QString& to) {
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
}

// Frees the hive's place; false when the damaged file cannot be moved. A file
// that another copy of the program has replaced meanwhile is left alone.
bool moveAside(const QString& file, const FileIdentity& seen, const QString& reason) {
    // A file that has vanished also differs from the one seen. True sends openHive round again to
    // look at what stands there now.
    if (identify(file) != seen)
        return true;
    const QString target = unusedDamagedName(file);
    // The database goes first: if it cannot be moved, its side files stay where they belong.
    if (!movePath(file, target))
        return false;
    // The side files take the new name with the same suffix, so the log still matches the moved
    // database and none of it is left beside the new hive.
    for (const char* suffix : CompanionSuffixes) {
        if (pathExists(file + QLatin1String(suffix)))
            movePath(file + QLatin1String(suffix), target + QLatin1String(suffix));
    }
    qWarning("Settings hive %s is not a readable database (%s); moved it to %s and started a "
             "new one.",
             qPrintable(file), qPrintable(reason), qPrintable(target));
    return true;
}

// Damaged means that the content is at fault and the file may be moved aside. Unreachable covers
// the other failures, such as a lock or a full disk, where the file must stay in place.
enum class Health { sound, damaged, unreachable };

// A default Check is a success, which is why the functions below return {} when all is well.
struct Check {
    Health health = Health::sound;
    QString reason;
};

Check checkOf(int code) {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return {};
    // Extended codes carry the primary code in their low eight bits: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xFF is 11, SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    // Just these two codes blame the content. Counting a busy or unreadable file as damaged would
    // push good settings aside.
    const Health health = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT
                              ? Health::damaged
                              : Health::unreachable;
    return {health, QString::fromUtf8(sqlite3_errstr(code))};
}

// Sole owner of the SQLite handle; it can be moved into a HiveDatabase but not copied, as two
// owners would close it twice.
class Connection {
public:
    explicit Connection(sqlite3* handle) : handle_(handle) {}
    // The source is left with null, which sqlite3_close_v2 accepts as nothing to do.
    Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ~Connection() { sqlite3_close_v2(handle_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection& operator=(Connection&&) = delete;

    sqlite3* handle() const { return handle_; }
    // Rows that the SQL gives back are dropped, so this suits commands whose success code is
    // answer enough.
    Check execute(const char* sql) const {
        return checkOf(sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr));
    }

private:
    sqlite3* handle_;
};

class Statement {
public:
    // A failed preparation is kept as a status and leaves the handle null, so the status must be
    // checked before an Execution uses the statement.
    Statement(const Connection& connection, const char* sql)
        : status_(sqlite3_prepare_v3(connection.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT,
                                     &handle_, nullptr)) {}
    ~Statement() { sqlite3_finalize(handle_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int status() const { return status_; }
    sqlite3_stmt* handle() const { return handle_; }

private:
    // Must stay declared before status_: preparing fills this pointer while status_ is being
    // initialised, and in the other order the nullptr here would then overwrite it.
    sqlite3_stmt* handle_ = nullptr;
    int status_;
};

// One run of a prepared statement; leaves it reset and unbound for the next.
class Execution {
public:
    // Borrows the statement, which must outlive it. Two runs of one statement must not overlap, as
    // they would share its bindings and its position.
    explicit Execution(const Statement& statement) : handle_(statement.handle()) {}
    // Without the reset a SELECT would keep its read transaction open, and the next bind on the
    // statement would be refused as misuse.
    ~Execution() {
        sqlite3_reset(handle_);
        sqlite3_clear_bindings(handle_);
    }
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;

    // Parameters are numbered from 1, as ?1 in the SQL, while the result columns below are
    // numbered from 0.
    Execution& bind(int index, std::int64_t value) {
        keep(sqlite3_bind_int64(handle_, index, value));
        return *this;
    }
    // SQLITE_TRANSIENT has SQLite copy the bytes, so the array passed in need not outlive the
    // call.
    Execution& bindText(int index, const QByteArray& utf8) {
        keep(sqlite3_bind_text(handle_, index, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT));
        return *this;
    }
    // Binding a blob from a null pointer stores NULL, which the NOT NULL data column refuses.
    // Empty data may come with a null pointer, so it is bound as a blob of zero length instead.
    Execution& bindBlob(int index, const char* data, std::uint32_t size) {
        keep(size == 0 ? sqlite3_bind_zeroblob(handle_, index, 0)
                       : sqlite3_bind_blob64(handle_, index, data, size, SQLITE_TRANSIENT));
        return *this;
    }
    // A failed bind shows up here, and the statement is then not run with a parameter missing.
    int step() { return bindStatus_ == SQLITE_OK ? sqlite3_step(handle_) : bindStatus_; }
    std::int64_t integerAt(int column) const { return sqlite3_column_int64(handle_, column); }
    // Copies the bytes, since SQLite's pointer ends with the next step or reset. A number is given
    // as its text, so an integer 0 arrives as "0".
    QByteArray bytesAt(int column) const {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle_, column));
        return QByteArray(bytes, sqlite3_column_bytes(handle_, column));
    }

private:
    // The first failure is the one reported; later binds cannot hide it.
    void keep(int status) {
        if (bindStatus_ == SQLITE_OK)
            bindStatus_ = status;
    }

    sqlite3_stmt* handle_;
    int bindStatus_ = SQLITE_OK;
};

Check readSingle(const Connection& connection, const char* sql, QByteArray* text) {
    const Statement statement(connection, sql);
    if (statement.status() != SQLITE_OK)
        return checkOf(statement.status());
    Execution run(statement);
    const int code = run.step();
    // The queries passed here are expected to give a row, so finding none counts as a corrupt
    // file. On any failure *text is left as it was.
    if (code != SQLITE_ROW)
        return checkOf(code == SQLITE_DONE ? SQLITE_CORRUPT : code);
    *text = run.bytesAt(0);
    return {};
}

enum class Layout { empty, ours };

// Looks without writing, so that a file that turns out not to be ours stays as it was.
Check inspect(const Connection& connection, Layout* layout) {
    // Both numbers are read as text and compared as such below. The first query already makes
    // SQLite read the file header, so a file that is no database fails here.
    QByteArray version;
    QByteArray tableCount;
    Check check = readSingle(connection, "PRAGMA user_version", &version);
    if (check.health == Health::sound)
        check = readSingle(connection, "SELECT count(*) FROM sqlite_schema", &tableCount);
    if (check.health != Health::sound)
        return check;
    // Version 0 without tables is what a zero-byte file shows. Version 0 with tables, or version
    // 2, is refused and leads to the file being moved aside, so a new layout number has to be
    // accepted here as well.
    if (version == "0" && tableCount == "0")
        *layout = Layout::empty;
    else if (version == "1")
        *layout = Layout::ours;
    else
        return {Health::damaged, QStringLiteral("tables of another program")};
    return {};
}

// quick_check gives the single row "ok", or rows describing faults. Only the first row is read,
// and it becomes the reason in the log.
Check verifyIntegrity(const Connection& connection) {
    QByteArray integrity;
    if (Check check = readSingle(connection, "PRAGMA quick_check", &integrity);
        check.health != Health::sound)
        return check;
    if (integrity != "ok")
        return {Health::damaged, QString::fromUtf8(integrity)};
    return {};
}

// Under the write lock, since another copy of the program may be laying out the same file.
Check createTablesIfEmpty(const Connection& connection) {
    // IMMEDIATE takes the write lock now rather than at the first write, so nobody can change the
    // file between the look and the tables.
    if (Check check = connection.execute("BEGIN IMMEDIATE"); check.health != Health::sound)
        return check;
    Layout layout = Layout::empty;
    // The look made before the lock may be out of date. If another copy has laid out the file
    // since, the layout is now ours and an empty transaction is committed.
    Check check = inspect(connection, &layout);
    // The version number is set in the same transaction as the tables, so no other copy sees one
    // without the others.
    if (check.health == Health::sound && layout == Layout::empty)
        check = connection.execute(CreateSchemaSql);
    if (check.health == Health::sound)
        check = connection.execute("COMMIT");
    // A failed commit can leave the transaction open, so it is rolled back too. The result is
    // ignored because check already holds the cause.
    if (check.health != Health::sound)
        connection.execute("ROLLBACK");
    return check;
}

// Proves an existing file readable and ours, and lays out a new one.
Check prepareSchema(const Connection& connection) {
    // Both checks come before the settings, because switching to WAL writes to the file and a
    // foreign or damaged one should stay untouched.
    Layout layout = Layout::empty;
    if (Check check = inspect(connection, &layout); check.health != Health::sound)
        return check;
    if (Check check = verifyIntegrity(connection); check.health != Health::sound)
        return check;
    // WAL lets readers go on while another copy writes, and SQLite refuses to switch to it inside
    // a transaction, so this precedes the creation of the tables. With NORMAL a power cut may lose
    // the latest commits but does not corrupt the file.
    for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (Check check = connection.execute(setting); check.health != Health::sound)
            return check;
    }
    return layout == Layout::empty ? createTablesIfEmpty(connection) : Check{};
}

struct StoredValue {
    // Kept and given back as a plain number; nothing here interprets it.
    std::uint32_t type = 0;
    QByteArray data;
};

// The key tree as SQL: each key is a row that names its parent, so a path is walked one level at a
// time. The statements are prepared once and reused by every call.
class HiveDatabase {
public:
    // Prepares on connection_, as the parameter is already empty by then. The constructor reports
    // no failure, so statementsCheck has to be asked before the object is used.
    explicit HiveDatabase(Connection connection)
        : connection_(std::move(connection)),
          selectChild_(connection_, "SELECT id FROM hive_keys "
                                    "WHERE parent = ?1 AND folded = ?2"),
          insertChild_(connection_,
                       "INSERT INTO hive_keys(parent, name, folded) VALUES(?1, ?2, ?3)"),
          selectValue_(connection_, "SELECT type, data FROM hive_values "
                                    "WHERE key = ?1 AND folded = ?2"),
          upsertValue_(connection_, "INSERT INTO hive_values(key, name, folded, type, data) "
                                    "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, folded) "
                                    "DO UPDATE SET type = excluded.type, data = excluded.data"),
          begin_(connection_, "BEGIN IMMEDIATE"), commit_(connection_, "COMMIT"),
          rollback_(connection_, "ROLLBACK") {}

    // A statement that does not prepare means a file whose tables are not ours.
    Check statementsCheck() const {
        for (const Statement* statement : {&selectChild_, &insertChild_, &selectValue_,
                                           &upsertValue_, &begin_, &commit_, &rollback_}) {
            // SQLite reports a missing table or column as a plain SQLITE_ERROR, which checkOf
            // would call unreachable. The damaged verdict is therefore set directly, so that the
            // file is moved aside.
            if (statement->status() != SQLITE_OK)
                return {Health::damaged, QString::fromUtf8(sqlite3_errstr(statement->status()))};
        }
        return {};
    }

    // A missing level is a success with *found empty; an error status means that the lookup itself
    // failed. With no levels the result is from itself.
    HiveStatus findKey(KeyId from, const std::vector<HiveName>& levels,
                       std::optional<KeyId>* found) {
        std::optional<KeyId> current = from;
        for (const HiveName& level : levels) {
            // The parent id is passed by value, so the same variable can receive the child.
            if (HiveStatus status = findChild(*current, level, &current);
                status != HiveStatus::success)
                return status;
            if (!current)
                break;
        }
        *found = current;
        return HiveStatus::success;
    }

    HiveStatus createKey(KeyId from, const std::vector<HiveName>& levels, KeyId* key,
                         HiveDisposition* disposition) {
        std::optional<KeyId> existing;
        // The first walk takes no write lock, so reaching a key that exists does not wait for
        // another copy's write.
        if (HiveStatus status = findKey(from, levels, &existing); status != HiveStatus::success)
            return status;
        if (existing) {
            *key = *existing;
            *disposition = HiveDisposition::openedExistingKey;
            return HiveStatus::success;
        }
        // Under the write lock the walk is repeated: another copy may have made some levels.
        WriteTransaction transaction(*this);
        // Each early return from here on lets the transaction's destructor roll back, so a path is
        // created whole or not at all.
        if (!transaction.began())
            return HiveStatus::storageFailed;
        KeyId current = from;
        bool createdLast = false;
        for (const HiveName& level : levels) {
            std::optional<KeyId> child;
            if (findChild(current, level, &child) != HiveStatus::success)
                return HiveStatus::storageFailed;
            // A new key has no children, so once one level is missing all those below it are
            // created too. For A\B\C with only A present, B and C are inserted and this ends true;
            // it ends false when another copy made the whole path meanwhile.
            createdLast = !child;
            if (child)
                current = *child;
            else if (insertChild(current, level, &current) != HiveStatus::success)
                return HiveStatus::storageFailed;
        }
        // The outputs are filled after the commit, so the caller never gets the id of a row that
        // was rolled back.
        if (!transaction.commit())
            return HiveStatus::storageFailed;
        *key = current;
        *disposition =
            createdLast ? HiveDisposition::createdNewKey : HiveDisposition::openedExistingKey;
        return HiveStatus::success;
    }

    // Gives fileNotFound for a name the key does not hold, and leaves *value untouched unless it
    // succeeds.
    HiveStatus readValue(KeyId key, const HiveName& name, StoredValue* value) {
        Execution run(selectValue_);
        const int code = run.bind(1, key).bindText(2, name.folded).step();
        if (code == SQLITE_DONE)
            return HiveStatus::fileNotFound;
        if (code != SQLITE_ROW)
            return HiveStatus::storageFailed;
        // The type was widened from 32 bits when stored, so narrowing it back loses nothing.
        value->type = static_cast<std::uint32_t>(run.integerAt(0));
        value->data = run.bytesAt(1);
        return HiveStatus::success;
    }

    // Writing an existing name replaces type and data but keeps the first spelling: after "Size"
    // and then "SIZE" there is one row, named "Size", with the second value. Outside a transaction
    // the statement commits by itself.
    HiveStatus writeValue(KeyId key, const HiveName& name, std::uint32_t type, const char* data,
                          std::uint32_t size) {
        Execution run(upsertValue_);
        run.bind(1, key).bindText(2, name.spelling).bindText(3, name.folded);
        run.bind(4, type).bindBlob(5, data, size);
        return run.step() == SQLITE_DONE ? HiveStatus::success : HiveStatus::storageFailed;
    }

private:
    // Holds the write lock from construction until commit or destruction; began must be checked
    // first, as the lock can be refused.
    class WriteTransaction {
    public:
        explicit WriteTransaction(HiveDatabase& database)
            : database_(database), began_(Execution(database.begin_).step() == SQLITE_DONE) {}
        // A commit that failed counts as not committed and is rolled back here. Nothing is rolled
        // back if the transaction never began.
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

    // Clears *child when there is no such key. That matters in findKey, where it still holds the
    // parent's id and would pass for a match.
    HiveStatus findChild(KeyId parent, const HiveName& level, std::optional<KeyId>* child) {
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

    // The new id is the connection's last inserted row, which inserts by other copies do not
    // affect. A second key with the same parent and folded name breaks the UNIQUE rule and fails,
    // so createKey looks for it first under the write lock.
    HiveStatus insertChild(KeyId parent, const HiveName& level, KeyId* child) {
        Execution run(insertChild_);
        const int code =
            run.bind(1, parent).bindText(2, level.spelling).bindText(3, level.folded).step();
        if (code != SQLITE_DONE)
            return HiveStatus::storageFailed;
        *child = sqlite3_last_insert_rowid(connection_.handle());
        return HiveStatus::success;
    }

    // Must stay the first member: the statements are prepared on it, and destruction in reverse
    // order finalizes them before it closes.
    Connection connection_;
    Statement selectChild_;
    Statement insertChild_;
    Statement selectValue_;
    Statement upsertValue_;
    Statement begin_;
    Statement commit_;
    Statement rollback_;
};

// Either a database with a sound check, or no database and the reason.
struct Opening {
    std::unique_ptr<HiveDatabase> database;
    Check check;
};

Opening openDatabase(const QString& file) {
    sqlite3* handle = nullptr;
    // SQLITE_OPEN_CREATE is left out, so SQLite does not make a file with permissions of its own
    // choosing if this one has vanished. EXRESCODE turns on the extended codes that checkOf
    // reduces.
    const int opened = sqlite3_open_v2(nativePath(file).constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    // Wrapped before the result is looked at, because a failed open can still hand back a handle
    // that has to be closed.
    Connection connection(handle);
    if (opened != SQLITE_OK)
        return {nullptr, checkOf(opened)};
    // Set before the schema work, which can already meet another copy's lock.
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    if (Check check = prepareSchema(connection); check.health != Health::sound)
        return {nullptr, check};
    auto database = std::make_unique<HiveDatabase>(std::move(connection));
    if (Check check = database->statementsCheck(); check.health != Health::sound)
        return {nullptr, check};
    return {std::move(database), {}};
}

// A damaged file is moved aside once and a new hive started in its place.
std::unique_ptr<HiveDatabase> openHive(QString* failure) {
    const QString folder = hiveFolder();
    if (!makePrivateFolder(folder)) {
        *failure = QStringLiteral("cannot make the private folder ") + folder;
        return nullptr;
    }
    const QString file = folder + u'/' + QString::fromLatin1(HiveFileName);
    // The first round may find damage and clear the place, and the second starts on whatever
    // stands there then, usually a new file. Damage found again is moved aside too, but no third
    // try follows.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<FileIdentity> identity = prepareHiveFile(file);
        if (!identity) {
            *failure = QStringLiteral("cannot create ") + file;
            return nullptr;
        }
        // A folder or device at this path is treated as damage, so it is moved aside like a broken
        // file.
        Opening opening = identity->regular
                              ? openDatabase(file)
                              : Opening{nullptr, {Health::damaged, QStringLiteral("not a file")}};
        // The explicit move is needed because a plain return of a member would try to copy the
        // unique_ptr.
        if (opening.database)
            return std::move(opening.database);
        *failure = file + QStringLiteral(": ") + opening.check.reason;
        // An unreachable file ends the attempts and stays where it is. openDatabase has closed its
        // connection by now, so the file is not moved while open here.
        if (opening.check.health != Health::damaged ||
            !moveAside(file, *identity, opening.check.reason))
            return nullptr;
    }
    return nullptr;
}

// Connects the handles callers hold with rows in the database. Arguments are checked before the
// database is asked for, so a bad call does not create or open the file.
class HiveSession {
public:
    HiveStatus createKey(HiveKey parent, const QByteArray& path, HiveKey* key,
                         HiveDisposition* disposition) {
        KeyRequest request;
        if (HiveStatus status = prepare(parent, path, key, &request); status != HiveStatus::success)
            return status;
        KeyId id = 0;
        HiveDisposition reached = HiveDisposition::openedExistingKey;
        if (HiveStatus status =
                request.hive->createKey(request.from, request.levels, &id, &reached);
            status != HiveStatus::success)
            return status;
        *key = issueHandle(id);
        // disposition may be null when the caller does not care; key may not.
        if (disposition)
            *disposition = reached;
        return HiveStatus::success;
    }

    HiveStatus openKey(HiveKey parent, const QByteArray& path, HiveKey* key) {
        KeyRequest request;
        if (HiveStatus status = prepare(parent, path, key, &request); status != HiveStatus::success)
            return status;
        std::optional<KeyId> found;
        if (HiveStatus status = request.hive->findKey(request.from, request.levels, &found);
            status != HiveStatus::success)
            return status;
        // The key was set to 0 in prepare and stays so, which keeps a missing key from looking
        // like a handle.
        if (!found)
            return HiveStatus::fileNotFound;
        *key = issueHandle(*found);
        return HiveStatus::success;
    }

    HiveStatus queryValue(HiveKey key, const QByteArray& name, std::uint32_t* type, char* data,
                          std::uint32_t* size) {
        // Without size there is no telling how much room data has.
        if (data && !size)
            return HiveStatus::invalidParameter;
        const std::optional<KeyId> id = keyOf(key);
        if (!id)
            return HiveStatus::invalidHandle;
        HiveDatabase* hive = database();
        if (!hive)
            return HiveStatus::storageFailed;
        StoredValue value;
        if (HiveStatus status = hive->readValue(*id, decodedName(name), &value);
            status != HiveStatus::success)
            return status;
        if (type)
            *type = value.type;
        const auto storedSize = static_cast<std::uint32_t>(value.data.size());
        // With 12 bytes stored and room for 8, nothing is copied, *size becomes 12 and moreData is
        // returned, so the caller can try again with enough room. A null data asks for type and
        // size alone and succeeds.
        const bool fits = !data || *size >= storedSize;
        if (data && fits)
            std::memcpy(data, value.data.constData(), storedSize);
        if (size)
            *size = storedSize;
        return fits ? HiveStatus::success : HiveStatus::moreData;
    }

    HiveStatus setValue(HiveKey key, const QByteArray& name, std::uint32_t type, const char* data,
                        std::uint32_t size) {
        // Null data is accepted with size 0 and stores an empty value.
        if (!data && size != 0)
            return HiveStatus::invalidParameter;
        const std::optional<KeyId> id = keyOf(key);
        if (!id)
            return HiveStatus::invalidHandle;
        HiveDatabase* hive = database();
        if (!hive)
            return HiveStatus::storageFailed;
        return hive->writeValue(*id, decodedName(name), type, data, size);
    }

    HiveStatus closeKey(HiveKey key) {
        // The root handle is not in the table; closing it changes nothing and it stays usable.
        if (key == RegistryHive::currentUser)
            return HiveStatus::success;
        // Closing a handle twice gives invalidHandle the second time, unless its number has been
        // issued again in between.
        return handles_.erase(key) == 1 ? HiveStatus::success : HiveStatus::invalidHandle;
    }

    // Counts issued handles that are not yet closed; currentUser is not among them.
    std::size_t openKeyCount() const { return handles_.size(); }

private:
    // What opening or creating a key below parent needs, checked once for both.
    struct KeyRequest {
        HiveDatabase* hive = nullptr;
        KeyId from = 0;
        std::vector<HiveName> levels;
    };

    // Clears *key before anything else can fail, and fills the request only when the handle, the
    // path and the database are all good.
    HiveStatus prepare(HiveKey parent, const QByteArray& path, HiveKey* key, KeyRequest* request) {
        if (!key)
            return HiveStatus::invalidParameter;
        *key = 0;
        const std::optional<KeyId> from = keyOf(parent);
        if (!from)
            return HiveStatus::invalidHandle;
        std::optional<std::vector<HiveName>> levels = pathLevels(path);
        if (!levels)
            return HiveStatus::invalidParameter;
        request->hive = database();
        if (!request->hive)
            return HiveStatus::storageFailed;
        request->from = *from;
        request->levels = std::move(*levels);
        return HiveStatus::success;
    }

    // An unknown or closed handle gives nullopt, which the callers report as invalidHandle.
    std::optional<KeyId> keyOf(HiveKey handle) const {
        if (handle == RegistryHive::currentUser)
            return RootKeyId;
        const auto found = handles_.find(handle);
        if (found == handles_.end())
            return std::nullopt;
        return found->second;
    }

    // Every open gets a handle of its own, even for a key that is already open, so each one has to
    // be closed separately.
    HiveKey issueHandle(KeyId id) {
        do
            lastHandle_ = lastHandle_ % LastIssuableHandle + 1;
        while (handles_.contains(lastHandle_));
        handles_.emplace(lastHandle_, id);
        return lastHandle_;
    }

    // Opened on first use; a hive that cannot be opened is tried again at the next
    // use but reported once.
    HiveDatabase* database() {
        if (!database_) {
            QString failure;
            database_ = openHive(&failure);
            // openHive also fills failure when its second try succeeds, so the text counts only
            // when there is no database.
            if (!database_ && !unavailableReported_) {
                qWarning("Settings hive unavailable (%s); settings are neither read nor kept.",
                         qPrintable(failure));
                unavailableReported_ = true;
            }
        }
        return database_.get();
    }

    std::unique_ptr<HiveDatabase> database_;
    // Handle to row id in hive_keys. Several handles may lead to the same row.
    std::unordered_map<HiveKey, KeyId> handles_;
    HiveKey lastHandle_ = 0;
    bool unavailableReported_ = false;
};

// Holds a pointer rather than the session itself, so that the session can be dropped and built
// anew.
std::unique_ptr<HiveSession>& sessionSlot() {
    static std::unique_ptr<HiveSession> slot;
    return slot;
}

HiveSession& session() {
    std::unique_ptr<HiveSession>& slot = sessionSlot();
    if (!slot)
        slot = std::make_unique<HiveSession>();
    return *slot;
}

} // namespace

HiveStatus RegistryHive::createKey(HiveKey parent, const QByteArray& path, HiveKey* key,
                                   HiveDisposition* disposition) {
    return session().createKey(parent, path, key, disposition);
}

HiveStatus RegistryHive::openKey(HiveKey parent, const QByteArray& path, HiveKey* key) {
    return session().openKey(parent, path, key);
}

HiveStatus RegistryHive::queryValue(HiveKey key, const QByteArray& name, std::uint32_t* type,
                                    char* data, std::uint32_t* size) {
    return session().queryValue(key, name, type, data, size);
}

HiveStatus RegistryHive::setValue(HiveKey key, const QByteArray& name, std::uint32_t type,
                                  const char* data, std::uint32_t size) {
    return session().setValue(key, name, type, data, size);
}

HiveStatus RegistryHive::closeKey(HiveKey key) {
    return session().closeKey(key);
}

std::size_t RegistryHive::openKeyCount() {
    return session().openKeyCount();
}

// Closes the database and forgets all handles. The next call starts a new session, which opens the
// file again, counts handles from 1 and may warn once more.
void RegistryHive::reopenForTests() {
    sessionSlot().reset();
}

} // namespace platform
