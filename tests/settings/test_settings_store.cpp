/*
 * Checks the settings store against a real hive in a temporary folder, from both sides: values
 * planted raw through RegistryHive are read with the store's functions, and values saved by the
 * store are read back raw. Qt Test calls init and cleanup around each data row, so a row starts
 * with an empty configuration folder and a hive opened afresh. Tests with a _data twin take their
 * cases from its table. Two tests also start a helper program, talk to it in lines over its
 * standard channels and leave its end to cleanup if they stop early.
 */
#include "core_test_hooks.h"
#include "core_test_main.h"
#include "platform/code_page.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace settings;
using platform::HiveKey;
using platform::HiveStatus;
using platform::RegistryHive;

namespace {

const QString storePath = QStringLiteral("Software\\tainoslov\\Test");
const QString valueName = QStringLiteral("Value");

// What is in the hive before a read: no key, a key without the value, or the value itself. The
// first two must read alike.
enum class Stored { nothing, keyOnly, value };
enum class Save { dword, string, binary };

// A value's type and bytes as the hive returns them, before the store turns them into a number,
// text or binary.
struct RawValue {
    std::uint32_t type = 0;
    QByteArray bytes;
};

// The hive takes key paths and names as bytes in the active code page, so the raw helpers must
// encode them before the call.
QByteArray ansi(const QString& text) {
    return platform::CodePage::active().encode(text);
}

// Writes a value as any program might have left it, past the settings store.
void storeRaw(const QString& path, const QString& name, std::uint32_t type,
              const QByteArray& bytes) {
    HiveKey key = 0;
    QCOMPARE(RegistryHive::createKey(HKEY_CURRENT_USER, ansi(path), &key), HiveStatus::success);
    QCOMPARE(RegistryHive::setValue(key, ansi(name), type, bytes.constData(),
                                    static_cast<std::uint32_t>(bytes.size())),
             HiveStatus::success);
    // Tests compare openKeyCount() with zero afterwards, so a key left open here would be counted
    // against the store.
    RegistryHive::closeKey(key);
}

// Asks twice: first without a buffer, for type and size, then for the bytes. A value stored with
// no bytes gives a RawValue with empty bytes; nullopt means that a query failed, as for a missing
// key or value.
std::optional<RawValue> readRaw(const QString& path, const QString& name) {
    HiveKey key = 0;
    RawValue value;
    std::uint32_t size = 0;
    RegistryHive::openKey(HKEY_CURRENT_USER, ansi(path), &key);
    HiveStatus status = RegistryHive::queryValue(key, ansi(name), &value.type, nullptr, &size);
    value.bytes.resize(size);
    if (status == HiveStatus::success)
        status = RegistryHive::queryValue(key, ansi(name), nullptr, value.bytes.data(), &size);
    // Closed before the status is looked at, so a missing value leaves no key open either.
    RegistryHive::closeKey(key);
    if (status != HiveStatus::success)
        return std::nullopt;
    return value;
}

// The four bytes of a REG_DWORD, low byte first whatever the machine's own order: 7220 is 0x1C34
// and gives 34 1C 00 00.
QByteArray littleEndian(std::int32_t number) {
    std::array<char, 4> bytes{};
    qToLittleEndian(number, bytes.data());
    return QByteArray(bytes.data(), bytes.size());
}

} // namespace

// Lets the enums travel through test columns and QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Stored)
Q_DECLARE_METATYPE(Save)

class SettingsStoreTest : public QObject {
    Q_OBJECT

    std::optional<test_support::CoreTestHooks> hooks_;

private slots:
    void init();
    void cleanup();

