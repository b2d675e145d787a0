// tainoslov-cli's OpenPGP mode against Debian's gpg, run as a script runs it:
// byte for byte both ways, the password's bytes as gpg reads them, and every
// refusal with its exit status, one line on stderr and nothing written.
#include "cipher/openpgp_message.h"
#include "cli/openpgp_run.h"
#include "cli_runs.h"
#include "core_test_main.h"
#include "gpg_runner.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "process_run.h"
#include "settings/settings_store.h"
#include "settings/stored_key.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using cli_runs::contentsOf;
using cli_runs::Run;
using cli_runs::runProgram;
using cli_runs::writeFile;
using test_support::GpgRunner;

namespace {

// Kept as UTF-8 bytes. Most tests give these bytes to gpg as they are and to the program through a
// key file that adds a final LF, so any re-encoding on either side would make the two disagree.
const QByteArray password = QStringLiteral("пароль для писем, длинный").toUtf8();

// The seed is fixed, so equal lengths give equal bytes and a failing run can be repeated. The
// array starts uninitialized, which is fine because the loop writes every element.
QByteArray randomBytes(qsizetype length) {
    QRandomGenerator random(19);
    QByteArray bytes(length, Qt::Uninitialized);
    // bounded(256) leaves out its upper bound, giving 0 to 255, so zero bytes, CR and LF all occur
    // in a long enough input.
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Made once by gpg with the password: a fresh salt each run would give a wrong
// key a 1 in 65536 chance of passing the quick check and being told as damage.
const QByteArray fixedMessage = "-----BEGIN PGP MESSAGE-----\n"
                                "\n"
                                "jA0ECQMCPxDAn9bHG+H/0ngBeyi72s/S8YAehpHBGVkMkdcubdobvnTVcU36eJDZ\n"
                                "qmoB/Vs6pIxAsS1l3CsF7bNTIS3gxo/le59EiTigaVQTiRfm71mE/zqBJwqo0J6P\n"
                                "rIPKyQuoWcniuu/siKZwmLZnL5xNlom+3ZzP8vUK84XZyNznOCniqpw=\n"
                                "=+DmQ\n"
                                "-----END PGP MESSAGE-----\n";

// As the key dialog stores it.
void storeWindowKey(const QString& key) {
    // A failed QVERIFY leaves only this helper: the failure is recorded, but the calling test goes
    // on to its next statement.
    QVERIFY(settings::storeKey(settings::HKEY_CURRENT_USER,
                               settings::keyRegPathFor(QStringLiteral(TAINOSLOV_WINDOW_PROGRAM)),
                               key));
}

// Encrypts with the shared password. Without --armor among the options gpg writes the binary form.
QByteArray gpgMessage(const QByteArray& literal, const QStringList& options = {}) {
    const test_support::ProcessRun run = GpgRunner::encryptSymmetric(literal, password, options);
    // Data functions and argument lists call this, where a QVERIFY could not stop the caller.
    // Ending the whole program keeps an empty output from being used as a message.
    if (run.status != 0)
        qFatal("gpg: %s", run.errors.constData());
    return run.output;
}

} // namespace

// Each test, and each data row of one, runs between init() and cleanup() with a temporary folder
// of its own. The tests start the command-line program on files there or on standard input, then
// compare its status, output and errors with gpg's result or with fixed text.
class CliOpenPgpTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> folder_;
    // Holds the password and a final LF after each init(); tests that need another key overwrite
    // the file before starting the program.
    QString keyFile_;

