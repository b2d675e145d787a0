// Keys and values of the settings hive: creating and opening keys, typed values
// read back exactly, names compared without regard to case.
#include "core_test_hooks.h"
#include "core_test_main.h"
#include "hive_test_support.h"
#include "platform/code_page.h"
#include "platform/registry_hive.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <sqlite3.h>

using namespace hive_test;
using platform::CodePage;
using platform::HiveDisposition;

namespace {

// Every name stored in one table of the hive file, read past the hive's own code.
QStringList storedNames(const QString& file, const char* selectNamesSql) {
    sqlite3* database = nullptr;
    QStringList names;
    // If the file cannot be opened the list stays empty, and a caller that expects a name in it
    // fails there.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &database, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, selectNamesSql, -1, &statement, nullptr);
        // A query that cannot be prepared leaves the statement null. The loop is then skipped, and
        // finalizing a null statement does nothing.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to SQLite and lasts until the next step, so it is copied into a
            // QString at once.
            names << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    // Also reached when the open failed, because SQLite can hand out a connection even then and it
    // has to be closed.
    sqlite3_close(database);
    return names;
}

// Switches the code page for the length of a scope. Both ends change the variable first and
// configure afterwards, so that the new state is what gets read. The destructor also runs when a
// failed check returns from the test early, which keeps the setting from reaching later tests.
class CodePageOverride {
public:
    explicit CodePageOverride(const QByteArray& name) {
        qputenv("TAINOSLOV_CODEPAGE", name);
        CodePage::configureFromEnvironment();
    }
    ~CodePageOverride() {
        qunsetenv("TAINOSLOV_CODEPAGE");
        CodePage::configureFromEnvironment();
    }
};

} // namespace

class RegistryHiveTest : public QObject {
    Q_OBJECT

    std::optional<test_support::CoreTestHooks> hooks_;

private slots:
    void init();
    void cleanup();

    void createKeyMakesParentsAndReportsDisposition();
    void pathWithEmptyLevelIsRefused_data();
    void pathWithEmptyLevelIsRefused();
    void openKeyOnMissingPathFails();
    void badHandlesAreRefused_data();
    void badHandlesAreRefused();
    void queryValueReportsTypeSizeAndBytes_data();
    void queryValueReportsTypeSizeAndBytes();
    void missingValueIsNotFound();
    void setValueReplacesValueOfAnyType();
    void namesCompareCaseInsensitivelyAndKeepSpelling_data();
    void namesCompareCaseInsensitivelyAndKeepSpelling();
    void namesFoldToSeveralLettersWhereUnicodeSays();
    void valuesSurviveReopen();

private:
    // Follows configHome_, so it can be called once init() has filled that pointer.
    QString hiveFolder() const { return configHome_->path() + QStringLiteral("/tainoslov"); }
    QString hiveFile() const { return hiveFolder() + QStringLiteral("/settings.db"); }
    std::unique_ptr<QTemporaryDir> configHome_;
};

// Runs before each test function and each data row, so a row does not find the keys of the row
// before it. The config home is set before the hooks are built.
void RegistryHiveTest::init() {
    useNewConfigHome(&configHome_);
    hooks_.emplace();
}

// Runs after a failed test too, so the hooks do not outlive the test they were made for. The
// folder stays until the next init() or the end of the object.
void RegistryHiveTest::cleanup() {
    hooks_.reset();
}