    void createKeyReportsCreatedThenExisting();
    void operationsFailQuietly_data();
    void operationsFailQuietly();
    void readsFollowTheStoredForm_data();
    void readsFollowTheStoredForm();
    void savesStoreTheExactForm_data();
    void savesStoreTheExactForm();
    void cyrillicPathsAndNamesAreOneBytePerLetter();
    void valuesSurviveReopen();
    void twoCopiesWritingAtOnceLoseNothing();
    void writeWaitsForAHiveHeldLocked();

private:
    // The returned process stays owned by helpers_ and is valid until cleanup; callers must not
    // delete it.
    QProcess* startHelper(const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> configHome_;
    // Held by pointer, so a process keeps its address when the vector grows and earlier results of
    // startHelper stay usable.
    std::vector<std::unique_ptr<QProcess>> helpers_;
};

void SettingsStoreTest::init() {
    // The previous row's folder is removed here, when its QTemporaryDir is replaced.
    configHome_ = std::make_unique<QTemporaryDir>();
    QVERIFY(configHome_->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome_->path()));
    // Must follow the change of XDG_CONFIG_HOME: the constructor resets the hive, which then
    // starts where the environment points.
    hooks_.emplace();
}

// Runs after a failed row too, when a helper may still be waiting for input or holding the lock.
// Helpers are ended before the hooks reset the hive; for one that has already finished, both calls
// do nothing.
void SettingsStoreTest::cleanup() {
    for (const std::unique_ptr<QProcess>& helper : helpers_) {
        helper->kill();
        helper->waitForFinished();
    }
    helpers_.clear();
    hooks_.reset();
}

QProcess* SettingsStoreTest::startHelper(const QStringList& arguments) {
    auto helper = std::make_unique<QProcess>();
    // The helper's errors show up in the test's own output, while its standard output stays
    // readable here for the "ready" and "locked" lines.
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Does not wait for the start. A helper that cannot run is noticed by the caller, whose
    // waitForReadyRead then fails.
    helper->start(QStringLiteral(SETTINGS_STORE_HELPER), arguments);
    helpers_.push_back(std::move(helper));
    return helpers_.back().get();
}

void SettingsStoreTest::createKeyReportsCreatedThenExisting() {
    QCOMPARE(CreateKey(HKEY_CURRENT_USER, storePath), REG_CREATED_NEW_KEY);
    QCOMPARE(CreateKey(HKEY_CURRENT_USER, storePath), REG_OPENED_EXISTING_KEY);
    // The parent was never created by name: creating the three-level path made it on the way.
    QCOMPARE(CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\tainoslov")),
             REG_OPENED_EXISTING_KEY);
    // Key names match whatever their letter case, so this is the key from the first call.
    QCOMPARE(CreateKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\TainoSlov\\test")),
             REG_OPENED_EXISTING_KEY);
    QCOMPARE(CreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\tainoslov\\Other")),
             REG_CREATED_NEW_KEY);
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
}

void SettingsStoreTest::operationsFailQuietly_data() {
    QTest::addColumn<bool>("hiveUnopenable");
    QTest::addColumn<QString>("path");
    QTest::newRow("hive cannot be opened") << true << storePath;
    // The literal holds two backslashes in a row, which leaves an empty name between "Software"
    // and "Test".
    QTest::newRow("path with an empty level") << false << QStringLiteral("Software\\\\Test");
}

void SettingsStoreTest::operationsFailQuietly() {
    QFETCH(bool, hiveUnopenable);
    QFETCH(QString, path);
    if (hiveUnopenable) {
        // A plain file takes the place of a folder, so nothing can be created beneath it and the
        // hive has nowhere to live.
        const QString blocker = configHome_->path() + QStringLiteral("/blocker");
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + QStringLiteral("/config")));
        // Drops the state set up by init, so that the next call tries the blocked place.
        RegistryHive::resetForTests();
        // This also demands the warning: the test fails if no matching message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("hive unavailable")));
    }
    // Zero is neither of the two results for a usable key. The saves below report nothing, so
    // their failure shows in the reads, which fall back to 0 and empty values.
    QCOMPARE(CreateKey(HKEY_CURRENT_USER, path), 0);
    SaveDwordValue(HKEY_CURRENT_USER, path, valueName, 7);
    SaveStringValue(HKEY_CURRENT_USER, path, QStringLiteral("Text"), QStringLiteral("abc"));
    SaveBinaryValue(HKEY_CURRENT_USER, path, QStringLiteral("Bytes"), "abc");
    QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, path, valueName), 0);
    QCOMPARE(GetStringValue(HKEY_CURRENT_USER, path, QStringLiteral("Text")), QString());
    QCOMPARE(GetBinaryValue(HKEY_CURRENT_USER, path, QStringLiteral("Bytes")), QByteArray());
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
    // Looks for the three names at the empty path: a save that could not get its key must not have
    // put its value there instead.
    for (const char* name : {"Value", "Text", "Bytes"})
        QVERIFY(!readRaw(QString(), QString::fromLatin1(name)));
}

