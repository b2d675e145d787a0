// A main window loaded, shown and active, as the program starts it, and closed
// again at the end of the test. The test's TestHooks keep the program running
// when the last window goes, and count that.
#pragma once

#include "forms/form.h"
#include "forms/picture_button.h"
#include "forms/text_pane_control.h"
#include "main_window/form1.h"
#include "main_window/window_texts.h"
#include "pane/text_pane.h"

#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

namespace test_support {

// Types any text, Cyrillic included, as key strokes into the focused widget.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

class OpenMainWindow {
public:
    explicit OpenMainWindow(const QString& commandLine = {})
        : window_(std::make_unique<main_window::Form1>(commandLine)) {
        forms::Forms::Load(*window_);
        window_->show();
        window_->activateWindow();
        active_ = QTest::qWaitForWindowActive(window_.get());
    }
    ~OpenMainWindow() {
        while (forms::Forms::count() > 0)
            forms::Forms::Unload(forms::Forms::at(forms::Forms::count() - 1));
    }

    bool isActive() const { return active_; }
    main_window::Form1& operator*() const { return *window_; }
    main_window::Form1* operator->() const { return window_.get(); }

    void click(main_window::Command command) const {
        QTest::mouseClick(window_->commandButton(command), Qt::LeftButton);
    }
    void clickInto(pane::TextPane* pane) const {
        QTest::mouseClick(pane->viewport(), Qt::LeftButton);
    }

private:
    std::unique_ptr<main_window::Form1> window_;
    bool active_ = false;
};

// The ways a run is interrupted from inside it: a button, or Esc when none.
inline void addRunInterruptions() {
    using main_window::Command;
    QTest::addColumn<std::optional<Command>>("button");
    QTest::newRow("stop button") << std::optional(Command::stop);
    QTest::newRow("exit button") << std::optional(Command::exit);
    QTest::newRow("Esc") << std::optional<Command>();
    QTest::newRow("a second encryption into the same pane")
        << std::optional(Command::encryptOrDecrypt);
}

// Encrypts the source pane and interrupts the run from inside it; every
// interruption leaves the encrypted pane empty and current, the pointer back
// and the window open.
inline void checkInterruptedEncryption(const OpenMainWindow& window,
                                       std::optional<main_window::Command> button) {
    using main_window::Command;
    bool runningWhenInterrupted = false;
    QTimer::singleShot(0, &*window, [&] {
        runningWhenInterrupted = window->running();
        if (button)
            window.click(*button);
        else
            QTest::keyClick(&*window, Qt::Key_Escape);
    });
    window.click(Command::encryptOrDecrypt);
    QVERIFY(runningWhenInterrupted);
    QCOMPARE(window->Text2->text(), QString());
    QVERIFY(!window->running());
    QCOMPARE(window->mousePointer(), forms::pointerDefault);
    QVERIFY(window->Text2->hasFocus());
    QCOMPARE(window->commandButton(Command::encryptOrDecrypt)->toolTip(),
             main_window::decryptTip.toString());
    QVERIFY(window->isLoaded());
}

} // namespace test_support
