// The key dialog driven with real clicks and keys, and the key's way into and
// out of the settings hive: plain, protected, damaged and foreign values.
// It stays one program: nearly every case shows the dialog and then reads what
// reached the hive, over one init and cleanup that start each case on a machine
// where the program never ran and check that no key leaked into a message.
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "key_dialog/current_key.h"
#include "key_dialog/form2.h"
#include "key_dialog/openpgp_choice.h"
#include "lock_holders.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/executable_name.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

using forms::Forms;
using key_dialog::CurrentKey;
using key_dialog::DefaultKey;
using key_dialog::Form2;
using platform::HiveKey;
using platform::HiveStatus;
using platform::RegistryHive;

using Arrangement = std::function<void()>;
using DialogAction = std::function<void(Form2&)>;
// Table columns hold values by meta type, so these function types are declared to Qt. A row can
// then carry what to do as well as what to expect. A cell must have exactly the column's type,
// which is why lambdas are wrapped in Arrangement or DialogAction.
Q_DECLARE_METATYPE(Arrangement)
Q_DECLARE_METATYPE(DialogAction)

namespace {

// The test keys are unusual strings, so finding one in a message or a file points to a leak and
// not to a chance match.
const QString oldKey = QStringLiteral("old-secret-Q7");
const QString typedKey = QStringLiteral("typed-secret-Z3");
const QString cyrillicKey = QStringLiteral("Ключ к тайне");
const QString keyNotStored = QStringLiteral("Ключ не удалось сохранить: ");
const QString choiceNotStored = QStringLiteral("Выбор «OpenPGP» не удалось сохранить: ");

// Longer than a 16-bit count of characters can hold, and not periodic, so
// that a cut or a shifted piece shows.
const QString& longKey() {
    // The text runs 0ю1ю2ю and so on. 40000 is above 32767, the largest signed 16-bit number. The
    // loop may overshoot by a few characters, and truncate makes the length exact. It is built
    // once and shared by all callers.
    static const QString key = [] {
        QString text;
        for (int i = 0; text.size() < 40000; ++i)
            text += QString::number(i) + u'ю';
        text.truncate(40000);
        return text;
    }();
    return key;
}

// Keys are stored as bytes of the active code page, so expected and arranged values must go
// through the same encoding.
QByteArray ansi(const QString& text) {
    return platform::CodePage::active().encode(text);
}

// The path contains the name of the running executable, so it has to be computed and cannot be
// written as a constant here.
QString keyPath() {
    return QStringLiteral("Software\\") + platform::executableName() + QStringLiteral("\\Key");
}

const QByteArray& valueName() {
    static const QByteArray name = QByteArrayLiteral("Key");
    return name;
}

// Equality covers type and bytes, so a comparison with an earlier value also notices the same
// bytes stored under another type.
struct RawValue {
    std::uint32_t type = 0;
    QByteArray bytes;
    bool operator==(const RawValue&) const = default;
};

// Asks twice: first with no buffer to learn the size, then with a buffer of that size. The results
// of opening the key are not looked at, because the query's status decides. A missing value gives
// nullopt, and two nullopts compare equal, so "unchanged" also covers "still absent".
std::optional<RawValue> storedValue(const QByteArray& name = valueName()) {
    HiveKey key = 0;
    RawValue value;
    std::uint32_t size = 0;
    RegistryHive::openKey(settings::HKEY_CURRENT_USER, ansi(keyPath()), &key);
    HiveStatus status = RegistryHive::queryValue(key, name, &value.type, nullptr, &size);
    value.bytes.resize(size);
    if (status == HiveStatus::success)
        status = RegistryHive::queryValue(key, name, nullptr, value.bytes.data(), &size);
    RegistryHive::closeKey(key);
    if (status != HiveStatus::success)
        return std::nullopt;
    return value;
}

// Writes the value as any program might have left it, past the settings store.
void storeValue(std::uint32_t type, const QByteArray& bytes) {
    HiveKey key = 0;
    // Creates the key rather than opening it, so a test can store a value before any dialog was
    // loaded.
    RegistryHive::createKey(settings::HKEY_CURRENT_USER, ansi(keyPath()), &key);
    RegistryHive::setValue(key, valueName(), type, bytes.constData(),
                           static_cast<std::uint32_t>(bytes.size()));
    RegistryHive::closeKey(key);
}

// What a protected block of the key is bound to.
QByteArray keyContext() {
    // The path followed by the value's name, case-folded and in UTF-8. It has to equal the context
    // the program itself uses: a block sealed with one context does not open with another.
    return (keyPath() + QStringLiteral("\\Key")).toCaseFolded().toUtf8();
}

void storeProtected(const QString& key) {
    storeValue(settings::REG_BINARY, platform::protect(ansi(key), keyContext()));
}

// The protected value's text; nullopt when there is no protected value that opens.
std::optional<QString> storedProtectedKey() {
    // Three different failures end in nullopt: no value, a value that is not binary, and a block
    // that does not open. Comparing the result with an expected key therefore checks storage, type
    // and protection at once.
    const std::optional<RawValue> value = storedValue();
    if (!value || value->type != settings::REG_BINARY)
        return std::nullopt;
    const platform::Result<platform::OpenedBlock> opened =
        platform::unprotect(value->bytes, keyContext());
    if (!opened)
        return std::nullopt;
    return platform::CodePage::active().decode(opened->bytes);
}

// The variable is read at each call because init points it to a new temporary folder for every
// test.
QString masterKeyFile() {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/tainoslov/master.key");
}

void replaceMasterKeyFile(const QByteArray& contents) {
    // A failed check here leaves only this helper, not the test that called it, though the test is
    // still marked as failed. The file is flushed and closed when the object goes out of scope.
    QFile file(masterKeyFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), contents.size());
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// True when some file in the settings or data folders holds the bytes.
bool anyStoredFileHolds(const QByteArray& bytes) {
    // Hidden files and subfolders are searched too. A file that cannot be opened counts as not
    // holding the bytes.
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        QDirIterator files(qEnvironmentVariable(folder), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
                return true;
        }
    }
    return false;
}

