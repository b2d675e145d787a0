/*
 * Seals bytes under a master key kept in the user's data folder, then tampers with the block, the
 * key file or the folder and checks what still opens. Every test gets a data folder of its own, in
 * which init() makes the first key. Sealing may make a key and move an unusable one aside, while
 * opening leaves a missing or unusable key as it found it; many tests therefore call unprotect()
 * first and protect() after it. A directory or another user's file in place of the key stops both.
 * Expected warnings are announced before the call that logs them, and QtTest fails a test whose
 * announced warning does not come.
 */
#include "core_test_main.h"
#include "lock_holders.h"
#include "message_recorder.h"
#include "platform/data_protection.h"
#include "platform/settings_notices.h"
#include "umask_override.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The context both helpers use unless a test passes another. A block has to be opened with the
// context it was sealed for.
const QByteArray keyContext = QByteArrayLiteral("software\\tainoslov\\key\\key");

// Failure shows as an empty result. That cannot be confused with sealing nothing, which still
// gives a block of blockOverhead bytes.
QByteArray protect(const QByteArray& bytes) {
    return platform::protect(bytes, keyContext);
}

// Drops the failure's reason and the outdated flag; tests that need them call
// platform::unprotect() themselves. A block that held nothing gives a set optional with empty
// bytes, while std::nullopt means that it did not open.
std::optional<QByteArray> unprotect(const QByteArray& block,
                                    const QByteArray& context = keyContext) {
    const platform::Result<platform::OpenedBlock> opened = platform::unprotect(block, context);
    return opened ? std::optional<QByteArray>(opened->bytes) : std::nullopt;
}

// One format byte, the 24-byte nonce and the 16-byte tag of XChaCha20-Poly1305, 41 in all. The ten
// characters of the "key text" row therefore make a block of 51 bytes.
constexpr qsizetype blockOverhead = 1 + 24 + 16;

const QRegularExpression& newKeyMessage() {
    static const QRegularExpression message(QStringLiteral("^Made a new master key in "));
    return message;
}

// bounded(256) gives 0 to 255, so NULs and bytes above 127 turn up as well.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// stat() follows links, so for a link this is the mode of its target. The mask keeps the set-id
// and sticky bits, so a stray one fails a comparison too; -1 equals no mode.
int permissionsOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

// A missing file and an empty one both give an empty array, so tests that care about the
// difference check for existence separately.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing check here returns from this helper alone: the test is marked as failed but its
// remaining lines still run. The file is closed, and so flushed, on return.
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
    void aBlockOpensOnlyForItsContext();
    void aBlockOfTheEarlierFormatOpensAsOutdated();
    void aKeyOfAnotherUserIsRefused();
    void aPipeInPlaceOfTheKeyNeverBlocks();
    void openingMakesNoKeyAndMovesNothing();
    void deadTemporariesAreRemovedHeldOnesKept();

private:
    QString keyFolder() const { return dataHome_->path() + QStringLiteral("/tainoslov"); }
    QString keyFile() const { return keyFolder() + QStringLiteral("/master.key"); }
    void useDataHome(const QString& path);

    // Replaced by each init(), which removes the folder of the test before along with its keys.
    std::unique_ptr<QTemporaryDir> dataHome_;
};

// Works in the middle of a test because the folder is looked up again by later calls;
// blockUnderAnotherMasterKeyFails() moves to another home and back without any reset.
void DataProtectionTest::useDataHome(const QString& path) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(path));
}

// Each test starts with a master key of its own.
void DataProtectionTest::init() {
    dataHome_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome_->isValid());
    useDataHome(dataHome_->path());
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());
    // Leaves a good key in place, which later tests remove, rename or loosen. The content sealed
    // here does not matter.
    QVERIFY(!protect("first use").isEmpty());
}

void DataProtectionTest::roundTripGivesTheBytesBack_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("key text") << QByteArray("47rrKK26$$");
    // The length is given because the constructor would otherwise stop at the first NUL and make
    // an empty array.
    QTest::newRow("NULs") << QByteArray("\0\0a\0", 4);
    QTest::newRow("cyrillic in windows-1251") << QByteArray("\xCA\xEB\xFE\xF7");
    QTest::newRow("64 KiB of noise") << randomBytes(65536);
}

void DataProtectionTest::roundTripGivesTheBytesBack() {
    QFETCH(QByteArray, bytes);
    const QByteArray block = protect(bytes);
    // The cipher adds no padding, so 65536 bytes give exactly 65577.
    QCOMPARE(block.size(), bytes.size() + blockOverhead);
    const std::optional<QByteArray> opened = unprotect(block);
    QVERIFY(opened);
    QCOMPARE(*opened, bytes);

    // The same bytes sealed twice must differ, as every block needs a fresh nonce: repeating one
    // under the same key would undo the encryption.
    const QByteArray again = protect(bytes);
    QVERIFY(again != block);
    QCOMPARE(unprotect(again), std::optional<QByteArray>(bytes));
}

