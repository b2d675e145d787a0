// The panes' focus handlers and the toolbar commands.
#include "about_box/form7.h"
#include "cipher/apply_cipher.h"
#include "forms/picture_button.h"
#include "forms/text_pane_control.h"
#include "key_dialog/current_key.h"
#include "main_window/form1.h"
#include "main_window/toolbar.h"
#include "main_window/window_texts.h"
#include "pane/text_pane.h"
#include "text_files/loss_question.h"
#include "text_files/text_files.h"

namespace main_window {

namespace {

// The window's activation is left alone: a command that ends while the user
// works in another program must not pull this one to the front.
void focusIfVisible(pane::TextPane& pane) {
    if (pane.isVisible())
        pane.setFocus();
}

} // namespace

void Form1::Text1_GotFocus() {
    commandButton(Command::encryptOrDecrypt)->setToolTip(encryptTip.toString());
    CurrentPane = 1;
}

void Form1::Text2_GotFocus() {
    commandButton(Command::encryptOrDecrypt)->setToolTip(decryptTip.toString());
    CurrentPane = 2;
}

pane::TextPane& Form1::currentPaneControl() const {
    return CurrentPane == 1 ? *Text1 : *Text2;
}

void Form1::applyFocusRule() {
    focusIfVisible(currentPaneControl());
}

void Form1::Command1_Click(std::int16_t Index) {
    switch (Command(Index)) {
    case Command::encryptOrDecrypt:
        encryptOrDecrypt();
        break;
    case Command::exit:
        forms::Forms::Unload(*this);
        break;
    case Command::clearAll:
        Text1->setText(QString());
        Text1->setTag(QString());
        Text2->setText(QString());
        Text2->setTag(QString());
        applyFocusRule();
        break;
    case Command::key:
        form2.showModal();
        applyFocusRule();
        break;
    case Command::save:
        text_files::SaveTextAs(*this, currentPaneControl(), CurrentPane);
        applyFocusRule();
        break;
    case Command::open:
        text_files::OpenTextFile(*this, currentPaneControl(), CurrentPane);
        applyFocusRule();
        break;
    case Command::about: {
        about_box::Form7 about;
        forms::Forms::Load(about);
        about.showModal();
        applyFocusRule();
        break;
    }
    case Command::clearCurrent: {
        pane::TextPane& pane = currentPaneControl();
        pane.setText(QString());
        pane.setTag(QString());
        focusIfVisible(pane);
        break;
    }
    case Command::stop:
        Running = false;
        applyFocusRule();
        break;
    }
}

// The direction is read from the cipher button's tool tip, which the panes'
// focus handlers set.
void Form1::encryptOrDecrypt() {
    const QString direction = commandButton(Command::encryptOrDecrypt)->toolTip();
    pane::TextPane* source = nullptr;
    pane::TextPane* target = nullptr;
    if (direction == encryptTip) {
        source = Text1;
        target = Text2;
    } else if (direction == decryptTip) {
        source = Text2;
        target = Text1;
    } else {
        return;
    }
    if (!source->text().isEmpty() && cipherIsOpenPgp(*source)) {
        runOpenPgp(*source, *target);
        return;
    }
    if (source->text().isEmpty() ||
        !text_files::agreesToLoseCharacters(*this, source->text(), text_files::Passage::cipher)) {
        focusIfVisible(*source);
        return;
    }
    setMousePointer(forms::pointerArrowHourglass);
    Running = true;
    target->setText(QString());
    // Clicks are handled in the middle of the run: Stop, Exit or another command
    // may clear Running or change CurrentKey, which the cipher reads by reference.
    const QString result = cipher::ApplyCipher(source->text(), key_dialog::CurrentKey, Running);
    target->setText(result);
    Running = false;
    setMousePointer(forms::pointerDefault);
    focusIfVisible(*target);
}

} // namespace main_window