QStringList& recordedMessages() {
    static QStringList messages;
    return messages;
}

QtMessageHandler previousMessageHandler = nullptr;

// Keeps a copy for the check in cleanup and then passes the message on, so the earlier handler
// still prints or counts it.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    recordedMessages() << message;
    previousMessageHandler(type, context, message);
}

// Shows the dialog modally, as the key command does, and answers it from
// inside its modal loop. A dialog the answer leaves open is hidden, so that a
// failing test cannot hang.
void showAndAnswer(Form2& dialog, const DialogAction& answer) {
    // The zero timer can fire only once an event loop runs, which is inside showModal. The flag
    // proves that this happened: without it, a showModal that returned at once would look like a
    // pass. A failed check inside the answer leaves only the answer, so the dialog may still be
    // open and has to be hidden here to end the modal loop.
    bool answered = false;
    bool leftOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        answered = true;
        answer(dialog);
        if (dialog.isVisible()) {
            leftOpen = true;
            dialog.hide();
        }
    });
    dialog.showModal();
    QVERIFY(answered);
    QVERIFY2(!leftOpen, "the dialog was still shown after the answer");
}

void clearField(Form2& dialog) {
    // Selecting and deleting with keys sends the change through the field's own key handling, as a
    // user's edit would go, instead of setting the text directly.
    QTest::keyClick(dialog.Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dialog.Text1, Qt::Key_Delete);
}

// Types any characters, not only Latin-1 ones, a key stroke each.
void typeText(QWidget* control, const QString& text) {
    for (const QChar character : text) {
        // The upper-case code matches Qt's key codes for Latin letters, and the separate string
        // carries the character as typed. The loop goes by UTF-16 unit, so an emoji would arrive
        // as two strokes; tests that need one use insert instead.
        QTest::sendKeyEvent(QTest::Click, control, Qt::Key(character.toUpper().unicode()),
                            QString(character), Qt::NoModifier);
    }
}

// An empty key is allowed and leaves the field empty.
void typeKey(Form2& dialog, const QString& key) {
    clearField(dialog);
    typeText(dialog.Text1, key);
}

// Index 0 of the button array is OK and index 1 is Отмена.
void clickOk(Form2& dialog) {
    QTest::mouseClick(dialog.Command1[0], Qt::LeftButton);
}
void clickCancel(Form2& dialog) {
    QTest::mouseClick(dialog.Command1[1], Qt::LeftButton);
}

// Between the field and the buttons.
QPoint background() {
    // In pixels, the field ends at (120 + 315) / 15 = 29 and the buttons start at 600 / 15 = 40,
    // so y = 34 hits neither.
    return QPoint(80, 34);
}

} // namespace