void DataProtectionTest::blockUnderAnotherMasterKeyFails() {
    const QByteArray mine = protect("secret");
    const QTemporaryDir otherHome;
    useDataHome(otherHome.path());
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());
    // The other home has no key yet, so this fails for want of one. The message announced above
    // belongs to protect() on the next line, which makes it.
    QVERIFY(!unprotect(mine));
    const QByteArray theirs = protect("secret");
    QVERIFY(unprotect(theirs));

    // Back in the first home a key exists on both sides, so now it is the wrong key that refuses
    // the block. That "mine" still opens shows the first key was not replaced in between.
    useDataHome(dataHome_->path());
    QVERIFY(!unprotect(theirs));
    QCOMPARE(unprotect(mine), std::optional<QByteArray>("secret"));
}

void DataProtectionTest::truncatedBlockFails() {
    const QByteArray block = protect("a key of some length");
    // The text has 20 bytes and the block 61. Lengths 0 to 40 cannot even hold the nonce and tag
    // and must be turned down before any size is worked out from them; 41 to 60 have to fail the
    // authentication.
    for (qsizetype length = 0; length < block.size(); ++length)
        QVERIFY2(!unprotect(block.left(length)), qPrintable(QString::number(length)));
    // A byte too many counts as a change as well and must not be ignored as a trailer.
    QVERIFY(!unprotect(block + '\0'));
}

void DataProtectionTest::anyChangedByteFails() {
    const QByteArray block = protect("a key of some length");
    for (qsizetype index = 0; index < block.size(); ++index) {
        // The lowest and the highest bit of each byte are flipped in turn, so format byte, nonce,
        // encrypted text and tag are all covered: 122 changed blocks for the 61 bytes.
        for (const char flip : {'\x01', '\x80'}) {
            QByteArray changed = block;
            changed[index] = static_cast<char>(changed[index] ^ flip);
            QVERIFY2(!unprotect(changed), qPrintable(QStringLiteral("byte %1").arg(index)));
        }
    }
    // The untouched block still opens, so the failures above came from the changes and not from a
    // lost key.
    QVERIFY(unprotect(block));
}

void DataProtectionTest::masterKeyIsMadeOnceAndKeptPrivate() {
    // With nothing masked off, the modes checked at the end have to come from the code that makes
    // the folder and the key.
    const test_support::UmaskOverride laxUmask(0);
    // This folder does not exist yet, so sealing has to make the whole path and not just the key
    // file.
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
        // Two blocks were sealed and two opened, yet there is one message: the key was made by the
        // first call and read by the others.
        QCOMPARE(messages.size(), 1);
        QVERIFY(newKeyMessage().match(messages.front()).hasMatch());
        const QByteArray key = contentsOf(file);
        QCOMPARE(key.size(), 32);
        // The log may be kept or passed on, so the key must not appear in it as hex of either
        // case, as base64 or, on the line after the loop, as raw bytes.
        for (const QByteArray& form : {key.toHex(), key.toHex().toUpper(), key.toBase64()})
            QVERIFY(!messages.front().contains(QString::fromLatin1(form)));
        QVERIFY(!messages.front().toLatin1().contains(key));
    }
    QCOMPARE(permissionsOf(folder), 0700);
    QCOMPARE(permissionsOf(file), 0600);
    // Hidden entries are included, so a temporary left over from writing the key would show here.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("master.key")});
}

void DataProtectionTest::unusableMasterKeyFileIsReplaced_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("contents");
    // Kept apart from the empty file: nothing was damaged, so there is nothing to warn about or to
    // move aside.
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    // A key has 32 bytes; this row and the next try the nearest lengths on either side, so neither
    // padding nor cutting to size can pass.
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

    // Opening fails but changes nothing: a missing file stays missing and a bad one keeps its
    // contents.
    QVERIFY(!unprotect(block));
    QCOMPARE(QFileInfo::exists(keyFile()), present);
    if (present)
        QCOMPARE(contentsOf(keyFile()), contents);
    // Sealing is what puts a new key in place. The bad file is then found under a damaged name
    // with its bytes intact, in case something can still be recovered from it.
    QCOMPARE(unprotect(protect("secret")), std::optional<QByteArray>("secret"));
    QCOMPARE(contentsOf(keyFile()).size(), 32);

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
    // Announced twice, once for protect() and once for unprotect(), which each report the
    // directory.
    QTest::ignoreMessage(QtWarningMsg, directoryMessage);
    QTest::ignoreMessage(QtWarningMsg, directoryMessage);

    QVERIFY(protect("secret").isEmpty());
    QVERIFY(!unprotect(block));
    // The directory is not moved aside even by sealing, unlike a file of the wrong length.
    QVERIFY(QFileInfo(keyFile()).isDir());
}