void RegistryHiveTest::createKeyMakesParentsAndReportsDisposition() {
    HiveKey key = 0;
    auto disposition = HiveDisposition{};
    QCOMPARE(RegistryHive::createKey(root, "Software\\Maker\\Position", &key, &disposition),
             HiveStatus::success);
    QVERIFY(key != 0);
    QCOMPARE(disposition, HiveDisposition::createdNewKey);
    QCOMPARE(RegistryHive::closeKey(key), HiveStatus::success);

    // The parents were not created by a call of their own: the one createKey for the deepest path
    // made them.
    for (const char* parent : {"Software", "Software\\Maker"}) {
        QCOMPARE(RegistryHive::openKey(root, parent, &key), HiveStatus::success);
        RegistryHive::closeKey(key);
    }
    // The empty path names the starting key itself, so it counts as an existing key and not as an
    // error.
    for (const char* existing : {"Software\\Maker\\Position", "Software\\Maker", ""}) {
        disposition = HiveDisposition{};
        QCOMPARE(RegistryHive::createKey(root, existing, &key, &disposition), HiveStatus::success);
        QCOMPARE(disposition, HiveDisposition::openedExistingKey);
        RegistryHive::closeKey(key);
    }

    HiveKey maker = 0;
    QCOMPARE(RegistryHive::openKey(root, "Software\\Maker", &maker), HiveStatus::success);
    // A path is taken relative to the handle it is given with: "Key" under maker is the same key
    // as "Software\Maker\Key" under root, which the openKey below confirms.
    QCOMPARE(RegistryHive::createKey(maker, "Key", &key, &disposition), HiveStatus::success);
    QCOMPARE(disposition, HiveDisposition::createdNewKey);
    RegistryHive::closeKey(key);
    QCOMPARE(RegistryHive::openKey(root, "Software\\Maker\\Key", &key), HiveStatus::success);
    RegistryHive::closeKey(key);
    RegistryHive::closeKey(maker);
    // Each handle opened above has been closed, so a count above zero would mean that some call
    // kept one.
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
}

// Split at its backslashes, each path has a level with no name: "Software\\Maker" gives
// "Software", "" and "Maker". The wholly empty path is another case and is accepted as the
// starting key.
void RegistryHiveTest::pathWithEmptyLevelIsRefused_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("leading backslash") << QByteArray("\\Software");
    QTest::newRow("trailing backslash") << QByteArray("Software\\");
    QTest::newRow("double backslash") << QByteArray("Software\\\\Maker");
    QTest::newRow("backslash alone") << QByteArray("\\");
}

void RegistryHiveTest::pathWithEmptyLevelIsRefused() {
    QFETCH(QByteArray, path);
    // A number that no call has issued here. Finding 0 afterwards shows that the failing call
    // cleared the handle itself.
    HiveKey key = 77;
    auto disposition = HiveDisposition{};
    QCOMPARE(RegistryHive::createKey(root, path, &key, &disposition), HiveStatus::invalidParameter);
    QCOMPARE(key, HiveKey{0});
    QCOMPARE(disposition, HiveDisposition{});
    key = 77;
    QCOMPARE(RegistryHive::openKey(root, path, &key), HiveStatus::invalidParameter);
    QCOMPARE(key, HiveKey{0});
    // The refused createKey must leave nothing behind. With "Software\" the first level is a good
    // name, yet it must not have been created before the empty one was noticed.
    QCOMPARE(RegistryHive::openKey(root, "Software", &key), HiveStatus::fileNotFound);
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
}

void RegistryHiveTest::openKeyOnMissingPathFails() {
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    RegistryHive::closeKey(key);
    // Only "Software" exists, so the three paths lack a last level, a first level, and two levels
    // in a row. All give the same status, and the handle goes from 77 to 0.
    for (const char* missing : {"Software\\Maker", "Elsewhere", "Software\\Maker\\Deeper"}) {
        key = 77;
        QCOMPARE(RegistryHive::openKey(root, missing, &key), HiveStatus::fileNotFound);
        QCOMPARE(key, HiveKey{0});
    }
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
}

// The number of a closed handle is known only once the test runs, so that row carries a flag and
// the test makes the handle itself.
void RegistryHiveTest::badHandlesAreRefused_data() {
    QTest::addColumn<bool>("useClosedHandle");
    QTest::addColumn<HiveKey>("handle");
    QTest::newRow("zero") << false << HiveKey{0};
    QTest::newRow("never issued") << false << HiveKey{4242};
    QTest::newRow("closed") << true << HiveKey{0};
}