// Each row plants one value and gives the result of all three readers for it. A reader whose type
// does not fit answers with 0 or an empty value, never a conversion.
void SettingsStoreTest::readsFollowTheStoredForm_data() {
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<std::uint32_t>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("dword");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("binary");

    // The length is given because the second byte is zero; without it the array would end after
    // the first byte.
    const QByteArray five("\x01\x00\xFF\x7F\x80", 5);
    QTest::newRow("missing key") << Stored::nothing << 0u << QByteArray() << 0 << ""
                                 << QByteArray();
    QTest::newRow("missing value")
        << Stored::keyOnly << 0u << QByteArray() << 0 << "" << QByteArray();
    // Text made of digits is not parsed: the number reader gives 0, not 5.
    QTest::newRow("REG_SZ 5") << Stored::value << REG_SZ << QByteArray("5") << 0 << "5"
                              << QByteArray();
    QTest::newRow("REG_BINARY") << Stored::value << REG_BINARY << five << 0 << "" << five;
    QTest::newRow("REG_BINARY empty")
        << Stored::value << REG_BINARY << QByteArray() << 0 << "" << QByteArray();
    QTest::newRow("REG_DWORD all 255")
        << Stored::value << REG_DWORD << QByteArray(4, '\xFF') << -1 << "" << QByteArray();
    QTest::newRow("REG_DWORD 7220")
        << Stored::value << REG_DWORD << littleEndian(7220) << 7220 << "" << QByteArray();
    // Too long for a number, so the result is 0 and not the 1 that the first four bytes would
    // make.
    QTest::newRow("REG_DWORD of five bytes")
        << Stored::value << REG_DWORD << QByteArray("\x01\0\0\0\0", 5) << 0 << "" << QByteArray();
    // Too short is accepted: 34 12 fills the low bytes and the rest count as zero, giving 0x1234,
    // or 4660.
    QTest::newRow("REG_DWORD of two bytes")
        << Stored::value << REG_DWORD << QByteArray("\x34\x12") << 0x1234 << "" << QByteArray();
    QTest::newRow("REG_SZ abc") << Stored::value << REG_SZ << QByteArray("abc") << 0 << "abc"
                                << QByteArray();
    QTest::newRow("REG_SZ abc NUL")
        << Stored::value << REG_SZ << QByteArray("abc\0", 4) << 0 << "abc" << QByteArray();
    // Text ends at the first NUL wherever it stands, so here nothing is left, and in the next row
    // "ab" remains of five bytes.
    QTest::newRow("REG_SZ NUL abc")
        << Stored::value << REG_SZ << QByteArray("\0abc", 4) << 0 << "" << QByteArray();
    QTest::newRow("REG_SZ ab NUL cd")
        << Stored::value << REG_SZ << QByteArray("ab\0cd", 5) << 0 << "ab" << QByteArray();
    QTest::newRow("REG_SZ empty") << Stored::value << REG_SZ << QByteArray() << 0 << ""
                                  << QByteArray();
    QTest::newRow("REG_SZ cyrillic")
        << Stored::value << REG_SZ << QByteArray("\xCA\xEB\xFE\xF7") << 0 << "Ключ" << QByteArray();
    // The NUL stands at index 40000 and must still be found: the text is the 40000 letters before
    // it, without the "y".
    QTest::newRow("REG_SZ NUL past 32767 letters")
        << Stored::value << REG_SZ << QByteArray(40000, 'x') + QByteArray("\0y", 2) << 0
        << QString(40000, u'x') << QByteArray();
    // The bytes would make good text, but the string reader accepts REG_SZ alone, so this type and
    // REG_MULTI_SZ read as empty.
    QTest::newRow("REG_EXPAND_SZ")
        << Stored::value << REG_EXPAND_SZ << QByteArray("abc\0", 4) << 0 << "" << QByteArray();
    QTest::newRow("REG_MULTI_SZ") << Stored::value << REG_MULTI_SZ << QByteArray("a\0b\0\0", 5) << 0
                                  << "" << QByteArray();
    // Four bytes would fit a number, yet a value of this type is unreadable to all three readers.
    QTest::newRow("type 0") << Stored::value << 0u << QByteArray("abcd") << 0 << "" << QByteArray();
}

