#include "key_dialog/form2.h"

#include "forms/command_button.h"
#include "forms/message_boxes.h"
#include "forms/text_field.h"
#include "forms/twips.h"
#include "key_dialog/current_key.h"
#include "key_dialog/openpgp_choice.h"
#include "platform/code_page.h"
#include "platform/data_protection.h"
#include "platform/executable_name.h"
#include "platform/result.h"
#include "platform/secret_bytes.h"
#include "settings/settings_store.h"
#include "settings/stored_key.h"

#include <QApplication>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace key_dialog {

namespace {

// The window the user is looking at: the active one, else the first shown one.
QWidget* messageOwner() {
    QWidget* owner = QApplication::activeWindow();
    for (int index = 0; !owner && index < forms::Forms::count(); ++index) {
        if (forms::Forms::at(index).isVisible())
            owner = &forms::Forms::at(index);
    }
    return owner;
}

int lengthOf(const QString& text) {
    return int(std::min<qsizetype>(text.size(), std::numeric_limits<int>::max()));
}

// The cipher sees every character the code page lacks as '?', so "漢😀" and "??"
// would be one key: refused, with the field left for the user to mend.
bool keyFitsTheCodePage(forms::Form& dialog, const QString& key) {
    const platform::CodePage& codePage = platform::CodePage::active();
    const platform::CodePage::Losses losses = codePage.lossesIn(key);
    if (losses.units == 0)
        return true;
    forms::MessageBoxes::warn(
        &dialog, QStringLiteral("Знака «%1» нет в кодовой странице %2: шифр увидел бы вместо него "
                                "знак «?», и ключ стал бы слабее.\nВведите ключ без таких знаков.")
                     .arg(losses.first, codePage.name()));
    return false;
}

// What could not be stored stays in force for this run either way; one message
// tells all of it.
void tellNotStored(QWidget* owner, const platform::Result<>& key, const platform::Result<>& choice,
                   bool atExit) {
    QStringList lines;
    if (!key)
        lines << QStringLiteral("Ключ не удалось сохранить: %1.").arg(key.failure().reason);
    if (!choice) {
        lines << QStringLiteral("Выбор «OpenPGP» не удалось сохранить: %1.")
                     .arg(choice.failure().reason);
    }
    if (lines.isEmpty())
        return;
    const bool both = !key && !choice;
    if (atExit && both) {
        lines << QStringLiteral(
            "В следующий раз будут действовать прежние сохранённые ключ и выбор «OpenPGP».");
    } else if (atExit) {
        lines << QStringLiteral("В следующий раз будет действовать прежний сохранённый %1.")
                     .arg(key ? QStringLiteral("выбор «OpenPGP»") : QStringLiteral("ключ"));
    } else {
        lines << (both ? QStringLiteral("Они действуют, пока программа открыта; при выходе она "
                                        "попробует сохранить их ещё раз.")
                       : QStringLiteral("Он действует, пока программа открыта; при выходе она "
                                        "попробует сохранить его ещё раз."));
    }
    forms::MessageBoxes::warn(owner, lines.join(u'\n'));
}

} // namespace

Form2::Form2() : Form(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Ключ"));
    const float perPixel = forms::twipsPerPixel(*this);
    // The check box's row below the buttons adds 360 to the height.
    setFixedSize(forms::twipsToPixels(2505, perPixel), forms::twipsToPixels(1455, perPixel));
    setCloseOnlyFrame();
    createControls();
}

void Form2::createControls() {
    Text1 = new forms::TextField(this);
    Text1->moveTwips(135, 120, 2235, 315);
    // Hidden before anything is told about it, so that a screen reader never
    // meets it as an ordinary field.
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setAccessibleName(QStringLiteral("Ключ"));
    Text1->setMaxLength(keyFieldTypingLimit);
    connect(Text1, &QLineEdit::textEdited, this, &Form2::tightenFieldLimit);

    Command1[0] = new forms::CommandButton(QStringLiteral("OK"), this);
    Command1[0]->moveTwips(285, 600, 915, 315);
    Command1[1] = new forms::CommandButton(QStringLiteral("Отмена"), this);
    Command1[1]->moveTwips(1305, 600, 915, 315);
    for (std::int16_t index = 0; index < std::int16_t(Command1.size()); ++index) {
        connect(Command1[std::size_t(index)], &QPushButton::clicked, this,
                [this, index] { Command1_Click(index); });
    }

    setDefaultButton(Command1[0]);
    setCancelButton(Command1[1]);
    QWidget::setTabOrder(Text1, Command1[0]);
    QWidget::setTabOrder(Command1[0], Command1[1]);
    createOpenPgpBox();
}

void Form2::createOpenPgpBox() {
    Check1 = new forms::CheckBox(QStringLiteral("OpenPGP"), this);
    Check1->moveTwips(285, 1020, 1935, 255);
    const QString meaning = QStringLiteral("Стойкое шифрование: сообщение OpenPGP");
    Check1->setToolTip(meaning);
    Check1->setAccessibleDescription(meaning);
    QWidget::setTabOrder(Command1[1], Check1);
}