void RegistryHiveTest::badHandlesAreRefused() {
    QFETCH(bool, useClosedHandle);
    QFETCH(HiveKey, handle);
    if (useClosedHandle) {
        // Overwrites the row's 0 with a handle that was good until closeKey; the calls below then
        // use the stale number.
        QCOMPARE(RegistryHive::createKey(root, "Software", &handle), HiveStatus::success);
        QCOMPARE(RegistryHive::closeKey(handle), HiveStatus::success);
    }
    HiveKey key = 77;
    QCOMPARE(RegistryHive::createKey(handle, "Sub", &key), HiveStatus::invalidHandle);
    QCOMPARE(key, HiveKey{0});
    key = 77;
    // The empty path needs no lookup of a name, so this shows that the handle is checked even
    // then.
    QCOMPARE(RegistryHive::openKey(handle, "", &key), HiveStatus::invalidHandle);
    QCOMPARE(key, HiveKey{0});
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    QCOMPARE(RegistryHive::queryValue(handle, "Name", &type, nullptr, &size),
             HiveStatus::invalidHandle);
    QCOMPARE(RegistryHive::setValue(handle, "Name", 4, "\1\0\0\0", 4), HiveStatus::invalidHandle);
    QCOMPARE(RegistryHive::closeKey(handle), HiveStatus::invalidHandle);

    // The root is not an issued handle: closing it succeeds and changes nothing, as the write that
    // follows shows, and it is not part of the open count.
    QCOMPARE(RegistryHive::closeKey(root), HiveStatus::success);
    QCOMPARE(writeValue(root, "Name", 4, QByteArray("\1\0\0\0", 4)), HiveStatus::success);
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
}

// Values with NUL bytes are given with their length, since a QByteArray made from a bare literal
// ends at the first NUL. The REG_DWORD bytes 34 1C 00 00 are 0x1C34, or 7220, lowest byte first.
// The large row is 256 * 400 = 102400 bytes.
void RegistryHiveTest::queryValueReportsTypeSizeAndBytes_data() {
    QTest::addColumn<std::uint32_t>("type");
    QTest::addColumn<QByteArray>("bytes");
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(static_cast<char>(byte));
    QTest::newRow("REG_SZ") << 1u << QByteArray("abc");
    QTest::newRow("REG_BINARY with NULs") << 3u << QByteArray("\0a\0\0b\0", 6);
    QTest::newRow("REG_DWORD") << 4u << QByteArray("\x34\x1C\0\0", 4);
    QTest::newRow("empty REG_SZ") << 1u << QByteArray();
    QTest::newRow("type 0") << 0u << QByteArray("x");
    QTest::newRow("REG_MULTI_SZ") << 7u << QByteArray("a\0b\0\0", 5);
    QTest::newRow("type of no meaning") << 0xFFFFFFFFu << everyByte;
    QTest::newRow("large binary") << 3u << everyByte.repeated(400);
}

void RegistryHiveTest::queryValueReportsTypeSizeAndBytes() {
    QFETCH(std::uint32_t, type);
    QFETCH(QByteArray, bytes);
    const auto storedSize = static_cast<std::uint32_t>(bytes.size());
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software\\Maker", &key), HiveStatus::success);
    QCOMPARE(writeValue(key, "Value", type, bytes), HiveStatus::success);

    // No row uses 12345 as its type, so a match below proves that the call wrote it. With no
    // buffer the call reports the size and succeeds.
    std::uint32_t reportedType = 12345;
    std::uint32_t size = 0;
    QCOMPARE(RegistryHive::queryValue(key, "Value", &reportedType, nullptr, &size),
             HiveStatus::success);
    QCOMPARE(reportedType, type);
    QCOMPARE(size, storedSize);
    // With all the outputs null the call still succeeds, which makes it a plain test of whether
    // the value exists.
    QCOMPARE(RegistryHive::queryValue(key, "Value", nullptr, nullptr, nullptr),
             HiveStatus::success);

    // The size goes in as the room available and comes out as the length stored. For "abc" it goes
    // in as 6 and comes out as 3, and the buffer ends as "abc###", so nothing is written past the
    // value.
    QByteArray roomy(bytes.size() + 3, '#');
    size = static_cast<std::uint32_t>(roomy.size());
    QCOMPARE(RegistryHive::queryValue(key, "Value", nullptr, roomy.data(), &size),
             HiveStatus::success);
    QCOMPARE(size, storedSize);
    QCOMPARE(roomy.left(size), bytes);
    QCOMPARE(roomy.mid(size), QByteArray("###"));

    // One byte too few: "abc" with room for 2 gives moreData, the needed size 3 and the type, and
    // the buffer keeps its filler rather than part of the value. An empty value has no shorter
    // buffer, so it is left out.
    if (storedSize > 0) {
        QByteArray tight(bytes.size() - 1, '#');
        size = static_cast<std::uint32_t>(tight.size());
        reportedType = 12345;
        QCOMPARE(RegistryHive::queryValue(key, "Value", &reportedType, tight.data(), &size),
                 HiveStatus::moreData);
        QCOMPARE(size, storedSize);
        QCOMPARE(reportedType, type);
        QCOMPARE(tight, QByteArray(bytes.size() - 1, '#'));
    }
    RegistryHive::closeKey(key);
}