void SettingsStoreTest::readsFollowTheStoredForm() {
    QFETCH(Stored, stored);
    QFETCH(std::uint32_t, type);
    QFETCH(QByteArray, bytes);
    QFETCH(int, dword);
    QFETCH(QString, text);
    QFETCH(QByteArray, binary);
    if (stored == Stored::keyOnly)
        CreateKey(HKEY_CURRENT_USER, storePath);
    if (stored == Stored::value)
        storeRaw(storePath, valueName, type, bytes);

    QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, storePath, valueName), dword);
    QCOMPARE(GetStringValue(HKEY_CURRENT_USER, storePath, valueName), text);
    QCOMPARE(GetBinaryValue(HKEY_CURRENT_USER, storePath, valueName), binary);
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
    // Reading must not create the key: after three reads of a missing one, CreateKey still has to
    // report it as new.
    if (stored == Stored::nothing)
        QCOMPARE(CreateKey(HKEY_CURRENT_USER, storePath), REG_CREATED_NEW_KEY);
}

// An earlierType of 0 means that nothing is stored beforehand. The input holds an int, a QString
// or a QByteArray to suit the operation, so that it can be compared directly with what is read
// back.
void SettingsStoreTest::savesStoreTheExactForm_data() {
    QTest::addColumn<Save>("operation");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<std::uint32_t>("earlierType");
    QTest::addColumn<QByteArray>("earlierBytes");
    QTest::addColumn<std::uint32_t>("type");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray five("\x01\x00\xFF\x7F\x80", 5);
    QTest::newRow("dword 7220") << Save::dword << QVariant(7220) << 0u << QByteArray() << REG_DWORD
                                << littleEndian(7220);
    QTest::newRow("dword -1") << Save::dword << QVariant(-1) << 0u << QByteArray() << REG_DWORD
                              << QByteArray(4, '\xFF');
    // Saving over a value of another type has to replace the type along with the bytes.
    QTest::newRow("dword over a string")
        << Save::dword << QVariant(9) << REG_SZ << QByteArray("5") << REG_DWORD << littleEndian(9);
    // Three bytes, with no closing NUL: the store writes the letters alone.
    QTest::newRow("string abc") << Save::string << QVariant(QStringLiteral("abc")) << 0u
                                << QByteArray() << REG_SZ << QByteArray("abc");
    // An empty string is still a stored value with a type and no bytes, which the raw read tells
    // apart from a missing one.
    QTest::newRow("string empty") << Save::string << QVariant(QString()) << 0u << QByteArray()
                                  << REG_SZ << QByteArray();
    QTest::newRow("string cyrillic") << Save::string << QVariant(QStringLiteral("Ключ")) << 0u
                                     << QByteArray() << REG_SZ << QByteArray("\xCA\xEB\xFE\xF7");
    QTest::newRow("string over binary") << Save::string << QVariant(QStringLiteral("abc"))
                                        << REG_BINARY << five << REG_SZ << QByteArray("abc");
    QTest::newRow("binary five bytes")
        << Save::binary << QVariant(five) << 0u << QByteArray() << REG_BINARY << five;
    QTest::newRow("binary empty") << Save::binary << QVariant(QByteArray()) << 0u << QByteArray()
                                  << REG_BINARY << QByteArray();
    QTest::newRow("binary over a plain key") << Save::binary << QVariant(five) << REG_SZ
                                             << QByteArray("47rrKK26$$") << REG_BINARY << five;
    QTest::newRow("binary over a dword")
        << Save::binary << QVariant(five) << REG_DWORD << littleEndian(5) << REG_BINARY << five;
}

