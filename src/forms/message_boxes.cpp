#include "forms/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace forms {

namespace {

struct Interception {
    bool active = false;
    std::deque<bool> answers;
    QStringList texts;
};

Interception& interception() {
    static Interception state;
    return state;
}

// Captions stay exactly as the windows set them, so boxes take their owner's.
QString captionFor(const QWidget* owner) {
    return owner ? owner->window()->windowTitle() : QString();
}

} // namespace

bool MessageBoxes::askYesNo(QWidget* owner, const QString& text) {
    Interception& hook = interception();
    if (hook.active) {
        hook.texts.append(text);
        if (hook.answers.empty())
            return false;
        const bool yes = hook.answers.front();
        hook.answers.pop_front();
        return yes;
    }
    QMessageBox box(QMessageBox::Question, captionFor(owner), text, QMessageBox::NoButton, owner);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void MessageBoxes::warn(QWidget* owner, const QString& text) {
    Interception& hook = interception();
    if (hook.active) {
        hook.texts.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, captionFor(owner), text, QMessageBox::NoButton, owner);
    // A warning may name something to copy, such as an address.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    box.exec();
}

void MessageBoxes::interceptForTests() {
    interception().active = true;
}

void MessageBoxes::queueAnswerForTests(bool yes) {
    interception().answers.push_back(yes);
}

QStringList MessageBoxes::recordedForTests() {
    return interception().texts;
}

void MessageBoxes::resetForTests() {
    interception() = {};
}

} // namespace forms