    // Needs the folder that init() makes. Qt Test calls a _data function before the init() of its
    // first row, so rows can't use this or keyFile_; they carry placeholders such as KEY and LONG,
    // which the test body replaces.
    QString path(const char* name) const { return QDir(folder_->path()).filePath(name); }

private slots:
    void initTestCase() {
        // A skip in initTestCase() skips every test of the class, so none of them has to check for
        // gpg again.
        if (!GpgRunner::available())
            QSKIP("gpg is not installed; ./test.sh installs it");
        // Set once for the whole run. The tests still expect UTF-8 from a stored key and unchanged
        // bytes from a key file, so a password converted through this code page would fail them.
        QVERIFY(qputenv("TAINOSLOV_CODEPAGE", "windows-1251"));
    }
    void init() {
        folder_.emplace();
        // Settings and data directories move into the row's own folder, so a key stored by one row
        // can't reach the next and the user's own settings stay out of the tests.
        qputenv("XDG_CONFIG_HOME", QDir(folder_->path()).filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", QDir(folder_->path()).filePath("data").toUtf8());
        keyFile_ = path("key.txt");
        // The final LF must not become part of the password: gpg gets the same bytes without it.
        cli_runs::writeKeyFile(keyFile_, password + '\n');
    }
    void cleanup() { folder_.reset(); }

    void gpgOpensOurMessagesByteForByte_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("binary");
        // Empty input must still give a complete message that gpg opens with status 0, not an
        // empty output.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("Cyrillic in CR LF lines, UTF-8")
            << QStringLiteral("Строка\r\nещё 🙂\r\n").toUtf8() << false;
        // The length is given because the text contains a zero byte; without it the constructor
        // would stop after the first three of the seven bytes.
        QTest::newRow("windows-1251 with code 0")
            << QByteArray("\xcf\xf0\xe8\0\xe2\r\n", 7) << false;
        // 3 << 20 is 3145728 bytes. The next row encrypts the same bytes, so the two differ only
        // in the form of the message.
        QTest::newRow("3 MiB of binary, binary message") << randomBytes(3 << 20) << true;
        QTest::newRow("3 MiB of binary, armoured") << randomBytes(3 << 20) << false;
    }
    void gpgOpensOurMessagesByteForByte() {
        QFETCH(QByteArray, input);
        QFETCH(bool, binary);
        QStringList arguments = {QStringLiteral("encrypt"), QStringLiteral("--openpgp"),
                                 QStringLiteral("--key-file"), keyFile_};
        if (binary)
            arguments << QStringLiteral("--binary");
        const Run encrypted = runProgram(arguments, input);
        QCOMPARE(encrypted.status, 0);
        QCOMPARE(encrypted.errors, QString());
        // Both detectors are asked, so a message must be recognised as the form requested and must
        // not pass for the other one too.
        QCOMPARE(cipher::isArmouredOpenPgp(QByteArrayView(encrypted.output)), !binary);
        QCOMPARE(cipher::isBinaryOpenPgp(encrypted.output), binary);
        const test_support::ProcessRun opened = GpgRunner::decrypt(encrypted.output, password);
        QCOMPARE(opened.status, 0);
        QVERIFY(opened.output == input);

        // No option names the format here: decrypt has to recognise either form from the bytes on
        // standard input.
        const Run decrypted = runProgram(
            {QStringLiteral("decrypt"), QStringLiteral("--key-file"), keyFile_}, encrypted.output);
        QCOMPARE(decrypted.status, 0);
        QVERIFY(decrypted.output == input);
    }

