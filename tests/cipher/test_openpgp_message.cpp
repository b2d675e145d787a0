// OpenPGP password messages against Debian's gpg, both ways: what we write gpg
// opens byte for byte, what gpg writes we open, and every message that fails
// its check is refused with the reason and no text.
#include "cipher/openpgp_message.h"
#include "core_test_main.h"
#include "gpg_runner.h"

#include <QObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using cipher::OpenPgpArmour;
using cipher::OpenPgpFault;
using test_support::GpgRunner;

// Lets the enum travel through QVariant as a test data column. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(OpenPgpFault)

namespace {

// Cyrillic, spaces and punctuation, turned into UTF-8 once so that gpg and our code are given the
// same bytes.
const QByteArray password = QStringLiteral("Длинный ключ: семь слов, 2 числа!").toUtf8();

// Draws from 0 to 255, so zeros and line end bytes occur and would show any handling of the data
// as text. The fixed seed repeats the same bytes in each run.
QByteArray randomBytes(qsizetype length, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(length, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Encrypts with the shared password and ends the program if that fails, so data functions can
// build their rows without checking each message.
QByteArray ourMessage(const QByteArray& literal, OpenPgpArmour armour = OpenPgpArmour::armoured) {
    const platform::Result<QByteArray> message =
        cipher::encryptOpenPgp(literal, platform::SecretBytes::copyOf(password), armour);
    if (!message)
        qFatal("%s", qPrintable(message.failure().reason));
    return *message;
}

// The counterpart of ourMessage, made by the installed gpg. A nonzero exit status ends the program
// with gpg's own error output.
QByteArray gpgMessage(const QByteArray& literal, const QStringList& options) {
    const test_support::ProcessRun run = GpgRunner::encryptSymmetric(literal, password, options);
    if (run.status != 0)
        qFatal("gpg: %s", run.errors.constData());
    return run.output;
}

// Made once with the password: a fresh salt each run would give a wrong key a
// 1 in 65536 chance of passing the quick check and being told as damage.
const QByteArray ourFixedMessage =
    "-----BEGIN PGP MESSAGE-----\r\n"
    "\r\n"
    "ww0ECQMIlqvLEvI3gS7/0nMBJR5PTeedYFFkmetTCS97mE13sp5lyJaDfydQ191ci1nZBikhQio7\r\n"
    "LiGMa1JEVcxC75TWj3AlCHVlU5AAg4KgiqUnmB/VTxrXxbpz3YFBL4eJtmJ+9Kt/f8NpGKuNqziN\r\n"
    "QgciX4j+1qdrBYfpHEU4mQz5\r\n"
    "=eSKo\r\n"
    "-----END PGP MESSAGE-----\r\n";
const QByteArray gpgFixedMessage = QByteArray::fromBase64(
    "jA0ECQMCzxkWdbtjuc7/0ngB0F6QHvRO9SHQE/"
    "5JM6vCoqfr4vfMRtAe09OdP2WHlfdocbV64FSM1p3Qb5C7Q4drYUIDsP/"
    "QjeORTJL73+YOKBxmAbe+lQrIUh+a2RL9jDVzwnR7zED3UX1Mx9OArJ5xbbt5icLwZOq9XKq/27vofKuofSCHHZo=");

// A refused message gives an empty array, so this helper suits only cases that expect some text. A
// refusal and a correctly opened empty text would look the same.
QByteArray opened(const platform::Result<platform::WipedBuffer>& result) {
    return result ? QByteArray(result->data(), qsizetype(result->size())) : QByteArray();
}

// A character in the middle of the armour's encrypted data, where it is not a
// line end, turned into another base64 character.
QByteArray withOneArmourCharacterChanged(QByteArray armour) {
    // The last line that begins with '=' is the checksum, and a quarter of the armour's length
    // before it lies inside the encrypted data. The armour must be long enough for that to hold.
    // Stepping back over CR and LF keeps the line structure whole, so only the data changes.
    qsizetype at = armour.lastIndexOf("\n=") - armour.size() / 4;
    while (armour[at] == '\r' || armour[at] == '\n')
        --at;
    // 'A' becomes 'B' and anything else becomes 'A', so the character is sure to differ from what
    // it was.
    armour[at] = armour[at] == 'A' ? 'B' : 'A';
    return armour;
}

// In our own messages the packet ends with a 20-byte integrity hash, so the tenth byte from the
// end lies inside it. The text before it still decrypts correctly, and only the comparison of the
// hash can reveal the change.
QByteArray withOneBitFlipped(QByteArray binary) {
    binary[binary.size() - 10] = char(binary[binary.size() - 10] ^ 0x01);
    return binary;
}

} // namespace

class OpenPgpMessageTest : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase skips all the cases of the class, including the few that do not call
    // gpg.
    void initTestCase() {
        if (!GpgRunner::available())
            QSKIP("gpg is not installed; ./test.sh installs it");
    }

    void gpgOpensOurMessages_data() {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<OpenPgpArmour>("armour");
        QTest::newRow("empty") << QByteArray() << OpenPgpArmour::armoured;
        QTest::newRow("Cyrillic in CR LF lines")
            << QStringLiteral("Первая строка.\r\nВторая строка.\r\n").toUtf8()
            << OpenPgpArmour::armoured;
        QTest::newRow("emoji") << QStringLiteral("Ключ 🔑 и замок 🔒").toUtf8()
                               << OpenPgpArmour::armoured;
        // Each of these letters takes two bytes in UTF-8, so the message carries 131000 bytes.
        QTest::newRow("a full pane of Cyrillic")
            << QString(65500, QChar(u'ж')).toUtf8() << OpenPgpArmour::armoured;
        QTest::newRow("3 MiB of binary") << randomBytes(3 << 20, 7) << OpenPgpArmour::binary;
    }
    // gpg has to succeed and return the same bytes. The empty text is checked properly here, as
    // the exit status tells success apart from an empty output.
    void gpgOpensOurMessages() {
        QFETCH(QByteArray, literal);
        QFETCH(OpenPgpArmour, armour);
        const test_support::ProcessRun run =
            GpgRunner::decrypt(ourMessage(literal, armour), password);
        QCOMPARE(run.status, 0);
        QVERIFY(run.output == literal);
    }

    // No name, no time, AES-256, SHA-256 at the largest count, integrity by MDC,
    // and every armour line ends in CR LF as the pane's lines do.
    void ourMessageIsWrittenAsTold() {
        const QByteArray message = ourMessage("text");
        QVERIFY(message.startsWith("-----BEGIN PGP MESSAGE-----\r\n"));
        // Equal counts mean that no LF stands without a CR before it.
        QCOMPARE(message.count('\n'), message.count("\r\n"));
        QVERIFY(message.endsWith("-----END PGP MESSAGE-----\r\n"));
        const QByteArray packets = GpgRunner::packets(message, password);
        // These are the standard's numbers: 9 is AES-256, 8 is SHA-256, and s2k 3 is the salted
        // and iterated way to turn a password into a key.
        QVERIFY2(packets.contains("cipher 9, aead 0,s2k 3, hash 8"), packets.constData());
        // The largest count the format can express. It is packed into one byte as (16 + 15) << (15
        // + 6), which is 31 * 2097152.
        QVERIFY2(packets.contains("count 65011712"), packets.constData());
        QVERIFY2(packets.contains(":encrypted data packet:") && packets.contains("mdc_method: 2"),
                 packets.constData());
        QVERIFY2(QRegularExpression(QStringLiteral("created 0, name=\"\""))
                     .match(QString::fromUtf8(packets))
                     .hasMatch(),
                 packets.constData());
        QVERIFY2(!packets.contains("compressed packet"), packets.constData());
    }

    // Equal messages would reveal equal texts, so fresh random data has to enter each one. Opening
    // the second shows that it differs and still holds the text.
    void twoMessagesOfOneTextDiffer() {
        const QByteArray first = ourMessage("один текст");
        const QByteArray second = ourMessage("один текст");
        QVERIFY(first != second);
        QCOMPARE(opened(cipher::decryptOpenPgp(second, platform::SecretBytes::copyOf(password))),
                 QByteArray("один текст"));
    }

    void gpgMessagesOpen_data() {
        QTest::addColumn<QStringList>("options");
        // Text mode keeps the lines' ends as CR LF, which gpg would give back too.
        QTest::addColumn<bool>("textMode");
        const QStringList armour = {QStringLiteral("--armor")};
        QTest::newRow("armoured, default cipher") << armour << false;
        QTest::newRow("binary, default cipher") << QStringList() << false;
        QTest::newRow("armoured, AES-256")
            << armour + QStringList{QStringLiteral("--cipher-algo"), QStringLiteral("AES256")}
            << false;
        QTest::newRow("binary, AES-256")
            << QStringList{QStringLiteral("--cipher-algo"), QStringLiteral("AES256")} << false;
        // The compression method is recorded inside the encrypted data, so the reader learns which
        // one to undo only after decrypting.
        for (const char* compression : {"zip", "zlib", "bzip2", "none"}) {
            const QStringList chosen = {QStringLiteral("--compress-algo"),
                                        QString::fromLatin1(compression)};
            QTest::addRow("armoured, compression %s", compression) << armour + chosen << false;
            QTest::addRow("binary, compression %s", compression) << chosen << false;
        }
        QTest::newRow("largest S2K count")
            << armour + QStringList{QStringLiteral("--s2k-count"), QStringLiteral("65011712")}
            << false;
        QTest::newRow("text mode") << armour + QStringList{QStringLiteral("--textmode")} << true;
    }
    // Messages are made afresh for each row, so the default cipher and compression are those of
    // the installed gpg. The literal ends its lines with a bare LF, which shows whether line ends
    // are kept, or turned into CR LF in text mode.
    void gpgMessagesOpen() {
        QFETCH(QStringList, options);
        QFETCH(bool, textMode);
        const QByteArray literal =
            QStringLiteral("Строка от gpg.\nЕщё одна 🙂\n").toUtf8();
        QByteArray expected = literal;
        if (textMode)
            expected.replace("\n", "\r\n");
        QCOMPARE(opened(cipher::decryptOpenPgp(gpgMessage(literal, options),
                                               platform::SecretBytes::copyOf(password))),
                 expected);
    }

    // A large repetitive text compressed by gpg with ZIP, as a long letter may be.
    void largeZipCompressedMessageOpens() {
        // 188679 copies of the line make a little over 10 million bytes. Such repetition shrinks
        // to a small fraction under ZIP, so the size of the message says little about the space
        // its text needs.
        const QByteArray literal =
            QStringLiteral("Повторяющаяся строка письма.\n").toUtf8().repeated(10'000'000 / 53);
        const QByteArray message =
            gpgMessage(literal, {QStringLiteral("--compress-algo"), QStringLiteral("zip")});
        QVERIFY(opened(cipher::decryptOpenPgp(message, platform::SecretBytes::copyOf(password))) ==
                literal);
    }

    void refusedMessages_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<OpenPgpFault>("fault");
        const QByteArray literal =
            QStringLiteral("Секретный текст, которого не видно.\r\n").toUtf8().repeated(40);
        const QByteArray armoured = ourMessage(literal);
        const QByteArray binary = ourMessage(literal, OpenPgpArmour::binary);
        // The two fixed messages serve the wrong key rows because the outcome must be wrongKey
        // each time, whereas a freshly salted message could now and then be reported as damaged.
        QTest::newRow("wrong key")
            << ourFixedMessage << QByteArray("не тот ключ") << OpenPgpFault::wrongKey;
        QTest::newRow("wrong key, gpg's message")
            << gpgFixedMessage << QByteArray("не тот ключ") << OpenPgpFault::wrongKey;
        // The remaining rows use the right password, so the refusal has to come from the state of
        // the message and not from the key.
        QTest::newRow("one armour character changed")
            << withOneArmourCharacterChanged(armoured) << password << OpenPgpFault::damaged;
        QTest::newRow("one bit of the binary flipped")
            << withOneBitFlipped(binary) << password << OpenPgpFault::damaged;
        QTest::newRow("one bit of gpg's compressed message flipped")
            << withOneBitFlipped(gpgMessage(literal, {})) << password << OpenPgpFault::damaged;
        // The first half has lost the closing line and the checksum as well as the end of the
        // encrypted data.
        QTest::newRow("armour cut in half")
            << armoured.first(armoured.size() / 2) << password << OpenPgpFault::damaged;
        QTest::newRow("binary cut in half")
            << binary.first(binary.size() / 2) << password << OpenPgpFault::damaged;
        // This option makes gpg follow an older format that has no integrity packet. The password
        // is right and the text could be decrypted, but a change to it could not be noticed, so it
        // has its own fault.
        QTest::newRow("without integrity protection")
            << gpgMessage(literal, {QStringLiteral("--rfc2440")}) << password
            << OpenPgpFault::unprotected;
        QTest::newRow("to a public key")
            << GpgRunner::encryptToNewKey(literal).output << password << OpenPgpFault::toPublicKey;
    }
    void refusedMessages() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, key);
        QFETCH(OpenPgpFault, fault);
        // The public key message is taken without a look at gpg's exit status. An empty one would
        // be refused too, for another reason, so it is ruled out first.
        QVERIFY(!message.isEmpty());
        const platform::Result<platform::WipedBuffer> result =
            cipher::decryptOpenPgp(message, platform::SecretBytes::copyOf(key));
        QVERIFY(!result);
        // A failure carries the text of its fault, so comparing texts tells one kind of refusal
        // from another.
        QCOMPARE(result.failure().reason, cipher::openPgpFaultText(fault));
    }

    void keysTheLibraryCannotGiveBackAreRefused_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("usable");
        QTest::newRow("255 bytes") << QByteArray(255, 'k') << true;
        QTest::newRow("256 bytes") << QByteArray(256, 'k') << false;
        // The explicit length of 12 keeps the zero and what follows it. Without it the key would
        // end at "before" and be usable.
        QTest::newRow("a byte 0") << QByteArray("before\0after", 12) << false;
    }
    // A key is refused when the message is written, not when it is opened, so no message can come
    // out that its own key would not open. The limit lies between 255 and 256 bytes.
    void keysTheLibraryCannotGiveBackAreRefused() {
        QFETCH(QByteArray, key);
        QFETCH(bool, usable);
        const platform::Result<QByteArray> message = cipher::encryptOpenPgp(
            "text", platform::SecretBytes::copyOf(key), OpenPgpArmour::armoured);
        QCOMPARE(bool(message), usable);
        if (!usable) {
            QCOMPARE(message.failure().reason, cipher::openPgpFaultText(OpenPgpFault::unusableKey));
            // There is no message to open after a refusal, and the lines below would read the
            // value of a failed result.
            return;
        }
        QCOMPARE(opened(cipher::decryptOpenPgp(*message, platform::SecretBytes::copyOf(key))),
                 QByteArray("text"));
        // gpg opens the message too, which shows that a 255-byte key was used whole and not cut
        // short in a way that only our own reader would repeat.
        QCOMPARE(GpgRunner::decrypt(*message, key).output, QByteArray("text"));
    }

    void messagesAreKnownByContent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("armoured");
        QTest::addColumn<bool>("binary");
        const QByteArray armour = ourMessage("x");
        QTest::newRow("our armour") << armour << true << false;
        // White space around the armour, as a paste may bring, does not hide it, while other text
        // before it does, as a later row shows.
        QTest::newRow("armour in white space") << " \r\n\t" + armour + "\r\n\r\n" << true << false;
        QTest::newRow("our binary") << ourMessage("x", OpenPgpArmour::binary) << false << true;
        QTest::newRow("gpg's binary") << gpgMessage("x", {}) << false << true;
        QTest::newRow("gpg's binary to a public key")
            << GpgRunner::encryptToNewKey("x").output << false << true;
        QTest::newRow("text before the armour") << "Привет\r\n" + armour << false << false;
        // The beginning of the heading alone is not enough to count as a message.
        QTest::newRow("plain text") << QByteArray("-----BEGIN PGP") << false << false;
        QTest::newRow("a packet tag without a sensible packet")
            << QByteArray("\x8c\x0d\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d", 15)
            << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }
    void messagesAreKnownByContent() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, armoured);
        QFETCH(bool, binary);
        // The view is named explicitly to choose the byte version of the check; the next line
        // tests the version for text, and both must agree. Binary rows become replacement
        // characters in fromUtf8 and still must not pass for armour.
        QCOMPARE(cipher::isArmouredOpenPgp(QByteArrayView(bytes)), armoured);
        QCOMPARE(cipher::isArmouredOpenPgp(QString::fromUtf8(bytes)), armoured);
        QCOMPARE(cipher::isBinaryOpenPgp(bytes), binary);
    }
};

TAINOSLOV_CORE_TEST_MAIN(OpenPgpMessageTest)
#include "test_openpgp_message.moc"
