#include "core_test_main.h"
#include "message_recorder.h"
#include "platform/data_protection.h"
#include "umask_override.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using platform::protect;
using platform::unprotect;

namespace {

constexpr qsizetype blockOverhead = 1 + 24 + 16;

const QRegularExpression& newKeyMessage() {
    static const QRegularExpression message(QStringLiteral("^Made a new master key in "));
    return message;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

int permissionsOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class DataProtectionTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void roundTripGivesTheBytesBack_data();
    void roundTripGivesTheBytesBack();
    void blockUnderAnotherMasterKeyFails();
    void truncatedBlockFails();
    void anyChangedByteFails();
    void masterKeyIsMadeOnceAndKeptPrivate();
    void unusableMasterKeyFileIsReplaced_data();
    void unusableMasterKeyFileIsReplaced();
    void directoryInPlaceOfKeyFileFailsCleanly();
    void loosenedKeyFileIsMadePrivateAgain_data();
    void loosenedKeyFileIsMadePrivateAgain();
    void linkInPlaceOfKeyFileIsMovedAsideUnfollowed();

private:
    QString keyFolder() const { return dataHome_->path() + QStringLiteral("/tainoslov"); }
    QString keyFile() const { return keyFolder() + QStringLiteral("/master.key"); }
    void useDataHome(const QString& path);

    std::unique_ptr<QTemporaryDir> dataHome_;
};

void DataProtectionTest::useDataHome(const QString& path) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(path));
}

// Each test starts with a master key of its own.
void DataProtectionTest::init() {
    dataHome_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome_->isValid());
    useDataHome(dataHome_->path());
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());
    QVERIFY(!protect("first use").isEmpty());
}

void DataProtectionTest::roundTripGivesTheBytesBack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("key text") << QByteArray("47rrKK26$$");
    QTest::newRow("NULs") << QByteArray("\0\0a\0", 4);
    QTest::newRow("cyrillic in windows-1251") << QByteArray("\xCA\xEB\xFE\xF7");
    QTest::newRow("64 KiB of noise") << randomBytes(65536);
}

void DataProtectionTest::roundTripGivesTheBytesBack() {
    QFETCH(QByteArray, bytes);
    const QByteArray block = protect(bytes);
    QCOMPARE(block.size(), bytes.size() + blockOverhead);
    const std::optional<QByteArray> opened = unprotect(block);
    QVERIFY(opened);
    QCOMPARE(*opened, bytes);

    const QByteArray again = protect(bytes);
    QVERIFY(again != block);
    QCOMPARE(unprotect(again), std::optional<QByteArray>(bytes));
}

void DataProtectionTest::blockUnderAnotherMasterKeyFails() {
    const QByteArray mine = protect("secret");
    const QTemporaryDir otherHome;
    useDataHome(otherHome.path());
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());
    QVERIFY(!unprotect(mine));
    const QByteArray theirs = protect("secret");
    QVERIFY(unprotect(theirs));

    useDataHome(dataHome_->path());
    QVERIFY(!unprotect(theirs));
    QCOMPARE(unprotect(mine), std::optional<QByteArray>("secret"));
}

void DataProtectionTest::truncatedBlockFails() {
    const QByteArray block = protect("a key of some length");
    for (qsizetype length = 0; length < block.size(); ++length)
        QVERIFY2(!unprotect(block.left(length)), qPrintable(QString::number(length)));
    QVERIFY(!unprotect(block + '\0'));
}

void DataProtectionTest::anyChangedByteFails() {
    const QByteArray block = protect("a key of some length");
    for (qsizetype index = 0; index < block.size(); ++index) {
        for (const char flip : {'\x01', '\x80'}) {
            QByteArray changed = block;
            changed[index] = static_cast<char>(changed[index] ^ flip);
            QVERIFY2(!unprotect(changed), qPrintable(QStringLiteral("byte %1").arg(index)));
        }
    }
    QVERIFY(unprotect(block));
}