void SettingsStoreTest::savesStoreTheExactForm() {
    QFETCH(Save, operation);
    QFETCH(QVariant, input);
    QFETCH(std::uint32_t, earlierType);
    QFETCH(QByteArray, earlierBytes);
    QFETCH(std::uint32_t, type);
    QFETCH(QByteArray, bytes);
    if (earlierType != 0)
        storeRaw(storePath, valueName, earlierType, earlierBytes);

    QVariant readBack;
    switch (operation) {
    case Save::dword:
        SaveDwordValue(HKEY_CURRENT_USER, storePath, valueName, input.toInt());
        readBack = GetDwordValue(HKEY_CURRENT_USER, storePath, valueName);
        break;
    case Save::string:
        SaveStringValue(HKEY_CURRENT_USER, storePath, valueName, input.toString());
        readBack = GetStringValue(HKEY_CURRENT_USER, storePath, valueName);
        break;
    case Save::binary:
        SaveBinaryValue(HKEY_CURRENT_USER, storePath, valueName, input.toByteArray());
        readBack = GetBinaryValue(HKEY_CURRENT_USER, storePath, valueName);
        break;
    }
    // Read past the store as well, since a save and a read with the same mistake would agree with
    // each other.
    const std::optional<RawValue> raw = readRaw(storePath, valueName);
    QVERIFY(raw);
    QCOMPARE(raw->type, type);
    QCOMPARE(raw->bytes, bytes);
    QCOMPARE(readBack, input);
    QCOMPARE(RegistryHive::openKeyCount(), std::size_t{0});
}

// Saves under one spelling and reads under others, so Cyrillic letters must be matched without
// regard to case in both path and name. The stored text itself keeps its case.
void SettingsStoreTest::cyrillicPathsAndNamesAreOneBytePerLetter() {
    SaveStringValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Тайнослов\\Ключ"),
                    QStringLiteral("Ключ"), QStringLiteral("Ключ"));
    QCOMPARE(GetStringValue(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\ТАЙНОСЛОВ\\ключ"),
                            QStringLiteral("КЛЮЧ")),
             QStringLiteral("Ключ"));
    const std::optional<RawValue> raw =
        readRaw(QStringLiteral("Software\\Тайнослов\\Ключ"), QStringLiteral("Ключ"));
    QVERIFY(raw);
    // Four letters, four bytes; UTF-8 would have taken eight.
    QCOMPARE(raw->bytes.size(), 4);
}

void SettingsStoreTest::valuesSurviveReopen() {
    const QString path = QStringLiteral("Software\\tainoslov\\Position");
    SaveDwordValue(HKEY_CURRENT_USER, path, QStringLiteral("MeWidth"), 7220);
    SaveStringValue(HKEY_CURRENT_USER, path, QStringLiteral("Title"), QStringLiteral("Тайнослов"));
    SaveBinaryValue(HKEY_CURRENT_USER, path, QStringLiteral("Key"), QByteArray("\0\x01\xFF", 3));

    // Everything after this has to come from the hive opened anew, not from state kept in memory.
    RegistryHive::resetForTests();
    QCOMPARE(CreateKey(HKEY_CURRENT_USER, path), REG_OPENED_EXISTING_KEY);
    QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, path, QStringLiteral("MeWidth")), 7220);
    QCOMPARE(GetStringValue(HKEY_CURRENT_USER, path, QStringLiteral("Title")),
             QStringLiteral("Тайнослов"));
    QCOMPARE(GetBinaryValue(HKEY_CURRENT_USER, path, QStringLiteral("Key")),
             QByteArray("\0\x01\xFF", 3));
}