    void ourDecryptOpensGpgMessages_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("armoured") << QStringList{QStringLiteral("--armor")};
        QTest::newRow("binary") << QStringList();
        QTest::newRow("binary, uncompressed, AES-256")
            << QStringList{QStringLiteral("--compress-algo"), QStringLiteral("none"),
                           QStringLiteral("--cipher-algo"), QStringLiteral("AES256")};
    }
    void ourDecryptOpensGpgMessages() {
        QFETCH(QStringList, options);
        // Random bytes hardly compress, so the message stays about this long whichever compression
        // the row's options leave on.
        const QByteArray literal = randomBytes(100000);
        const Run run =
            runProgram({QStringLiteral("decrypt"), QStringLiteral("--key-file"), keyFile_},
                       gpgMessage(literal, options));
        QCOMPARE(run.status, 0);
        QVERIFY(run.output == literal);
        QCOMPARE(run.errors, QString());
    }

    // A key file's bytes less one final LF, as gpg --passphrase-file reads a
    // one-line file (a CR stays); the stored key as its text in UTF-8.
    void thePasswordIsTheKeysBytesAsGpgReadsThem_data() {
        QTest::addColumn<QByteArray>("keyFile");
        QTest::addColumn<QString>("storedKey");
        QTest::addColumn<QByteArray>("gpgPassphrase");
        QTest::newRow("file ending in LF")
            << QByteArray("ключ\n") << QString() << QByteArray("ключ");
        // Only the LF goes: a 10-byte file gives a 9-byte password that still ends in CR.
        QTest::newRow("file ending in CR LF")
            << QByteArray("ключ\r\n") << QString() << QByteArray("ключ\r");
        QTest::newRow("file without a line end")
            << QByteArray("ключ") << QString() << QByteArray("ключ");
        // These four bytes are not valid UTF-8, so a key file decoded as text on its way to the
        // password would not come through unchanged.
        QTest::newRow("file in windows-1251")
            << QByteArray("\xea\xeb\xfe\xf7\n") << QString() << QByteArray("\xea\xeb\xfe\xf7");
        // A stored key that isn't empty selects the other branch of the test, where the empty
        // keyFile value is never written.
        QTest::newRow("the stored key") << QByteArray() << QStringLiteral("Ключ окна Q9")
                                        << QStringLiteral("Ключ окна Q9").toUtf8();
    }
    void thePasswordIsTheKeysBytesAsGpgReadsThem() {
        QFETCH(QByteArray, keyFile);
        QFETCH(QString, storedKey);
        QFETCH(QByteArray, gpgPassphrase);
        QStringList arguments = {QStringLiteral("encrypt"), QStringLiteral("--openpgp")};
        // With a stored key the arguments name no key file, so the program has to find the key in
        // its settings, both here and in the decrypt calls below.
        if (storedKey.isEmpty()) {
            cli_runs::writeKeyFile(keyFile_, keyFile);
            arguments << QStringLiteral("--key-file") << keyFile_;
        } else {
            storeWindowKey(storedKey);
        }
        const Run encrypted = runProgram(arguments, "text");
        QCOMPARE(encrypted.status, 0);
        QCOMPARE(GpgRunner::decrypt(encrypted.output, gpgPassphrase).output, QByteArray("text"));
        // The same arguments serve for decrypting, but --openpgp has to go, since decrypt refuses
        // it with status 2.
        arguments[0] = QStringLiteral("decrypt");
        arguments.removeOne(QStringLiteral("--openpgp"));
        // This message is under the shared password, not the row's, and must be refused. It shows
        // that the success below comes from the row's key.
        QCOMPARE(runProgram(arguments, gpgMessage("от gpg", {})).status, 1);
        const test_support::ProcessRun fromGpg =
            GpgRunner::encryptSymmetric("от gpg", gpgPassphrase);
        QCOMPARE(runProgram(arguments, fromGpg.output).output, QByteArray("от gpg"));
    }

    void refusalsWriteNothing_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("told");
        const QByteArray literal = randomBytes(5000);
        const QByteArray armour = gpgMessage(literal, {QStringLiteral("--armor")});
        const QByteArray binary = gpgMessage(literal);
        using cipher::OpenPgpFault;
        QTest::newRow("wrong key") << fixedMessage << QByteArray("не тот")
                                   << cipher::openPgpFaultText(OpenPgpFault::wrongKey);
        QByteArray changed = armour;
        // "\n=" finds the checksum line after the base64 text. Twenty characters back is clear of
        // any = padding, and since lines hold whole groups of four characters, it can't be a line
        // break.
        const qsizetype at = changed.indexOf("\n=") - 20;
        // An A becomes B and anything else becomes A, so the character always changes and stays
        // within the base64 alphabet.
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        QTest::newRow("one armour character changed")
            << changed << password << cipher::openPgpFaultText(OpenPgpFault::damaged);
        QByteArray flipped = binary;
        // The fifth byte from the end lies in the integrity data that closes the message, so the
        // change shows only after the whole text has been decrypted.
        flipped[flipped.size() - 5] = char(flipped[flipped.size() - 5] ^ 0x10);
        QTest::newRow("one bit of the binary flipped")
            << flipped << password << cipher::openPgpFaultText(OpenPgpFault::damaged);
        QTest::newRow("cut") << binary.first(binary.size() - 100) << password
                             << cipher::openPgpFaultText(OpenPgpFault::damaged);
        // With --rfc2440 gpg leaves out the integrity packet. The password is right, so the
        // refusal can come only from the missing protection.
        QTest::newRow("without integrity protection")
            << gpgMessage(literal, {QStringLiteral("--rfc2440")}) << password
            << cipher::openPgpFaultText(OpenPgpFault::unprotected);
        QTest::newRow("to a public key") << GpgRunner::encryptToNewKey(literal).output << password
                                         << cipher::openPgpFaultText(OpenPgpFault::toPublicKey);
    }
    void refusalsWriteNothing() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, key);
        QFETCH(QString, told);
        // Replaces the file from init(), since the wrong-key row needs another key. The keys here
        // have no final LF, which changes nothing in the password.
        cli_runs::writeKeyFile(keyFile_, key);
        const QString input = path("message.gpg");
        writeFile(input, message);
        const Run toStdout =
            runProgram({QStringLiteral("decrypt"), QStringLiteral("--key-file"), keyFile_, input});
        QCOMPARE(toStdout.status, 1);
        // Damage near the end is found late, so this holds only if no decrypted text is passed on
        // before the whole message has been checked.
        QCOMPARE(toStdout.output, QByteArray());
        // Comparing the whole text, not a part of it, also proves that there is exactly one line
        // and that it names the input.
        QCOMPARE(toStdout.errors, QStringLiteral("tainoslov-cli: «%1»: %2\n").arg(input, told));

        const QString existing = path("existing.txt");
        writeFile(existing, "earlier output");
        // --force permits replacing the file, so the refusal has to come from the message itself,
        // and the earlier content must survive it.
        const Run toFile =
            runProgram({QStringLiteral("decrypt"), QStringLiteral("--key-file"), keyFile_,
                        QStringLiteral("--force"), QStringLiteral("--output"), existing, input});
        QCOMPARE(toFile.status, 1);
        QCOMPARE(contentsOf(existing), QByteArray("earlier output"));
        // Without an earlier file, a refusal must not leave an empty or partial one behind.
        const QString absent = path("absent.txt");
        QCOMPARE(runProgram({QStringLiteral("decrypt"), QStringLiteral("--key-file"), keyFile_,
                             QStringLiteral("--output"), absent, input})
                     .status,
                 1);
        QVERIFY(!QFile::exists(absent));
    }

    void requestsRefusedBeforeAnyInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told");
        // Status 2 marks a request that is wrong in itself, while the unusable key in the last row
        // gives 3; refused messages and outputs elsewhere give 1.
        QTest::newRow("the default key")
            << QStringList{QStringLiteral("encrypt"), QStringLiteral("--openpgp")} << 2
            << QStringLiteral("ключ по умолчанию");
        QTest::newRow("--openpgp with decrypt")
            << QStringList{QStringLiteral("decrypt"), QStringLiteral("--openpgp")} << 2
            << QStringLiteral("--openpgp только для encrypt");
        QTest::newRow("--binary without --openpgp")
            << QStringList{QStringLiteral("encrypt"), QStringLiteral("--binary")} << 2
            << QStringLiteral("--binary указывается только вместе с --openpgp");
        QTest::newRow("a key longer than the library gives back")
            << QStringList{QStringLiteral("encrypt"), QStringLiteral("--openpgp"),
                           QStringLiteral("--key-file"), QStringLiteral("LONG")}
            << 3 << cipher::openPgpFaultText(cipher::OpenPgpFault::unusableKey);
    }
    void requestsRefusedBeforeAnyInput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, told);
        // Written for every row, but only the one with the LONG placeholder names the file; 300
        // bytes is more than OpenPGP mode accepts.
        cli_runs::writeKeyFile(keyFile_, QByteArray(300, 'k'));
        arguments.replaceInStrings(QStringLiteral("LONG"), keyFile_);
        const Run run = runProgram(arguments, "text");
        QCOMPARE(run.status, status);
        QCOMPARE(run.output, QByteArray());
        QVERIFY2(run.errors.startsWith(QStringLiteral("tainoslov-cli: ")), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(told), qPrintable(run.errors));
    }

    // A message goes out through the same output rules as a key-walk text, and
    // an input too large to take whole is refused before anything is written.
    void theOutputRulesHoldForMessages_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<qint64>("inputSize");
        QTest::addColumn<QString>("told");
        const QStringList encrypt{QStringLiteral("encrypt"), QStringLiteral("--openpgp"),
                                  QStringLiteral("--key-file"), QStringLiteral("KEY")};
        QTest::newRow("an existing output without --force")
            << encrypt << qint64(4) << QStringLiteral("--force");
        // One byte above the limit, the smallest size that must be refused.
        QTest::newRow("an input above the limit, encrypt")
            << encrypt << cli::openPgpInputLimit + 1 << QStringLiteral("256 МиБ");
    }
    void theOutputRulesHoldForMessages() {
        QFETCH(QStringList, arguments);
        QFETCH(qint64, inputSize);
        QFETCH(QString, told);
        const QString input = path("input.bin");
        QFile sparse(input);
        // resize() sets the length without writing data, so a file above the limit costs little
        // time and, where the file system supports sparse files, little disk space.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(inputSize));
        sparse.close();
        const QString output = path("out.asc");
        // Only the small input gets an existing output. With the large one it could bring the
        // refusal about --force and hide the one about size.
        if (inputSize <= cli::openPgpInputLimit)
            writeFile(output, "earlier");
        arguments.replaceInStrings(QStringLiteral("KEY"), keyFile_);
        const Run run = runProgram(arguments << QStringLiteral("-o") << output << input);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(told), qPrintable(run.errors));
        // The earlier output must be unchanged for the small input; for the large one no file may
        // appear, which contentsOf reports as "<missing>".
        QCOMPARE(contentsOf(output),
                 inputSize <= cli::openPgpInputLimit ? QByteArray("earlier") : "<missing>");
    }

    // OpenPGP's limits on a password are no limits on the key-walk cipher's key.
    void aKeyTooLongForOpenPgpServesTheKeyWalkCipher() {
        // The same 300-byte key that --openpgp refuses with status 3.
        cli_runs::writeKeyFile(keyFile_, QByteArray(300, 'k'));
        const Run encrypted =
            runProgram({QStringLiteral("encrypt"), QStringLiteral("--key-file"), keyFile_}, "text");
        QCOMPARE(encrypted.status, 0);
        // decrypt learns the format only from its input, so it can't refuse the long key before it
        // knows that the input is a message.
        const Run decrypted = runProgram(
            {QStringLiteral("decrypt"), QStringLiteral("--key-file"), keyFile_}, encrypted.output);
        QCOMPARE(decrypted.status, 0);
        QCOMPARE(decrypted.output, QByteArray("text"));
    }

    // decrypt takes each input by its content: messages by OpenPGP, the rest by
    // the key-walk cipher as before.
    void aBatchMixesMessagesAndKeyWalkTexts() {
        const QString message = path("letter.asc");
        writeFile(message, gpgMessage("письмо", {QStringLiteral("--armor")}));
        const QString keyWalk = path("old.txt");
        const Run walked = runProgram(
            {QStringLiteral("encrypt"), QStringLiteral("--key-file"), keyFile_}, "old text");
        QCOMPARE(walked.status, 0);
        writeFile(keyWalk, walked.output);
        // One key file serves both inputs, and each must be recognised separately: taking the
        // first one's format for the whole batch would fail on the second.
        const Run run =
            runProgram({QStringLiteral("decrypt"), QStringLiteral("--key-file"), keyFile_,
                        QStringLiteral("--output-dir"), path("out"), message, keyWalk});
        QCOMPARE(run.status, 0);
        // Each result keeps its input's file name inside the output folder, which the test doesn't
        // create beforehand.
        QCOMPARE(contentsOf(path("out/letter.asc")), QByteArray("письмо"));
        QCOMPARE(contentsOf(path("out/old.txt")), QByteArray("old text"));
    }
};

TAINOSLOV_CORE_TEST_MAIN(CliOpenPgpTest)
#include "test_cli_openpgp.moc"