void RegistryHiveTest::missingValueIsNotFound() {
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    QCOMPARE(writeValue(key, "Present", 1, "x"), HiveStatus::success);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    QCOMPARE(RegistryHive::queryValue(key, "Absent", &type, nullptr, &size),
             HiveStatus::fileNotFound);
    QCOMPARE(type, 0u);
    QCOMPARE(size, 0u);
    // A value belongs to the key it was written under; the root does not see the one in its child
    // "Software".
    QCOMPARE(RegistryHive::queryValue(root, "Present", &type, nullptr, &size),
             HiveStatus::fileNotFound);
    RegistryHive::closeKey(key);
}

void RegistryHiveTest::setValueReplacesValueOfAnyType() {
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, "Software", &key), HiveStatus::success);
    QCOMPARE(writeValue(key, "MeWidth", 1, "a long text value"), HiveStatus::success);
    // The new value is shorter and of another type, so anything left of the old text would show in
    // the type or the length read back.
    QCOMPARE(writeValue(key, "MeWidth", 4, QByteArray("\x34\x1C\0\0", 4)), HiveStatus::success);
    const std::optional<Value> value = readValue(key, "MeWidth");
    QVERIFY(value);
    QCOMPARE(value->type, 4u);
    QCOMPARE(value->data, QByteArray("\x34\x1C\0\0", 4));
    RegistryHive::closeKey(key);
}

// The pairs cover letters whose cases lie at different distances: in Unicode А and а are 0x20
// apart, Ё and ё 0x50, Ґ and ґ just 1, so one fixed offset would not do. The false rows keep apart
// a name and its longer form, Е and Ё, and a Latin and a Cyrillic letter of the same shape.
void RegistryHiveTest::namesCompareCaseInsensitivelyAndKeepSpelling_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("latin") << "Software"
                           << "sOFTWARE" << true;
    QTest::newRow("cyrillic") << "Ключ"
                              << "кЛЮЧ" << true;
    QTest::newRow("yo") << "Ёлка"
                        << "ёЛКА" << true;
    QTest::newRow("short u") << "Ўзор"
                             << "ўЗОР" << true;
    QTest::newRow("ghe with upturn") << "Ґанок"
                                     << "ґАНОК" << true;
    QTest::newRow("latin and cyrillic") << "Mixed Ключ 7"
                                        << "MIXED ключ 7" << true;
    QTest::newRow("longer name") << "Ключ"
                                 << "Ключи" << false;
    QTest::newRow("ie and yo") << "Ежик"
                               << "Ёжик" << false;
    QTest::newRow("look-alike letters") << "Cat"
                                        << "Сat" << false;
}