void Form2::Form_Load() {
    showInField(DefaultKey());
    setCurrentKey(Text1->text());
    KeyRegPath = settings::keyRegPathFor(platform::executableName());
    platform::removeDeadKeyTemporaries();
    rememberStored(std::nullopt);
    storedFormOutdated_ = false;
    confirmedKeyUnstored_ = false;
    confirmedChoiceUnstored_ = false;
    storedKeyProblem_.reset();
    const std::int32_t disposition = settings::CreateKey(settings::HKEY_CURRENT_USER, KeyRegPath);
    if (disposition == settings::REG_OPENED_EXISTING_KEY)
        LoadKey();
    else if (disposition == settings::REG_CREATED_NEW_KEY)
        rememberStored(CurrentKey);
    OpenPgpInForce = loadOpenPgpChoice(KeyRegPath);
    Check1->setChecked(OpenPgpInForce);
}

void Form2::LoadKey() {
    settings::StoredKey stored = settings::readStoredKey(settings::HKEY_CURRENT_USER, KeyRegPath);
    setCurrentKey(stored.text.isEmpty() ? DefaultKey() : stored.text);
    platform::wipe(stored.text);
    showInField(CurrentKey);
    storedKeyProblem_ = stored.unreadable;
    if (!stored.unreadable)
        rememberStored(CurrentKey);
    storedFormOutdated_ = stored.outdated;
}

// The key it replaces is wiped once nothing else holds it, as the key in force is.
void Form2::rememberStored(const std::optional<QString>& key) {
    if (storedInForce_)
        platform::wipe(*storedInForce_);
    storedInForce_ = key;
}

platform::Result<> Form2::SaveKey() {
    platform::Result<> stored =
        settings::storeKey(settings::HKEY_CURRENT_USER, KeyRegPath, CurrentKey);
    confirmedKeyUnstored_ = !stored;
    if (stored) {
        rememberStored(CurrentKey);
        storedFormOutdated_ = false;
    }
    return stored;
}

bool Form2::differsFromStored() const {
    return !storedInForce_ || *storedInForce_ != CurrentKey || storedFormOutdated_;
}

// Another copy may have stored a key of its own since this one read the old form.
void Form2::resealIfStillStored() {
    settings::StoredKey stored = settings::readStoredKey(settings::HKEY_CURRENT_USER, KeyRegPath);
    const bool stillStored = !stored.unreadable && stored.outdated && stored.text == CurrentKey;
    platform::wipe(stored.text);
    if (stillStored)
        SaveKey();
}

void Form2::Command1_Click(std::int16_t Index) {
    switch (Index) {
    case 0:
        if (Text1->text().isEmpty() || !keyFitsTheCodePage(*this, Text1->text()))
            return;
        setCurrentKey(Text1->text());
        {
            const platform::Result<> key = differsFromStored() ? SaveKey() : platform::Result<>();
            tellNotStored(this, key, takeOpenPgpChoice(), false);
        }
        hide();
        break;
    case 1:
        showInField(CurrentKey);
        Check1->setChecked(OpenPgpInForce);
        hide();
        break;
    default:
        break;
    }
}

// A choice whose writing failed is tried again whenever it is confirmed.
platform::Result<> Form2::takeOpenPgpChoice() {
    if (Check1->isChecked() == OpenPgpInForce && !confirmedChoiceUnstored_)
        return {};
    OpenPgpInForce = Check1->isChecked();
    return SaveOpenPgpChoice();
}

platform::Result<> Form2::SaveOpenPgpChoice() {
    platform::Result<> stored = saveOpenPgpChoice(KeyRegPath, OpenPgpInForce);
    confirmedChoiceUnstored_ = !stored;
    return stored;
}

void Form2::Form_DblClick() {
    showInField(DefaultKey());
}

// The window manager's close (its close box, Alt+F4) while the user sees the
// dialog is a cancel; only the program's own unload stores the field.
void Form2::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
    if (UnloadMode != forms::unloadByCloseBox || !isVisible())
        return;
    Cancel = -1;
    Command1_Click(1);
}

// A key typed but never confirmed is no key, also when the program is ended
// (a logout) while the dialog is shown.
void Form2::Form_Unload(std::int16_t& /*Cancel*/) {
    if (isVisible())
        showInField(CurrentKey);
    setCurrentKey(Text1->text());
    platform::Result<> key;
    if (confirmedKeyUnstored_)
        key = SaveKey();
    else if (storedFormOutdated_)
        resealIfStillStored();
    const platform::Result<> choice =
        confirmedChoiceUnstored_ ? SaveOpenPgpChoice() : platform::Result<>();
    tellNotStored(messageOwner(), key, choice, true);
}

// A stored key may be longer than the user can type; the field holds it whole,
// so that confirming or unloading gives it back unchanged.
void Form2::showInField(const QString& key) {
    Text1->setMaxLength(std::max(keyFieldTypingLimit, lengthOf(key)));
    Text1->setText(key);
}

// Edits may shorten such a key but never lengthen it, and once it is within the
// typing limit the limit holds again.
void Form2::tightenFieldLimit() {
    const int limit = std::max(keyFieldTypingLimit, lengthOf(Text1->text()));
    if (limit >= Text1->maxLength())
        return;
    // Changing the limit puts the cursor at the end; the user's place stays.
    const int cursor = Text1->cursorPosition();
    Text1->setMaxLength(limit);
    Text1->setCursorPosition(cursor);
}

} // namespace key_dialog