// Two helper processes write to one key at the same time. Names that differ by writer must all
// survive; names they share may end with either writer's value, but a whole one.
void SettingsStoreTest::twoCopiesWritingAtOnceLoseNothing() {
    constexpr int writeCount = 300;
    const QString path = QStringLiteral("Software\\tainoslov\\Concurrency");
    CreateKey(HKEY_CURRENT_USER, path);
    std::array<QProcess*, 2> writers{};
    const std::array<char, 2> letters{'A', 'B'};
    for (std::size_t index = 0; index < writers.size(); ++index) {
        writers[index] = startHelper(
            {QStringLiteral("write"), QString(QChar(letters[index])), QString::number(writeCount)});
    }
    // Both writers must be up before either gets its "go"; otherwise the first could finish before
    // the second begins and nothing would overlap.
    for (QProcess* writer : writers) {
        QVERIFY(writer->waitForReadyRead(30000));
        QCOMPARE(writer->readLine().trimmed(), QByteArray("ready"));
    }
    for (QProcess* writer : writers) {
        writer->write("go\n");
        writer->closeWriteChannel();
    }
    // QProcess buffers what is written and no event loop runs here to send it, so it is pushed out
    // for both writers before waiting for either to end. The wait returns false when nothing is
    // left to send, hence the second condition.
    for (QProcess* writer : writers)
        QVERIFY(writer->waitForBytesWritten(30000) || writer->bytesToWrite() == 0);
    for (QProcess* writer : writers) {
        QVERIFY(writer->waitForFinished(120000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }

    // Covers 600 values, "A-0" to "A-299" and "B-0" to "B-299", each equal to its own index.
    for (const char letter : letters) {
        for (int index = 0; index < writeCount; ++index) {
            QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, path,
                                   QStringLiteral("%1-%2").arg(QChar(letter)).arg(index)),
                     index);
        }
    }
    const QString shared = GetStringValue(HKEY_CURRENT_USER, path, QStringLiteral("Shared"));
    // Lengths run from 1000 to 1299. The check also makes sure that there is a first letter to
    // look at below.
    QVERIFY(shared.size() >= 1000 && shared.size() < 1000 + writeCount);
    QVERIFY(shared.front() == u'A' || shared.front() == u'B');
    // Compared with a string of the same length made of its first letter, so a mix of both
    // writers' text would fail.
    QCOMPARE(shared, QString(shared.size(), shared.front()));
    const int number = GetDwordValue(HKEY_CURRENT_USER, path, QStringLiteral("SharedNumber"));
    // The two ranges, 1000000 to 1000299 and 2000000 to 2000299, lie apart, so a number outside
    // both was written by neither.
    QVERIFY2((number >= 1000000 && number < 1000000 + writeCount) ||
                 (number >= 2000000 && number < 2000000 + writeCount),
             qPrintable(QString::number(number)));
}

void SettingsStoreTest::writeWaitsForAHiveHeldLocked() {
    SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("Before"), 1);
    QProcess* holder = startHelper({QStringLiteral("hold-lock"), QStringLiteral("1000")});
    // The write below tests the wait only if the lock is already taken, so the holder's "locked"
    // line has to come first.
    QVERIFY(holder->waitForReadyRead(30000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("locked"));

    // Another program's write lock does not keep a read from getting the stored value.
    QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("Before")), 1);
    SaveDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("During"), 42);
    // A save reports nothing, so reading the value back is what shows that it waited and was not
    // given up.
    QCOMPARE(GetDwordValue(HKEY_CURRENT_USER, storePath, QStringLiteral("During")), 42);
    // The holder has to end by itself and with success, not by the kill in cleanup.
    QVERIFY(holder->waitForFinished(30000));
    QCOMPARE(holder->exitCode(), 0);
}

// The macro's main sets up temporary folders before the application object exists; init then
// points the configuration folder at one of its own for each row.
TAINOSLOV_CORE_TEST_MAIN(SettingsStoreTest)
#include "test_settings_store.moc"
