// The cipher command in the strong mode, through real clicks: OpenPGP messages
// that gpg opens, gpg's messages opened in the upper pane, every refusal with
// its message and nothing lost, and the window live during the key's derivation.
#include "cipher/openpgp_message.h"
#include "forms/message_boxes.h"
#include "gpg_runner.h"
#include "key_dialog/current_key.h"
#include "key_dialog/openpgp_choice.h"
#include "main_window/window_texts.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"
#include "text_files/text_files.h"

#include <QTemporaryDir>
#include <optional>

using main_window::Command;
using main_window::decryptTip;
using main_window::encryptTip;
using test_support::GpgRunner;
using test_support::OpenMainWindow;

namespace {

// Cyrillic, so that this program and gpg have to agree on the key's bytes, which are its UTF-8
// form. Some tests below fetch a column named key, which hides this constant inside them.
const QString key = QStringLiteral("Ключ из семи слов для писем");

// Made once by gpg with the key: a fresh salt each run would give a wrong key a
// 1 in 65536 chance of passing the quick check and being told as damage.
const QByteArray fixedMessage = "-----BEGIN PGP MESSAGE-----\n"
                                "\n"
                                "jA0ECQMC1CGZyiAMDGT/0l8BJAbcEazSEcFhGAcv+TNOLtmH+IameHCpEw8uAiYx\n"
                                "AfJO9SayG8ShtvrtRTPIdlCetbuMt3emwd5yWkaJcjKO6zkM0GDqV2sXcxIBtTST\n"
                                "wk32fCR9rPNqEKGgwPFD0A==\n"
                                "=UwwQ\n"
                                "-----END PGP MESSAGE-----\n";

// Encrypts bytes with the shared key and returns gpg's armour, in LF lines. The data functions
// call it while building their rows, where no test could go on without the message, so a failing
// gpg stops the whole program with its error text.
QByteArray gpgArmour(const QByteArray& literal, const QStringList& options = {}) {
    const test_support::ProcessRun run = GpgRunner::encryptSymmetric(
        literal, key.toUtf8(), QStringList{QStringLiteral("--armor")} + options);
    if (run.status != 0)
        qFatal("gpg: %s", run.errors.constData());
    return run.output;
}

// The message in the encrypted pane, decrypted with the button.
void decryptInTheWindow(const OpenMainWindow& window, const QString& message) {
    // The focus decides the direction: with the encrypted pane focused, the button decrypts. The
    // click into the pane therefore has to come before the click on the button.
    window->Text2->setText(message);
    window.clickInto(window->Text2);
    window.click(Command::encryptOrDecrypt);
}

// After the window's start-up, whose key dialog puts the stored key and choice in force.
void putInForce(const QString& key, bool openPgp = true) {
    key_dialog::CurrentKey = key;
    key_dialog::OpenPgpInForce = openPgp;
}

// Two bytes each in UTF-8.
QString cyrillic(qsizetype length) {
    return QString(length, u'ж');
}

} // namespace

class OpenPgpCommandsTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    // A skip here skips every test of the class along with its data function, so gpgArmour is not
    // reached on a machine without gpg.
    void initTestCase() {
        if (!GpgRunner::available())
            QSKIP("gpg is not installed; ./test.sh installs it");
    }
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    void gpgOpensTheEncryptedPaneAndTheButtonBringsTheTextBack() {
        OpenMainWindow window;
        putInForce(key);
        // CR LF lines and characters outside the basic plane, which are surrogate pairs in a
        // QString and four bytes each in UTF-8: both have to come through unchanged in either
        // direction.
        const QString text = QStringLiteral("Первая строка.\r\nВторая: ключ 🔑, замок 🔒.\r\n");
        window->Text2->setText(QStringLiteral("прежний текст"));
        window->Text1->setText(text);
        window.click(Command::encryptOrDecrypt);
        const QString message = window->Text2->text();
        QVERIFY2(message.startsWith(QStringLiteral("-----BEGIN PGP MESSAGE-----\r\n")),
                 qPrintable(message));
        // Equal counts mean that no LF stands without its CR.
        QCOMPARE(message.count(u'\n'), message.count(QStringLiteral("\r\n")));
        QVERIFY(window->Text2->hasFocus());
        QCOMPARE(window->commandButton(Command::encryptOrDecrypt)->toolTip(),
                 decryptTip.toString());
        // The armour is plain ASCII, so Latin-1 loses nothing. gpg's output is compared byte for
        // byte, CR LFs included.
        const test_support::ProcessRun opened =
            GpgRunner::decrypt(message.toLatin1(), key.toUtf8());
        QCOMPARE(opened.status, 0);
        QCOMPARE(opened.output, text.toUtf8());

        // Emptied first, so that the text compared below can only have come out of the message.
        // The encryption moved the focus to the encrypted pane and setText leaves it there, so the
        // same button now decrypts without a click into a pane.
        window->Text1->setText(QString());
        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text1->text(), text);
        QVERIFY(window->Text1->hasFocus());
        QVERIFY(forms::MessageBoxes::recordedForTests().isEmpty());
    }

    void aFreshSaltEachRun() {
        OpenMainWindow window;
        putInForce(key);
        window->Text1->setText(QStringLiteral("один и тот же текст"));
        window.click(Command::encryptOrDecrypt);
        const QString first = window->Text2->text();
        // The first run left the focus in the encrypted pane; without this click the second one
        // would decrypt the message instead of encrypting the text again.
        window.clickInto(window->Text1);
        window.click(Command::encryptOrDecrypt);
        QVERIFY(cipher::isArmouredOpenPgp(first));
        QVERIFY(window->Text2->text() != first);
    }

    // The armour is ASCII, so the window's files keep it as it is.
    void aSavedMessageOpensAgain() {
        OpenMainWindow window;
        putInForce(key);
        window->Text1->setText(QStringLiteral("письмо"));
        window.click(Command::encryptOrDecrypt);
        const QString message = window->Text2->text();
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("письмо.txt"));
        // Written and read back through the file functions themselves, with the pane emptied in
        // between, so an equal text afterwards comes from the file. The source pane is emptied as
        // well before the decryption, for the same reason.
        QVERIFY(text_files::WriteTextFile(*window, *window->Text2, path));
        window->Text2->setText(QString());
        QVERIFY(text_files::ReadTextFile(*window, *window->Text2, 2, path));
        QCOMPARE(window->Text2->text(), message);
        window->Text1->setText(QString());
        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text1->text(), QStringLiteral("письмо"));
    }

    // Read as UTF-8 when it is, else as the code page; lone LFs become CR LF.
    void gpgMessagesOpenWhateverTheBoxSays_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-8 in LF lines")
            << gpgArmour(QStringLiteral("Строка\nещё 🙂\n").toUtf8())
            << QStringLiteral("Строка\r\nещё 🙂\r\n");
        // 0xCF opens a two-byte sequence in UTF-8 and 0xF0 cannot continue it, so these bytes are
        // not UTF-8 and are read by the code page.
        QTest::newRow("windows-1251")
            << gpgArmour(QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\n")) << QStringLiteral("Привет\r\n");
        // The white space around the armour is passed over, and a CR LF inside the text does not
        // become CR CR LF.
        QTest::newRow("CR LF kept, in surrounding white space")
            << "\r\n  " + gpgArmour("a\r\nb") + "\r\n\r\n"
            << QStringLiteral("a\r\nb");
        // In text mode gpg itself stores the lines with CR LF, and they must not be given a second
        // CR.
        QTest::newRow("text mode")
            << gpgArmour("a\nb\n", {QStringLiteral("--textmode")}) << QStringLiteral("a\r\nb\r\n");
    }
    void gpgMessagesOpenWhateverTheBoxSays() {
        QFETCH(QByteArray, message);
        QFETCH(QString, expected);
        OpenMainWindow window;
        // The strong mode is off here: an armoured message is recognised by its text and opened as
        // OpenPGP all the same.
        putInForce(key, false);
        decryptInTheWindow(window, QString::fromLatin1(message));
        QCOMPARE(window->Text1->text(), expected);
        QVERIFY(forms::MessageBoxes::recordedForTests().isEmpty());
    }

    void refusalsLoseNothing_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("told");
        const QByteArray armour = gpgArmour(QStringLiteral("Тайна, которой не видно.").toUtf8());
        QTest::newRow("wrong key")
            << QString::fromLatin1(fixedMessage) << QStringLiteral("другой ключ")
            << cipher::openPgpFaultText(cipher::OpenPgpFault::wrongKey);
        // Swaps one base64 character a little ahead of the checksum line, which is the one
        // starting with "=". A becomes B and anything else becomes A, so the character always
        // differs and is still valid base64: the damage is in the data, not in the alphabet.
        QByteArray changed = armour;
        changed[changed.indexOf("\n=") - 8] =
            changed[changed.indexOf("\n=") - 8] == 'A' ? 'B' : 'A';
        QTest::newRow("one character changed")
            << QString::fromLatin1(changed) << key
            << cipher::openPgpFaultText(cipher::OpenPgpFault::damaged);
        // The last 40 characters are the end line with its LF (26), the checksum line (6) and the
        // last 8 of the data line, its LF among them. The message thus loses its closing lines and
        // a little of its contents.
        QTest::newRow("cut") << QString::fromLatin1(armour.first(armour.size() - 40)) << key
                             << cipher::openPgpFaultText(cipher::OpenPgpFault::damaged);
        QTest::newRow("without integrity protection")
            << QString::fromLatin1(gpgArmour("unprotected", {QStringLiteral("--rfc2440")})) << key
            << cipher::openPgpFaultText(cipher::OpenPgpFault::unprotected);
        // No key typed in the dialog could open this one, so it has a message of its own instead
        // of being told as a wrong key.
        QTest::newRow("to a public key")
            << QString::fromLatin1(
                   GpgRunner::encryptToNewKey("to a key", {QStringLiteral("--armor")}).output)
            << key << cipher::openPgpFaultText(cipher::OpenPgpFault::toPublicKey);
        // One character over the limit of 65500. The letters are ASCII, so the bytes encrypted and
        // the characters counted are the same number.
        QTest::newRow("decrypted text longer than the upper pane")
            << QString::fromLatin1(gpgArmour(QByteArray(65501, 'x'))) << key
            << QStringLiteral("Расшифрованный текст длиной 65501 знаков не поместится в верхнее "
                              "поле: оно вмещает 65500. Текст не вставлен.");
    }
    void refusalsLoseNothing() {
        QFETCH(QString, message);
        QFETCH(QString, key);
        QFETCH(QString, told);
        OpenMainWindow window;
        putInForce(key);
        window->Text1->setText(QStringLiteral("текст, который был"));
        decryptInTheWindow(window, message);
        // Exactly one box, with exactly this text. The checks that follow show that the refusal
        // also ended the run properly: both panes as they were, the focus still on the message,
        // the running state over and the pointer back to normal.
        QCOMPARE(forms::MessageBoxes::recordedForTests(), QStringList{told});
        QCOMPARE(window->Text1->text(), QStringLiteral("текст, который был"));
        QCOMPARE(window->Text2->text(), message);
        QVERIFY(window->Text2->hasFocus());
        QVERIFY(!window->running());
        QCOMPARE(window->mousePointer(), forms::pointerDefault);
    }

    void encryptionsRefusedWithTheirReason_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told");
        QTest::newRow("the default key")
            << key_dialog::DefaultKey() << QStringLiteral("текст")
            << QStringLiteral("Ключ по умолчанию записан в самой программе, и прочесть его может "
                              "каждый: сообщение OpenPGP с ним ничего бы не защитило.\nЗадайте "
                              "свой ключ кнопкой «Ключ» и зашифруйте снова.");
        // 25000 letters are 50000 bytes, and base64 turns every 3 bytes into 4 characters: more
        // than 66600 before any line end, over the pane's 65500. Only the start of the answer is
        // given, because the length it goes on to name is not fixed here.
        QTest::newRow("a message longer than the lower pane")
            << key << cyrillic(25000) << QStringLiteral("Сообщение OpenPGP вышло бы длиной");
    }
    void encryptionsRefusedWithTheirReason() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, told);
        OpenMainWindow window;
        putInForce(key);
        window->Text2->setText(QStringLiteral("прежний текст"));
        window->Text1->setText(text);
        window.click(Command::encryptOrDecrypt);
        const QStringList shown = forms::MessageBoxes::recordedForTests();
        // The count is checked first, so that shown[0] exists when it is read.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(told), qPrintable(shown[0]));
        QCOMPARE(window->Text2->text(), QStringLiteral("прежний текст"));
        QCOMPARE(window->Text1->text(), text);
        QVERIFY(window->Text1->hasFocus());
        // The focus stayed in the source pane, so the button still offers to encrypt; after a
        // successful run it would offer to decrypt.
        QCOMPARE(window->commandButton(Command::encryptOrDecrypt)->toolTip(),
                 encryptTip.toString());
    }

    // The upper side of the limit tried above. 23500 letters are 47000 bytes and about 62700
    // characters of base64, which leaves some 2800 for the packets' overhead, the line ends and
    // the armour's own lines.
    void aboutTwentyThreeThousandCyrillicCharactersFit() {
        OpenMainWindow window;
        putInForce(key);
        window->Text1->setText(cyrillic(23500));
        window.click(Command::encryptOrDecrypt);
        QVERIFY(forms::MessageBoxes::recordedForTests().isEmpty());
        QVERIFY(cipher::isArmouredOpenPgp(window->Text2->text()));
        QVERIFY(window->Text2->text().size() <= 65500);
    }

    // As with the key-walk cipher, while the key is derived on its own thread.
    void interruptionsDuringARun_data() { test_support::addRunInterruptions(); }
    // The rows and the checks are shared through the fixture, so both ciphers are held to the same
    // behaviour. The text is only five letters long: the time in which the run can be interrupted
    // is that of the key's derivation. No row may end the program.
    void interruptionsDuringARun() {
        QFETCH(std::optional<Command>, button);
        OpenMainWindow window;
        putInForce(key);
        window->Text2->setText(QStringLiteral("прежний текст"));
        window->Text1->setText(QStringLiteral("текст"));
        test_support::checkInterruptedEncryption(window, button);
        QCOMPARE(hooks_->programEnds(), 0);
    }

    // Unticked, the key-walk cipher runs as ever, and a text that is no message
    // is deciphered by it too.
    void withoutTheBoxTheKeyWalkCipherRuns() {
        OpenMainWindow window;
        putInForce(key, false);
        // An armour header standing in the source pane is ordinary text to encipher: it must
        // neither switch the cipher nor be taken for a message to open.
        window->Text1->setText(QStringLiteral("-----BEGIN PGP MESSAGE-----"));
        window.click(Command::encryptOrDecrypt);
        QVERIFY(!cipher::isArmouredOpenPgp(window->Text2->text()));
        window.click(Command::encryptOrDecrypt);
        QCOMPARE(window->Text1->text(), QStringLiteral("-----BEGIN PGP MESSAGE-----"));
    }
};

TAINOSLOV_TEST_MAIN(OpenPgpCommandsTest)
#include "test_openpgp_commands.moc"