void DataProtectionTest::loosenedKeyFileIsMadePrivateAgain_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("othersCouldRead");
    QTest::newRow("readable by all") << 0644 << true;
    QTest::newRow("writable by all") << 0666 << true;
    QTest::newRow("readable by the group") << 0640 << true;
    // Nobody else could read this key, so its mode is put back to 0600 without a warning or a
    // notice.
    QTest::newRow("read-only for the user") << 0400 << false;
}

// A key others could read is told of, once, before it is made private again.
void DataProtectionTest::loosenedKeyFileIsMadePrivateAgain() {
    QFETCH(int, mode);
    QFETCH(bool, othersCouldRead);
    const QByteArray block = protect("secret");
    const QByteArray key = contentsOf(keyFile());
    QCOMPARE(::chmod(QFile::encodeName(keyFile()).constData(), static_cast<mode_t>(mode)), 0);
    // Taking the notices empties the list, so the count below covers this opening alone.
    platform::takeNoticesForTheUser();
    if (othersCouldRead)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("readable by others")));

    QCOMPARE(unprotect(block), std::optional<QByteArray>("secret"));
    QCOMPARE(permissionsOf(keyFile()), 0600);
    // The key is kept although others may have read it: a new one would make every block sealed so
    // far unreadable.
    QCOMPARE(contentsOf(keyFile()), key);
    const QStringList notices = platform::takeNoticesForTheUser();
    QCOMPARE(notices.size(), othersCouldRead ? 1 : 0);
    if (othersCouldRead)
        QVERIFY2(notices[0].contains(QStringLiteral("могли прочитать")), qPrintable(notices[0]));
    // The mode was repaired by the first opening, so the second has nothing to tell.
    QCOMPARE(unprotect(block), std::optional<QByteArray>("secret"));
    QVERIFY(platform::takeNoticesForTheUser().isEmpty());
}