void RegistryHiveTest::namesCompareCaseInsensitivelyAndKeepSpelling() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    HiveKey firstKey = 0;
    HiveKey secondKey = 0;
    auto disposition = HiveDisposition{};
    QCOMPARE(RegistryHive::createKey(root, ansi(first), &firstKey), HiveStatus::success);
    QCOMPARE(RegistryHive::createKey(root, ansi(second), &secondKey, &disposition),
             HiveStatus::success);
    QCOMPARE(disposition,
             same ? HiveDisposition::openedExistingKey : HiveDisposition::createdNewKey);

    // For equal names both handles lead to one key, so the value is found through either handle
    // and either spelling. For different names the second key is separate and empty, and neither
    // reading finds anything.
    QCOMPARE(writeValue(firstKey, first, 1, "value"), HiveStatus::success);
    const std::optional<Value> throughOtherSpelling = readValue(firstKey, second);
    QCOMPARE(throughOtherSpelling.has_value(), same);
    const std::optional<Value> throughOtherKey = readValue(secondKey, first);
    QCOMPARE(throughOtherKey.has_value(), same);
    // With equal names this replaces the value but keeps the name as first written; otherwise it
    // adds a second value.
    QCOMPARE(writeValue(firstKey, second, 1, "again"), HiveStatus::success);
    RegistryHive::closeKey(firstKey);
    RegistryHive::closeKey(secondKey);

    // The table is read directly because a lookup through the hive accepts either spelling and
    // could not tell which was stored. QStringList::contains minds case, so the second spelling is
    // there only if it made an entry of its own.
    const QStringList keyNames = storedNames(hiveFile(), "SELECT name FROM hive_keys");
    const QStringList valueNames = storedNames(hiveFile(), "SELECT name FROM hive_values");
    QVERIFY(keyNames.contains(first));
    QCOMPARE(keyNames.contains(second), !same);
    QVERIFY(valueNames.contains(first));
    QCOMPARE(valueNames.contains(second), !same);
}

void RegistryHiveTest::namesFoldToSeveralLettersWhereUnicodeSays() {
    // Comes first so that all the names below are converted under it: windows-1252 has ß, which
    // the Cyrillic windows-1251 lacks.
    const CodePageOverride western("windows-1252");
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, ansi(QStringLiteral("Straße")), &key),
             HiveStatus::success);
    RegistryHive::closeKey(key);
    auto disposition = HiveDisposition{};
    // Full case folding turns ß into ss, so "Straße" with 6 letters and "STRASSE" with 7 both
    // become "strasse". Lowering letter by letter would keep them apart.
    QCOMPARE(RegistryHive::createKey(root, ansi(QStringLiteral("STRASSE")), &key, &disposition),
             HiveStatus::success);
    QCOMPARE(disposition, HiveDisposition::openedExistingKey);
    // Value names follow the same folding as key names: "Maße" and "MASSE" both become "masse".
    QCOMPARE(writeValue(key, QStringLiteral("Maße"), 1, "x"), HiveStatus::success);
    QVERIFY(readValue(key, QStringLiteral("MASSE")));
    RegistryHive::closeKey(key);
}

void RegistryHiveTest::valuesSurviveReopen() {
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(root, ansi("Software\\Тайнослов\\Key"), &key),
             HiveStatus::success);
    // The zero byte would cut the value short if it were handled as a C string, and FF is not
    // valid UTF-8, so the bytes have to be kept raw.
    QCOMPARE(writeValue(key, "Key", 3, QByteArray("\x01\0\xFF\x7F", 4)), HiveStatus::success);
    QCOMPARE(writeValue(key, "Ключ", 1, ansi("Значение")), HiveStatus::success);
    RegistryHive::closeKey(key);

    // The key is closed before the reset, so no handle from before is used after it.
    RegistryHive::resetForTests();
    // The path and both value names are now in another case than when written, so matching without
    // regard to case has to work on what was stored as well.
    QCOMPARE(RegistryHive::openKey(root, ansi("software\\тайнослов\\key"), &key),
             HiveStatus::success);
    std::optional<Value> binary = readValue(key, "KEY");
    QVERIFY(binary);
    QCOMPARE(binary->type, 3u);
    QCOMPARE(binary->data, QByteArray("\x01\0\xFF\x7F", 4));
    std::optional<Value> text = readValue(key, "ключ");
    QVERIFY(text);
    QCOMPARE(text->data, ansi("Значение"));
    RegistryHive::closeKey(key);
}

TAINOSLOV_CORE_TEST_MAIN(RegistryHiveTest)
#include "test_registry_hive.moc"