// A typical case arranges the hive, loads a Form2, answers it through showAndAnswer, and then
// compares the globals CurrentKey and OpenPgpInForce with the raw stored values. Unloading stands
// for the end of the program. Loading a second Form2 stands for the next run, because a load sets
// the globals again from the hive.
class KeyDialogTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    // The handler stays in place for the whole run, while the list it fills is emptied before each
    // test.
    void initTestCase() { previousMessageHandler = qInstallMessageHandler(&recordMessage); }

    void cleanupTestCase() { qInstallMessageHandler(previousMessageHandler); }

    // Each test starts as on a machine where the program never ran.
    void init() {
        // The folder must exist before the variables can point into it, and the variables are set
        // before the hooks are created. emplace also drops whatever an earlier test left behind.
        folders_.emplace();
        qputenv("XDG_CONFIG_HOME", QDir(folders_->path()).filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", QDir(folders_->path()).filePath("data").toUtf8());
        hooks_.emplace();
        // Both globals start with values that loading from an empty hive does not give: a made-up
        // key and a ticked choice. A test that then finds the default key and false knows that the
        // load really assigned them.
        CurrentKey = QStringLiteral("set by no load");
        key_dialog::OpenPgpInForce = true;
        recordedMessages().clear();
    }

    void cleanup() {
        for (const QString& message : recordedMessages()) {
            // For the long key its first 20 characters are enough, so a message that quotes just
            // the beginning is caught as well.
            for (const QString& key : {oldKey, typedKey, cyrillicKey, longKey().left(20)})
                QVERIFY2(!message.contains(key), "a key appeared in a message");
        }
        hooks_.reset();
        folders_.reset();
    }

    void theWindowShowsNoKeyAndTabsInOrder() {
        Form2 dialog;
        Forms::Load(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ключ"));
        QCOMPARE(dialog.clientWidthTwips(), 2505.0f);
        QCOMPARE(dialog.clientHeightTwips(), 1455.0f);
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const Qt::WindowFlags flags = dialog.windowFlags();
        for (const Qt::WindowType hint :
             {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint}) {
            QVERIFY(!flags.testFlag(hint));
        }
        QCOMPARE(dialog.Command1[0]->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.Command1[1]->text(), QStringLiteral("Отмена"));
        showAndAnswer(dialog, [](Form2& shown) {
            // The display text must have the key's length without containing the key: one masking
            // character stands for each real one.
            QVERIFY(!shown.Text1->displayText().contains(DefaultKey()));
            QCOMPARE(shown.Text1->displayText().size(), DefaultKey().size());
            // Sets a known starting point. Four Tabs then go through OK, Отмена and the box, and
            // back to the field.
            shown.Text1->setFocus();
            QTest::keyClick(shown.Text1, Qt::Key_Tab);
            QCOMPARE(shown.focusWidget(), shown.Command1[0]);
            QTest::keyClick(shown.Command1[0], Qt::Key_Tab);
            QCOMPARE(shown.focusWidget(), shown.Command1[1]);
            QTest::keyClick(shown.Command1[1], Qt::Key_Tab);
            QCOMPARE(shown.focusWidget(), shown.Check1);
            QTest::keyClick(shown.Check1, Qt::Key_Tab);
            QCOMPARE(shown.focusWidget(), shown.Text1);
            clickCancel(shown);
        });
    }

    // A row of its own below the buttons; the other controls keep their places.
    void theOpenPgpBoxSitsBelowTheButtons() {
        Form2 dialog;
        Forms::Load(dialog);
        QCOMPARE(dialog.Check1->text(), QStringLiteral("OpenPGP"));
        const QString meaning = QStringLiteral("Стойкое шифрование: сообщение OpenPGP");
        QCOMPARE(dialog.Check1->toolTip(), meaning);
        QCOMPARE(dialog.Check1->accessibleDescription(), meaning);
        QCOMPARE(dialog.width(), 167);
        // Collects left, top, width and height in twips, so a single comparison covers a control's
        // whole place.
        const auto placeOf = [](const forms::TwipsControl& control) {
            return QList<float>{control.leftTwips(), control.topTwips(), control.widthTwips(),
                                control.heightTwips()};
        };
        QCOMPARE(placeOf(*dialog.Text1), (QList<float>{135, 120, 2235, 315}));
        QCOMPARE(placeOf(*dialog.Command1[0]), (QList<float>{285, 600, 915, 315}));
        QCOMPARE(placeOf(*dialog.Command1[1]), (QList<float>{1305, 600, 915, 315}));
        QCOMPARE(placeOf(*dialog.Check1), (QList<float>{285, 1020, 1935, 255}));
        // The box starts at 1020 / 15 = 68 pixels and is 17 high, so its last row is 84. The
        // client area is 1455 / 15 = 97 pixels high.
        QVERIFY(dialog.Check1->geometry().bottom() < dialog.height());
        QVERIFY(!dialog.Check1->isChecked());
        // init set this to true, so false here comes from the load and not from a leftover.
        QVERIFY(!key_dialog::OpenPgpInForce);
    }

    void theOpenPgpChoiceGoesWithTheKey_data() {
        QTest::addColumn<DialogAction>("answer");
        QTest::addColumn<bool>("inForce");
        const auto tickThen = [](const DialogAction& then) {
            // The follow-up action is captured by value, because the rows are run after this data
            // function has returned.
            return DialogAction([then](Form2& shown) {
                shown.Check1->setFocus();
                QTest::keyClick(shown.Check1, Qt::Key_Space);
                QVERIFY(shown.Check1->isChecked());
                then(shown);
            });
        };
        QTest::newRow("Space, then OK") << tickThen(clickOk) << true;
        QTest::newRow("Space, then Enter on the box")
            << tickThen([](Form2& shown) { QTest::keyClick(shown.Check1, Qt::Key_Return); })
            << true;
        QTest::newRow("Space, then Отмена") << tickThen(clickCancel) << false;
        QTest::newRow("Space, then Esc")
            << tickThen([](Form2& shown) { QTest::keyClick(shown.Check1, Qt::Key_Escape); })
            << false;
        // OK is refused for an empty field, and the tick must not take effect on its own. The
        // dialog is then cancelled, so the choice stays off.
        QTest::newRow("Space, then OK with an empty field") << tickThen([](Form2& shown) {
            clearField(shown);
            clickOk(shown);
            QVERIFY(shown.isVisible());
            clickCancel(shown);
        }) << false;
    }

    void theOpenPgpChoiceGoesWithTheKey() {
        QFETCH(DialogAction, answer);
        QFETCH(bool, inForce);
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, answer);
        QCOMPARE(key_dialog::OpenPgpInForce, inForce);
        QCOMPARE(dialog.Check1->isChecked(), inForce);
        // The choice is a value of its own beside the key. If the tick was dropped, the value must
        // be absent altogether, not stored as off.
        const std::optional<RawValue> stored = storedValue("OpenPGP");
        if (inForce) {
            QVERIFY(stored);
            QCOMPARE(stored->type, settings::REG_DWORD);
        } else {
            QVERIFY(!stored);
        }

        // Unloading must not change the outcome either way: a confirmed tick is still there in the
        // next run, and a dropped one does not come back.
        Forms::Unload(dialog);
        Form2 nextRun;
        Forms::Load(nextRun);
        QCOMPARE(key_dialog::OpenPgpInForce, inForce);
        QCOMPARE(nextRun.Check1->isChecked(), inForce);
    }

    void cancelPutsBackTheOpenPgpChoiceInForce() {
        Form2 ticking;
        Forms::Load(ticking);
        showAndAnswer(ticking, [](Form2& shown) {
            shown.Check1->click();
            clickOk(shown);
        });
        Form2 dialog;
        Forms::Load(dialog);
        QVERIFY(dialog.Check1->isChecked());
        // Starts from a stored tick, so cancelling has to tick the box again. A cancel that simply
        // cleared the box would pass the other test but fail here.
        showAndAnswer(dialog, [](Form2& shown) {
            shown.Check1->click();
            QVERIFY(!shown.Check1->isChecked());
            clickCancel(shown);
        });
        QVERIFY(key_dialog::OpenPgpInForce);
        QVERIFY(dialog.Check1->isChecked());
        showAndAnswer(dialog, [](Form2& shown) {
            shown.Check1->click();
            clickOk(shown);
        });
        QVERIFY(!key_dialog::OpenPgpInForce);
        Form2 nextRun;
        Forms::Load(nextRun);
        QVERIFY(!nextRun.Check1->isChecked());
        // Unticking and confirming is stored like any other choice, and the number read back is 0.
        QCOMPARE(settings::GetDwordValue(settings::HKEY_CURRENT_USER, keyPath(),
                                         QStringLiteral("OpenPGP")),
                 0);
    }

    // Nothing is stored until the user confirms a key, not even at the end.
    void theFirstRunCreatesTheKeyAndStoresNothing() {
        Form2 dialog;
        Forms::Load(dialog);
        QCOMPARE(CurrentKey, DefaultKey());
        QCOMPARE(dialog.Text1->text(), DefaultKey());
        // CreateKey tells whether the key was already there. If the load had not made it, this
        // call would create it and return a different result.
        QCOMPARE(settings::CreateKey(settings::HKEY_CURRENT_USER, keyPath()),
                 settings::REG_OPENED_EXISTING_KEY);
        QVERIFY(!storedValue());
        Forms::Unload(dialog);
        QVERIFY(!storedValue());
    }

    void theStoredValueIsReadAtLoad_data() {
        // The last two columns separate two outcomes. "unreadable" means that a protected block
        // did not open and the dialog reports it; "resealed" means that unloading replaces a plain
        // key with its protected form. No row has both.
        QTest::addColumn<Arrangement>("arrange");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("resealed");
        const auto plain = [](const QByteArray& bytes) {
            return Arrangement([bytes] { storeValue(settings::REG_SZ, bytes); });
        };
        // The optional second step runs after the block was stored, to damage it or its master
        // key. An empty function counts as false and is skipped.
        const auto sealed = [](const QString& key, const Arrangement& afterwards = {}) {
            return Arrangement([key, afterwards] {
                storeProtected(key);
                if (afterwards)
                    afterwards();
            });
        };
        QTest::newRow("key without a value")
            << Arrangement([] { settings::CreateKey(settings::HKEY_CURRENT_USER, keyPath()); })
            << DefaultKey() << false << false;
        QTest::newRow("empty plain text") << plain({}) << DefaultKey() << false << false;
        QTest::newRow("plain text") << plain(oldKey.toLatin1()) << oldKey << false << true;
        // The explicit length keeps the NUL in the array. Plain text ends at the first NUL, so
        // this row yields "abc", while the next one starts with a NUL and counts as empty.
        QTest::newRow("plain text ended by a NUL")
            << plain(QByteArray("abc\0", 4)) << QStringLiteral("abc") << false << true;
        QTest::newRow("plain text after a NUL")
            << plain(QByteArray("\0abc", 4)) << DefaultKey() << false << false;
        QTest::newRow("plain Cyrillic, one byte a character")
            << plain("\xCA\xEB\xFE\xF7") << QStringLiteral("Ключ") << false << true;
        QTest::newRow("plain, longer than 32,765 characters")
            << plain(ansi(longKey())) << longKey() << false << true;
        QTest::newRow("protected") << sealed(oldKey) << oldKey << false << false;
        QTest::newRow("protected Cyrillic") << sealed(cyrillicKey) << cyrillicKey << false << false;
        QTest::newRow("protected, longer than 32,765 characters")
            << sealed(longKey()) << longKey() << false << false;
        // A block that opens to an empty text is not an error: the default key is used, nothing is
        // reported, and the block stays as it is.
        QTest::newRow("protected empty text")
            << sealed(QString()) << DefaultKey() << false << false;
        // A value of another type counts as no key, so no problem is reported. Binary is the type
        // a protected key has, so binary data that does not open is reported.
        QTest::newRow("a number") << Arrangement([] {
            storeValue(settings::REG_DWORD, QByteArray(4, '\x07'));
        }) << DefaultKey() << false
                                  << false;
        QTest::newRow("expandable text")
            << Arrangement([] { storeValue(settings::REG_EXPAND_SZ, oldKey.toLatin1()); })
            << DefaultKey() << false << false;
        QTest::newRow("binary that was never protected")
            << Arrangement([] { storeValue(settings::REG_BINARY, oldKey.toLatin1()); })
            << DefaultKey() << true << false;
        QTest::newRow("protected, then damaged") << sealed(oldKey, [] {
            RawValue value = *storedValue();
            // Flips one bit in the middle of the block. Even so small a change must stop the block
            // from opening.
            value.bytes[value.bytes.size() / 2] = char(value.bytes[value.bytes.size() / 2] ^ 1);
            storeValue(value.type, value.bytes);
        }) << DefaultKey() << true << false;
        QTest::newRow("sealed under another master key")
            << sealed(oldKey, [] { replaceMasterKeyFile(randomBytes(32)); }) << DefaultKey() << true
            << false;
        QTest::newRow("master key file gone")
            << sealed(oldKey, [] { QVERIFY(QFile::remove(masterKeyFile())); }) << DefaultKey()
            << true << false;
        // The block is intact and the master key is right, but it was sealed with the context of a
        // different value. Moving a block from one value to another must not yield a key.
        QTest::newRow("sealed for another value") << Arrangement([] {
            storeValue(settings::REG_BINARY,
                       platform::protect(ansi(oldKey), "software\\tainoslov\\position\\key"));
        }) << DefaultKey() << true << false;
        QTest::newRow("master key file empty")
            << sealed(oldKey, [] { replaceMasterKeyFile({}); }) << DefaultKey() << true << false;
    }

    // Loading only reads, and tells the main window when a stored key does not
    // open. The unload afterwards writes nothing that was not confirmed: only a
    // plain key is sealed again, in the protected form.
    void theStoredValueIsReadAtLoad() {
        QFETCH(Arrangement, arrange);
        QFETCH(QString, expected);
        QFETCH(bool, unreadable);
        QFETCH(bool, resealed);
        arrange();
        // Taken after the arrangement and before the load, so the comparison below shows that
        // loading did not write.
        const std::optional<RawValue> before = storedValue();
        Form2 dialog;
        Forms::Load(dialog);
        QCOMPARE(CurrentKey, expected);
        QCOMPARE(dialog.Text1->text(), expected);
        QVERIFY(storedValue() == before);
        QCOMPARE(dialog.storedKeyProblem().has_value(), unreadable);
        Forms::Unload(dialog);
        if (resealed)
            QCOMPARE(storedProtectedKey(), std::optional<QString>(expected));
        else
            QVERIFY(storedValue() == before);
        // No message box appears in any row, not even for an unreadable block, which is reported
        // through storedKeyProblem alone.
        QCOMPARE(forms::MessageBoxes::recordedForTests(), QStringList());
    }

    // Confirming a key in the run that found the stored block unreadable
    // replaces it, and shut-down then stores the field again.
    void aConfirmedKeyReplacesABlockThatDoesNotOpen() {
        storeProtected(oldKey);
        // The stored block was sealed under the earlier master key and can no longer be opened, so
        // the load falls back to the default key.
        replaceMasterKeyFile(randomBytes(32));
        Form2 dialog;
        Forms::Load(dialog);
        QCOMPARE(CurrentKey, DefaultKey());
        showAndAnswer(dialog, [](Form2& shown) {
            typeKey(shown, typedKey);
            clickOk(shown);
        });
        // The problem found at load stays readable after the new key was confirmed. The new block
        // opens under the replaced master key.
        QVERIFY(dialog.storedKeyProblem());
        QCOMPARE(storedProtectedKey(), std::optional<QString>(typedKey));
        Forms::Unload(dialog);
        QCOMPARE(storedProtectedKey(), std::optional<QString>(typedKey));
    }

    void aConfirmedKeyIsStoredProtected_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QByteArray>("storedBytes");
        QTest::newRow("OK clicked") << typedKey << false << typedKey.toLatin1();
        QTest::newRow("Enter in the field") << typedKey << true << typedKey.toLatin1();
        // One byte a character in windows-1251, so 12 characters give 12 bytes. In UTF-8 the same
        // text would take 22, because each of its ten Cyrillic letters needs two.
        QTest::newRow("Cyrillic") << cyrillicKey << false
                                  << QByteArray("\xCA\xEB\xFE\xF7\x20\xEA\x20\xF2\xE0\xE9\xED\xE5");
    }

    void aConfirmedKeyIsStoredProtected() {
        QFETCH(QString, key);
        QFETCH(bool, byEnter);
        QFETCH(QByteArray, storedBytes);
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [&](Form2& shown) {
            typeKey(shown, key);
            if (byEnter)
                QTest::keyClick(shown.Text1, Qt::Key_Return);
            else
                clickOk(shown);
            QVERIFY(!shown.isVisible());
        });
        // Confirming hides the dialog but leaves it loaded, so its field can still be read.
        QVERIFY(dialog.isLoaded());
        QCOMPARE(CurrentKey, key);
        QCOMPARE(dialog.Text1->text(), key);
        const std::optional<RawValue> value = storedValue();
        QVERIFY(value);
        QCOMPARE(value->type, settings::REG_BINARY);
        const platform::Result<platform::OpenedBlock> opened =
            platform::unprotect(value->bytes, keyContext());
        QVERIFY(opened);
        QCOMPARE(opened->bytes, storedBytes);
        // Looks for the key in both encodings, since a leak could use either. For the Latin key
        // the two byte strings are the same.
        QVERIFY(!anyStoredFileHolds(storedBytes));
        QVERIFY(!anyStoredFileHolds(key.toUtf8()));

        Form2 nextRun;
        Forms::Load(nextRun);
        QCOMPARE(CurrentKey, key);
    }

    void aPlainKeyIsReplacedByItsProtectedFormOnOk() {
        storeValue(settings::REG_SZ, oldKey.toLatin1());
        Form2 dialog;
        Forms::Load(dialog);
        // The text is confirmed without an edit, and the key is still written, because the stored
        // form is plain. A protected key confirmed unchanged is left alone, as
        // aKeyAnotherCopyStoredSurvivesThisCopysEnd shows.
        showAndAnswer(dialog, clickOk);
        const std::optional<RawValue> value = storedValue();
        QVERIFY(value);
        QCOMPARE(value->type, settings::REG_BINARY);
        QVERIFY(!value->bytes.contains(oldKey.toLatin1()));
        QCOMPARE(storedProtectedKey(), std::optional<QString>(oldKey));
    }

    // The cipher would see each character the code page lacks as '?': "漢😀" and
    // "??" would be one key. Such a key is refused with a message naming the first.
    void requestsThatKeepTheDialogOpen_data() {
        // An empty "told" means that the request is ignored without a message.
        QTest::addColumn<DialogAction>("request");
        QTest::addColumn<QString>("told");
        QTest::newRow("OK with an empty field") << DialogAction([](Form2& shown) {
            clearField(shown);
            clickOk(shown);
        }) << QString();
        QTest::newRow("Enter with an empty field") << DialogAction([](Form2& shown) {
            clearField(shown);
            QTest::keyClick(shown.Text1, Qt::Key_Return);
        }) << QString();
        QTest::newRow("a button index that does not exist") << DialogAction([](Form2& shown) {
            // Called directly because no button carries these indexes. The valid ones are 0 and 1,
            // so this tries one step beyond either end.
            shown.Command1_Click(2);
            shown.Command1_Click(-1);
        }) << QString();
        const auto confirmLacking = [](const QString& key, bool byEnter) {
            return DialogAction([key, byEnter](Form2& shown) {
                clearField(shown);
                // insert puts the whole text in at once, which keeps the two halves of an emoji
                // together. The refused text must stay in the field for the user to correct.
                shown.Text1->insert(key);
                if (byEnter)
                    QTest::keyClick(shown.Text1, Qt::Key_Return);
                else
                    clickOk(shown);
                QCOMPARE(shown.Text1->text(), key);
            });
        };
        const QString lacking = QStringLiteral("Знака «%1» нет в кодовой странице windows-1251");
        // Neither character exists in the code page, and the message must name the ideograph
        // because it comes first. The next row checks that an emoji is named whole, not by half of
        // its surrogate pair.
        QTest::newRow("OK, ideograph, then emoji")
            << confirmLacking(QStringLiteral("漢😀"), false) << lacking.arg(u"漢");
        QTest::newRow("Enter, emoji after Latin")
            << confirmLacking(QStringLiteral("ab😀"), true) << lacking.arg(u"😀");
        QTest::newRow("OK, accent among Cyrillic")
            << confirmLacking(QStringLiteral("Ключé"), false) << lacking.arg(u"é");
    }

    void requestsThatKeepTheDialogOpen() {
        QFETCH(DialogAction, request);
        QFETCH(QString, told);
        storeProtected(oldKey);
        const std::optional<RawValue> before = storedValue();
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [&](Form2& shown) {
            request(shown);
            // Checked while the dialog is still open: a refused request changes neither the key in
            // force nor the stored block.
            QVERIFY(shown.isVisible());
            QCOMPARE(CurrentKey, oldKey);
            QVERIFY(storedValue() == before);
            clickCancel(shown);
        });
        // Cancelling afterwards also throws away the refused text.
        QCOMPARE(dialog.Text1->text(), oldKey);
        const QStringList shownTexts = forms::MessageBoxes::recordedForTests();
        QCOMPARE(shownTexts.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QVERIFY2(shownTexts[0].startsWith(told), qPrintable(shownTexts[0]));
    }

    void cancellingDropsTheEdit_data() {
        QTest::addColumn<DialogAction>("cancel");
        QTest::newRow("Esc") << DialogAction(
            [](Form2& shown) { QTest::keyClick(shown.Text1, Qt::Key_Escape); });
        QTest::newRow("Отмена clicked") << DialogAction(clickCancel);
    }

    void cancellingDropsTheEdit() {
        QFETCH(DialogAction, cancel);
        storeProtected(oldKey);
        const std::optional<RawValue> before = storedValue();
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [&](Form2& shown) {
            typeKey(shown, typedKey);
            cancel(shown);
            QVERIFY(!shown.isVisible());
        });
        QCOMPARE(CurrentKey, oldKey);
        QVERIFY(storedValue() == before);
        // The dialog is shown again without reloading. The dropped text must not reappear, even
        // hidden behind the mask.
        showAndAnswer(dialog, [](Form2& shown) {
            QCOMPARE(shown.Text1->text(), oldKey);
            clickCancel(shown);
        });
    }

    void doubleClickPutsTheDefaultKeyInTheField_data() {
        QTest::addColumn<bool>("onBackground");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("expected");
        // Three outcomes: the default key is confirmed, the default key is dropped by cancelling,
        // and a double click inside the field does not bring in the default key at all.
        QTest::newRow("background, then OK") << true << true << DefaultKey();
        QTest::newRow("background, then Отмена") << true << false << oldKey;
        QTest::newRow("in the field, then OK") << false << true << oldKey;
    }

    void doubleClickPutsTheDefaultKeyInTheField() {
        QFETCH(bool, onBackground);
        QFETCH(bool, confirm);
        QFETCH(QString, expected);
        storeProtected(oldKey);
        const std::optional<RawValue> before = storedValue();
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [&](Form2& shown) {
            if (onBackground)
                QTest::mouseDClick(&shown, Qt::LeftButton, {}, background());
            else
                QTest::mouseDClick(shown.Text1, Qt::LeftButton);
            // The double click changes just the field. The key in force must still be the old one
            // until OK is clicked.
            QCOMPARE(shown.Text1->text(), onBackground ? DefaultKey() : oldKey);
            QCOMPARE(CurrentKey, oldKey);
            if (confirm)
                clickOk(shown);
            else
                clickCancel(shown);
        });
        QCOMPARE(CurrentKey, expected);
        QCOMPARE(dialog.Text1->text(), expected);
        QCOMPARE(storedProtectedKey(), std::optional<QString>(expected));
        // After a cancel the raw value is compared as well, not merely the key inside it.
        if (!confirm)
            QVERIFY(storedValue() == before);
    }

    void theFieldTakesAtMostFiftyCharacters_data() {
        QTest::addColumn<DialogAction>("enter");
        // The limit counts characters, not bytes: 30 Cyrillic letters followed by 20 Latin ones
        // fit. In UTF-8 those 30 letters alone would already take 60 bytes.
        const QString sixty = QString(30, u'к') + QString(30, u'z');
        QTest::newRow("typed") << DialogAction([sixty](Form2& shown) {
            clearField(shown);
            typeText(shown.Text1, sixty);
        });
        // Pasted text that is too long is cut to what fits, not refused as a whole.
        QTest::newRow("pasted") << DialogAction([sixty](Form2& shown) {
            clearField(shown);
            QApplication::clipboard()->setText(sixty);
            QTest::keyClick(shown.Text1, Qt::Key_V, Qt::ControlModifier);
        });
    }

    void theFieldTakesAtMostFiftyCharacters() {
        QFETCH(DialogAction, enter);
        const QString expected = QString(30, u'к') + QString(20, u'z');
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [&](Form2& shown) {
            enter(shown);
            QCOMPARE(shown.Text1->text(), expected);
            // Once the field is full, another key stroke must neither be added nor push out the
            // last character.
            QTest::keyClick(shown.Text1, Qt::Key_Y);
            QCOMPARE(shown.Text1->text(), expected);
            clickOk(shown);
        });
        QCOMPARE(storedProtectedKey(), std::optional<QString>(expected));
    }

    // The field holds a long stored key whole; editing can shorten it, never
    // lengthen it, and the typing limit returns once it is short.
    void aLongStoredKeyStaysWhole() {
        // The key has 40000 characters, far above the typing limit of 50, so the load must get it
        // into the field without that limit cutting it.
        storeValue(settings::REG_SZ, ansi(longKey()));
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [](Form2& shown) {
            // Typing at the end of an over-long key must do nothing: neither add a character nor
            // trim the text to 50.
            QTest::keyClick(shown.Text1, Qt::Key_End);
            QTest::keyClick(shown.Text1, Qt::Key_X);
            QCOMPARE(shown.Text1->text(), longKey());
            clickOk(shown);
        });
        QCOMPARE(CurrentKey, longKey());
        QCOMPARE(storedProtectedKey(), std::optional<QString>(longKey()));

        // After one deletion 39999 characters remain, and "ab" is still refused, although the
        // original length would leave room for one. The cursor is at the start, so accepted
        // letters would show in front.
        showAndAnswer(dialog, [](Form2& shown) {
            QTest::keyClick(shown.Text1, Qt::Key_Home);
            QTest::keyClick(shown.Text1, Qt::Key_Delete);
            QCOMPARE(shown.Text1->cursorPosition(), 0);
            QTest::keyClicks(shown.Text1, QStringLiteral("ab"));
            QCOMPARE(shown.Text1->text(), longKey().mid(1));
            clickCancel(shown);
        });
        QCOMPARE(dialog.Text1->text(), longKey());

        // Once the field is empty, the limit of 50 applies again: of 60 letters typed, 50 stay.
        showAndAnswer(dialog, [](Form2& shown) {
            clearField(shown);
            QTest::keyClicks(shown.Text1, QString(60, u'q'));
            QCOMPARE(shown.Text1->text(), QString(50, u'q'));
            clickCancel(shown);
        });
        QCOMPARE(CurrentKey, longKey());
    }

    void closingTheShownDialogThroughTheWindowManagerCancels_data() {
        // An emptied field is tried as well, because OK would refuse it. Closing must work all the
        // same.
        QTest::addColumn<QString>("edit");
        QTest::newRow("emptied") << QString();
        QTest::newRow("edited, not confirmed") << QStringLiteral("unconfirmed");
    }

    // The close box or Alt+F4 while the dialog is shown: the modal showing
    // ends as with Отмена, and the key in force and the store stay.
    void closingTheShownDialogThroughTheWindowManagerCancels() {
        QFETCH(QString, edit);
        storeProtected(oldKey);
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [&](Form2& shown) {
            typeKey(shown, edit);
            // Goes through the window's close event and not through a button. The dialog must be
            // hidden but stay loaded, with the field put back to the key in force.
            shown.close();
        });
        QVERIFY(dialog.isLoaded());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(CurrentKey, oldKey);
        QCOMPARE(dialog.Text1->text(), oldKey);
        QCOMPARE(storedProtectedKey(), std::optional<QString>(oldKey));
    }

    // As the main window's shut-down does it: the hidden dialog is unloaded,
    // and the next key command loads it again from what was stored.
    void unloadingStoresTheKeyForTheNextShowing() {
        storeValue(settings::REG_SZ, oldKey.toLatin1());
        Form2 dialog;
        Forms::Load(dialog);
        // Stored as plain text and never confirmed, the key is still sealed by this unload.
        Forms::Unload(dialog);
        QVERIFY(!dialog.isLoaded());
        QCOMPARE(storedProtectedKey(), std::optional<QString>(oldKey));

        // Sets the sentinels from init again. If the second showing did not load, these values
        // would remain and the checks inside would fail.
        CurrentKey = QStringLiteral("set by no load");
        key_dialog::OpenPgpInForce = true;
        // No call to Load comes first: showing an unloaded dialog must load it.
        showAndAnswer(dialog, [](Form2& shown) {
            QVERIFY(shown.isLoaded());
            QCOMPARE(CurrentKey, oldKey);
            QCOMPARE(shown.Text1->text(), oldKey);
            clickCancel(shown);
        });
    }

    // Without a usable master key nothing can be protected; the key stored
    // before must survive rather than be replaced by an empty value.
    void withoutDataProtectionTheStoredKeyIsKept() {
        storeProtected(oldKey);
        const std::optional<RawValue> before = storedValue();
        const QString keptAside = masterKeyFile() + QStringLiteral(".aside");
        QVERIFY(QFile::rename(masterKeyFile(), keptAside));
        // A directory takes the place of the master key file, so the file can be neither read nor
        // created anew at that path.
        QVERIFY(QDir().mkdir(masterKeyFile()));
        {
            // The inner block ends the dialog's life while protection is still impossible, before
            // the file is put back.
            Form2 dialog;
            Forms::Load(dialog);
            QCOMPARE(CurrentKey, DefaultKey());
            showAndAnswer(dialog, [](Form2& shown) {
                typeKey(shown, typedKey);
                clickOk(shown);
            });
            // The new key is in force for this run although it could not be stored.
            QCOMPARE(CurrentKey, typedKey);
            Forms::Unload(dialog);
            QVERIFY(storedValue() == before);
        }
        const QStringList told = forms::MessageBoxes::recordedForTests();
        // One message comes from OK and one from the second attempt at unload.
        QCOMPARE(told.size(), 2);
        for (const QString& text : told)
            QVERIFY2(text.startsWith(keyNotStored), qPrintable(text));
        QVERIFY(QDir().rmdir(masterKeyFile()));
        QVERIFY(QFile::rename(keptAside, masterKeyFile()));
        // With the master key file back in place, the old block opens again, which proves that
        // neither failed attempt harmed it.
        Form2 nextRun;
        Forms::Load(nextRun);
        QCOMPARE(CurrentKey, oldKey);
    }

    void anUnconfirmedEditIsNotStoredWhenTheProgramEnds_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("half typed") << QStringLiteral("partia");
        QTest::newRow("emptied") << QString();
    }

    // A logout or SIGTERM unloads the dialog while the user is typing in it.
    void anUnconfirmedEditIsNotStoredWhenTheProgramEnds() {
        QFETCH(QString, edit);
        storeProtected(oldKey);
        const std::optional<RawValue> before = storedValue();
        Form2 dialog;
        Forms::Load(dialog);
        showAndAnswer(dialog, [&](Form2& shown) {
            typeKey(shown, edit);
            // Unloading from inside the modal loop must also end the showing; showAndAnswer fails
            // if the dialog is still visible. The edit is lost, and the key in force stays as it
            // was.
            Forms::Unload(shown);
        });
        QVERIFY(!dialog.isLoaded());
        QCOMPARE(CurrentKey, oldKey);
        QVERIFY(storedValue() == before);
    }

    void aKeyAnotherCopyStoredSurvivesThisCopysEnd_data() {
        QTest::addColumn<bool>("storedPlain");
        QTest::addColumn<bool>("confirmedUnchanged");
        // The rows cover the ways a copy could write an old key back: a plain unload, OK without a
        // change, and the sealing of a key that was plain when it was loaded.
        QTest::newRow("protected, untouched here") << false << false;
        QTest::newRow("protected, confirmed unchanged here") << false << true;
        QTest::newRow("plain, untouched here") << true << false;
    }

    // Two copies: the second confirms a key and ends; the first, which never
    // changed its key, ends later and must not put its old key back.
    void aKeyAnotherCopyStoredSurvivesThisCopysEnd() {
        QFETCH(bool, storedPlain);
        QFETCH(bool, confirmedUnchanged);
        if (storedPlain)
            storeValue(settings::REG_SZ, oldKey.toLatin1());
        else
            storeProtected(oldKey);
        Form2 firstCopy;
        Forms::Load(firstCopy);
        QCOMPARE(CurrentKey, oldKey);
        // Plays the second copy: the stored key changes after this copy has read it. From here on
        // the first copy's knowledge of the hive is out of date.
        storeProtected(typedKey);
        if (confirmedUnchanged)
            showAndAnswer(firstCopy, clickOk);
        Forms::Unload(firstCopy);
        QCOMPARE(storedProtectedKey(), std::optional<QString>(typedKey));
    }

    // Another program holds the hive's write lock: OK says that the key was not
    // stored, the key is in force all the same, and the end of the program
    // stores it once the lock is free.
    void aFailedWriteIsToldAndTriedAgainAtTheEnd() {
        storeProtected(oldKey);
        Form2 dialog;
        Forms::Load(dialog);
        test_support::HiveLockHolder holder(QStringLiteral(SETTINGS_STORE_HELPER), 600000);
        // The lock must really be held before OK is clicked, or the write might succeed first and
        // the test would prove nothing.
        QVERIFY(holder.waitUntilHeld());
        showAndAnswer(dialog, [](Form2& shown) {
            typeKey(shown, typedKey);
            clickOk(shown);
        });
        QCOMPARE(CurrentKey, typedKey);
        const QStringList told = forms::MessageBoxes::recordedForTests();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(keyNotStored), qPrintable(told[0]));
        holder.release();
        // Freeing the lock alone stores nothing: the old key is still there until the unload makes
        // the second attempt.
        QCOMPARE(storedProtectedKey(), std::optional<QString>(oldKey));
        Forms::Unload(dialog);
        QCOMPARE(storedProtectedKey(), std::optional<QString>(typedKey));
        // The attempt that succeeds is silent, so the count stays at the one message from OK.
        QCOMPARE(forms::MessageBoxes::recordedForTests().size(), 1);
    }

    void aFailedWriteOfTheOpenPgpChoiceIsTold_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("freedBeforeTheEnd");
        QTest::addColumn<QStringList>("unstored");
        const QStringList choice{choiceNotStored};
        const QStringList both{keyNotStored, choiceNotStored};
        // An empty text leaves the key alone, so the choice is the one thing that fails. With a
        // new key both fail, and the message must list the key before the choice.
        QTest::newRow("the choice alone, freed") << QString() << true << choice;
        QTest::newRow("the choice alone, held") << QString() << false << choice;
        QTest::newRow("with a new key, freed") << typedKey << true << both;
        QTest::newRow("with a new key, held") << typedKey << false << both;
    }

    // Another program holds the hive's write lock when the box is ticked and
    // confirmed: one message says what was not stored and why, the choice is in
    // force all the same, and the end of the program tries once more; a second
    // failure there is told once more.
    void aFailedWriteOfTheOpenPgpChoiceIsTold() {
        QFETCH(QString, typed);
        QFETCH(bool, freedBeforeTheEnd);
        QFETCH(QStringList, unstored);
        storeProtected(oldKey);
        Form2 dialog;
        Forms::Load(dialog);
        test_support::HiveLockHolder holder(QStringLiteral(SETTINGS_STORE_HELPER), 600000);
        QVERIFY(holder.waitUntilHeld());
        showAndAnswer(dialog, [&](Form2& shown) {
            if (!typed.isEmpty())
                typeKey(shown, typed);
            shown.Check1->click();
            clickOk(shown);
        });
        QVERIFY(key_dialog::OpenPgpInForce);
        // In the freed rows the unload can write. In the held rows it fails a second time.
        if (freedBeforeTheEnd)
            holder.release();
        QVERIFY(!storedValue("OpenPGP"));
        Forms::Unload(dialog);

        const QStringList told = forms::MessageBoxes::recordedForTests();
        // OK gives one message in all rows, and the unload adds another where the lock is still
        // held.
        QCOMPARE(told.size(), freedBeforeTheEnd ? 1 : 2);
        for (const QString& message : told) {
            const QStringList lines = message.split(u'\n');
            // Two failures share one message box: one line for each thing not stored, and one more
            // line after them. A new key and the choice together give three lines.
            QCOMPARE(lines.size(), unstored.size() + 1);
            for (qsizetype line = 0; line < unstored.size(); ++line) {
                QVERIFY2(lines[line].startsWith(unstored[line]), qPrintable(message));
                // The cause follows.
                QVERIFY2(lines[line].size() > unstored[line].size() + 1, qPrintable(message));
            }
        }
        // The new key arrives only if one was typed and the lock was freed in time. In the held
        // rows this is read while the lock is still held, so a held write lock does not keep
        // readers out.
        const QString keyInTheEnd = freedBeforeTheEnd && !typed.isEmpty() ? typedKey : oldKey;
        QCOMPARE(storedProtectedKey(), std::optional<QString>(keyInTheEnd));
        holder.release();
        Form2 nextRun;
        Forms::Load(nextRun);
        // The choice was in force during the run in all rows, but the next run sees it only where
        // the second attempt could store it.
        QCOMPARE(key_dialog::OpenPgpInForce, freedBeforeTheEnd);
    }

private:
    // Declared after hooks_, so plain member destruction would remove the folder first. cleanup
    // resets the two by hand in the other order, hooks before folder.
    std::optional<QTemporaryDir> folders_;
};

TAINOSLOV_TEST_MAIN(KeyDialogTest)
#include "test_key_dialog.moc"
