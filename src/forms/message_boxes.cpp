/*
 * Shows question and warning boxes, or stands in for them once interception is on. Both question
 * calls end in ask(), which, like warn(), first looks at one shared Interception: if active, the
 * text is stored, no box appears, and a question takes its answer from the front of the queue.
 * Otherwise a modal box runs until it is closed. The state lasts for the whole process, so a test
 * that intercepts must reset it before others run.
 */
#include "forms/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace forms {

namespace {

struct Interception {
    bool active = false;
    std::deque<MessageBoxes::Answer> answers;
    QStringList texts;
};

Interception& interception() {
    static Interception state;
    return state;
}

// Captions stay exactly as the windows set them, so boxes take their owner's.
QString captionFor(const QWidget* owner) {
    // window() leads from a child widget to its top-level window, whose title is used; no owner
    // gives an empty caption.
    return owner ? owner->window()->windowTitle() : QString();
}

// Without an alternative, the question has only Да and Нет.
MessageBoxes::Answer ask(QWidget* owner, const QString& text, const QString& alternative) {
    Interception& hook = interception();
    if (hook.active) {
        // Recorded before the queue is looked at, so unanswered questions show up too.
        hook.texts.append(text);
        if (hook.answers.empty())
            return MessageBoxes::Answer::no;
        const MessageBoxes::Answer answer = hook.answers.front();
        hook.answers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, captionFor(owner), text, QMessageBox::NoButton, owner);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* other =
        alternative.isEmpty() ? nullptr : box.addButton(alternative, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return MessageBoxes::Answer::yes;
    // The null test keeps a missing alternative from matching a null clickedButton().
    return other != nullptr && box.clickedButton() == other ? MessageBoxes::Answer::alternative
                                                            : MessageBoxes::Answer::no;
}

} // namespace

bool MessageBoxes::askYesNo(QWidget* owner, const QString& text) {
    return ask(owner, text, QString()) == Answer::yes;
}

MessageBoxes::Answer MessageBoxes::askYesAlternativeNo(QWidget* owner, const QString& text,
                                                       const QString& alternative) {
    return ask(owner, text, alternative);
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
    queueAnswerForTests(yes ? Answer::yes : Answer::no);
}

void MessageBoxes::queueAnswerForTests(Answer answer) {
    interception().answers.push_back(answer);
}

QStringList MessageBoxes::recordedForTests() {
    return interception().texts;
}

void MessageBoxes::resetForTests() {
    // A fresh state drops queued answers and recorded texts along with the flag, so read the texts
    // first.
    interception() = {};
}

} // namespace forms