// The link might name a file of anyone's: neither read as a key nor made private.
void DataProtectionTest::linkInPlaceOfKeyFileIsMovedAsideUnfollowed() {
    const QByteArray block = protect("secret");
    const QString elsewhere = dataHome_->path() + QStringLiteral("/elsewhere.key");
    // The real key is what the link will lead to. Following the link would open the block, so the
    // failure below proves that it was not followed.
    QVERIFY(QFile::rename(keyFile(), elsewhere));
    QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
    const QByteArray linkedBytes = contentsOf(elsewhere);
    QVERIFY(QFile::link(elsewhere, keyFile()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("symbolic link")));
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());

    QVERIFY(!unprotect(block));
    QVERIFY(QFileInfo(keyFile()).isSymLink());
    // Opening left the link in place; sealing moves it aside and writes a regular file in its
    // stead.
    QCOMPARE(unprotect(protect("secret")), std::optional<QByteArray>("secret"));
    QVERIFY(!QFileInfo(keyFile()).isSymLink());
    QCOMPARE(contentsOf(keyFile()).size(), 32);
    const QStringList kept =
        QDir(keyFolder())
            .entryList({QStringLiteral("master.key.damaged-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QFileInfo(keyFolder() + u'/' + kept.front()).symLinkTarget(), elsewhere);
    QCOMPARE(contentsOf(elsewhere), linkedBytes);
    QCOMPARE(permissionsOf(elsewhere), 0644);
}

// A block copied to another value's place does not open there.
void DataProtectionTest::aBlockOpensOnlyForItsContext() {
    const QByteArray block = protect("secret");
    QVERIFY(!unprotect(block, "software\\tainoslov\\position\\key"));
    QVERIFY(!unprotect(block, QByteArray()));
    QCOMPARE(unprotect(block), std::optional<QByteArray>("secret"));
    // The first byte names the format, and 1 is the earlier one, which is not bound to a context.
    // A current block must not escape its context by being marked as old.
    QByteArray relabelled = block;
    relabelled[0] = '\x01';
    QVERIFY(!unprotect(relabelled));
}

// Sealed as earlier versions sealed: the user id alone as associated data.
void DataProtectionTest::aBlockOfTheEarlierFormatOpensAsOutdated() {
    const QByteArray key = contentsOf(keyFile());
    QCOMPARE(key.size(), 32);
    // The layout is the format byte at 0, the nonce at 1 to 24, then from 25 the six encrypted
    // bytes and the tag: 47 bytes in all.
    QByteArray block(1 + 24 + 16 + 6, '\0');
    auto* out = reinterpret_cast<unsigned char*>(block.data());
    out[0] = 1;
    randombytes_buf(out + 1, 24);
    const std::uint32_t user = ::getuid();
    // The user id goes in lowest byte first whatever the machine's own order: 1000 becomes E8 03
    // 00 00. One differing byte would make the authentication fail.
    const unsigned char userBytes[4] = {
        static_cast<unsigned char>(user), static_cast<unsigned char>(user >> 8),
        static_cast<unsigned char>(user >> 16), static_cast<unsigned char>(user >> 24)};
    // The two null pointers stand for the output length, which is known here, and a secret nonce,
    // which this cipher does not use. The tag is appended to the encrypted text.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + 25, nullptr, reinterpret_cast<const unsigned char*>("legacy"), 6, userBytes, 4,
        nullptr, out + 1, reinterpret_cast<const unsigned char*>(key.constData()));

    const platform::Result<platform::OpenedBlock> opened = platform::unprotect(block, keyContext);
    QVERIFY(opened);
    QCOMPARE(opened->bytes, QByteArray("legacy"));
    QVERIFY(opened->outdated);
    // The same text sealed now is not flagged, so the flag follows the block's format and not its
    // contents.
    const platform::Result<platform::OpenedBlock> current =
        platform::unprotect(protect("legacy"), keyContext);
    QVERIFY(current);
    QVERIFY(!current->outdated);
}

void DataProtectionTest::aKeyOfAnotherUserIsRefused() {
    const QByteArray block = protect("secret");
    const QByteArray key = contentsOf(keyFile());
    // Giving the file away normally takes privilege; where that is refused the test fails at this
    // line.
    QCOMPARE(::chown(QFile::encodeName(keyFile()).constData(), ::getuid() + 4242, ::getgid()), 0);
    const QRegularExpression refused(QStringLiteral("belongs to another user"));
    // One refusal is expected from opening and one from sealing.
    QTest::ignoreMessage(QtWarningMsg, refused);
    QTest::ignoreMessage(QtWarningMsg, refused);

    const platform::Result<platform::OpenedBlock> opened = platform::unprotect(block, keyContext);
    QVERIFY(!opened);
    QVERIFY2(opened.failure().reason.contains(QStringLiteral("другому пользователю")),
             qPrintable(opened.failure().reason));
    QVERIFY(protect("secret").isEmpty());
    // Sealing neither replaces nor moves a key that belongs to someone else.
    QCOMPARE(contentsOf(keyFile()), key);
}

// Opening a pipe for reading would wait for a writer for ever.
void DataProtectionTest::aPipeInPlaceOfTheKeyNeverBlocks() {
    const QByteArray block = protect("secret");
    QVERIFY(QFile::remove(keyFile()));
    QCOMPARE(::mkfifo(QFile::encodeName(keyFile()).constData(), 0600), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a regular file")));
    // Nothing ever writes to the pipe, so a blocking open would hang the test here instead of
    // failing it.
    QVERIFY(!unprotect(block));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was damaged")));
    QTest::ignoreMessage(QtWarningMsg, newKeyMessage());
    QCOMPARE(unprotect(protect("secret")), std::optional<QByteArray>("secret"));
    const QStringList kept =
        QDir(keyFolder())
            .entryList({QStringLiteral("master.key.damaged-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(kept.size(), 1);
}

void DataProtectionTest::openingMakesNoKeyAndMovesNothing() {
    const QByteArray block = protect("secret");
    QVERIFY(QFile::remove(keyFile()));
    const platform::Result<platform::OpenedBlock> opened = platform::unprotect(block, keyContext);
    QVERIFY(!opened);
    QVERIFY2(opened.failure().reason.contains(QStringLiteral("нет")),
             qPrintable(opened.failure().reason));
    QVERIFY(!QFileInfo::exists(keyFile()));
    // Not even a hidden temporary may be left by an attempt to open.
    QCOMPARE(QDir(keyFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// A copy of the program killed while it wrote a new key leaves its temporary;
// one that another process still holds is being written and stays.
void DataProtectionTest::deadTemporariesAreRemovedHeldOnesKept() {
    const QString dead = keyFolder() + QStringLiteral("/.master.key-Dead01");
    const QString held = keyFolder() + QStringLiteral("/.master.key-Held01");
    // Both files have the full length of a key, so looking complete does not save the dead one.
    writeFile(dead, randomBytes(32));
    writeFile(held, randomBytes(32));
    test_support::FlockHolder holder(held);
    QVERIFY(holder.waitUntilHeld());

    platform::removeDeadKeyTemporaries();
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(held));
    // Clearing away temporaries must leave the key itself alone.
    QVERIFY(QFileInfo::exists(keyFile()));
    // Once its holder lets go, the same file counts as dead and goes with the next call.
    holder.release();
    platform::removeDeadKeyTemporaries();
    QVERIFY(!QFileInfo::exists(held));
}

TAINOSLOV_CORE_TEST_MAIN(DataProtectionTest)
#include "test_data_protection.moc"
