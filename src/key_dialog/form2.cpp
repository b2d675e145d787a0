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
#include "settings/settings_store.h"
#include "settings/stored_key.h"

#include <QApplication>
#include <QTimer>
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
    CurrentKey = Text1->text();
    KeyRegPath = settings::keyRegPathFor(platform::executableName());
    if (settings::CreateKey(settings::HKEY_CURRENT_USER, KeyRegPath) ==
        settings::REG_OPENED_EXISTING_KEY) {
        LoadKey();
    }
    OpenPgpInForce = loadOpenPgpChoice(KeyRegPath);
    Check1->setChecked(OpenPgpInForce);
}

void Form2::LoadKey() {
    const settings::StoredKey stored =
        settings::readStoredKey(settings::HKEY_CURRENT_USER, KeyRegPath);
    storedBlockUnreadable = stored.unreadable;
    CurrentKey = stored.text.isEmpty() ? DefaultKey() : stored.text;
    showInField(CurrentKey);
    if (storedBlockUnreadable)
        tellStoredKeyUnreadable();
}

// Once the event loop runs, so that the main window is shown and owns the message.
void Form2::tellStoredKeyUnreadable() {
    QTimer::singleShot(0, this, [] {
        forms::MessageBoxes::warn(
            messageOwner(),
            QStringLiteral("Сохранённый ключ не удалось прочитать: он защищён другим главным "
                           "ключом, или данные повреждены.\nДействует ключ по умолчанию.\n\n"
                           "Сохранённый ключ останется как есть, пока вы не подтвердите новый "
                           "ключ в окне «Ключ»."));
    });
}

void Form2::SaveKey() {
    const QByteArray block = platform::protect(platform::CodePage::active().encode(CurrentKey));
    // Without data protection there is no block; writing that would wipe the key stored before.
    if (block.isEmpty())
        return;
    settings::SaveBinaryValue(settings::HKEY_CURRENT_USER, KeyRegPath, settings::keyValueName(),
                              block);
    storedBlockUnreadable = false;
}

void Form2::Command1_Click(std::int16_t Index) {
    switch (Index) {
    case 0:
        if (Text1->text().isEmpty() || !keyFitsTheCodePage(*this, Text1->text()))
            return;
        CurrentKey = Text1->text();
        SaveKey();
        takeOpenPgpChoice();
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

void Form2::takeOpenPgpChoice() {
    if (Check1->isChecked() == OpenPgpInForce)
        return;
    OpenPgpInForce = Check1->isChecked();
    saveOpenPgpChoice(KeyRegPath, OpenPgpInForce);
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

void Form2::Form_Unload(std::int16_t& /*Cancel*/) {
    CurrentKey = Text1->text();
    // A block that does not open may open again once its master key is back;
    // only a key confirmed in this run replaces it.
    if (!storedBlockUnreadable)
        SaveKey();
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