void DataProtectionTest::masterKeyIsMadeOnceAndKeptPrivate() {
    const test_support::UmaskOverride laxUmask(0);
    useDataHome(dataHome_->path() + QStringLiteral("/fresh"));
    const QString folder = dataHome_->path() + QStringLiteral("/fresh/tainoslov");
    const QString file = folder + QStringLiteral("/master.key");
    {
        const test_support::MessageRecorder recorder;
        const QByteArray block = protect("secret");
        QVERIFY(!block.isEmpty());
        QCOMPARE(unprotect(protect("more")), std::optional<QByteArray>("more"));
        QCOMPARE(unprotect(block), std::optional<QByteArray>("secret"));

        const QStringList messages = test_support::MessageRecorder::messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(newKeyMessage().match(messages.front()).hasMatch());
        const QByteArray key = contentsOf(file);
        QCOMPARE(key.size(), 32);
        for (const QByteArray& form : {key.toHex(), key.toHex().toUpper(), key.toBase64()})
            QVERIFY(!messages.front().contains(QString::fromLatin1(form)));
        QVERIFY(!messages.front().toLatin1().contains(key));
    }
    QCOMPARE(permissionsOf(folder), 0700);
    QCOMPARE(permissionsOf(file), 0600);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("master.key")});
}

void DataProtectionTest::unusableMasterKeyFileIsReplaced_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("one byte short") << true << randomBytes(31);
    QTest::newRow("one byte long") << true << randomBytes(33);
}

void DataProtectionTest::unusableMasterKeyFileIsReplaced() {
    QFETCH(bool, present);
    QFETCH(QByteArray, contents);
    const QByteArray block = protect("secret");
    QVERIFY(QFile::remove(keyFile()));
    if (present) {
        writeFile(keyFile(), contents);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was damaged")));
    }
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());

    QVERIFY(!unprotect(block));
    QCOMPARE(contentsOf(keyFile()).size(), 32);
    QCOMPARE(unprotect(protect("secret")), std::optional<QByteArray>("secret"));

    const QStringList kept =
        QDir(keyFolder()).entryList({QStringLiteral("master.key.damaged-*")}, QDir::Files);
    QCOMPARE(kept.size(), present ? 1 : 0);
    if (present)
        QCOMPARE(contentsOf(keyFolder() + u'/' + kept.front()), contents);
}

void DataProtectionTest::directoryInPlaceOfKeyFileFailsCleanly() {
    const QByteArray block = protect("secret");
    QVERIFY(QFile::remove(keyFile()));
    QVERIFY(QDir().mkpath(keyFile()));
    const QRegularExpression directoryMessage(QStringLiteral("master key file .* is a directory"));
    QTest::ignoreMessage(QtWarningMsg, directoryMessage);
    QTest::ignoreMessage(QtWarningMsg, directoryMessage);

    QVERIFY(protect("secret").isEmpty());
    QVERIFY(!unprotect(block));
    QVERIFY(QFileInfo(keyFile()).isDir());
}

void DataProtectionTest::loosenedKeyFileIsMadePrivateAgain_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("readable by all") << 0644;
    QTest::newRow("writable by all") << 0666;
    QTest::newRow("read-only for the user") << 0400;
}

void DataProtectionTest::loosenedKeyFileIsMadePrivateAgain() {
    QFETCH(int, mode);
    const QByteArray block = protect("secret");
    const QByteArray key = contentsOf(keyFile());
    QCOMPARE(::chmod(QFile::encodeName(keyFile()).constData(), static_cast<mode_t>(mode)), 0);

    QCOMPARE(unprotect(block), std::optional<QByteArray>("secret"));
    QCOMPARE(permissionsOf(keyFile()), 0600);
    QCOMPARE(contentsOf(keyFile()), key);
}

// The link might name a file of anyone's: neither read as a key nor made private.
void DataProtectionTest::linkInPlaceOfKeyFileIsMovedAsideUnfollowed() {
    const QByteArray block = protect("secret");
    const QString elsewhere = dataHome_->path() + QStringLiteral("/elsewhere.key");
    QVERIFY(QFile::rename(keyFile(), elsewhere));
    QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
    const QByteArray linkedBytes = contentsOf(elsewhere);
    QVERIFY(QFile::link(elsewhere, keyFile()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("symbolic link")));
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());

    QVERIFY(!unprotect(block));
    QVERIFY(!QFileInfo(keyFile()).isSymLink());
    QCOMPARE(contentsOf(keyFile()).size(), 32);
    QCOMPARE(unprotect(protect("secret")), std::optional<QByteArray>("secret"));
    const QStringList kept =
        QDir(keyFolder())
            .entryList({QStringLiteral("master.key.damaged-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QFileInfo(keyFolder() + u'/' + kept.front()).symLinkTarget(), elsewhere);
    QCOMPARE(contentsOf(elsewhere), linkedBytes);
    QCOMPARE(permissionsOf(elsewhere), 0644);
}

TAINOSLOV_CORE_TEST_MAIN(DataProtectionTest)
#include "test_data_protection.moc"
