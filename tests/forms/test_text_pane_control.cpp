// The pane as a form's control: its mouse moves reach the form's handlers in
// twips of the viewport, with the buttons and shift keys as numbers.
#include "forms/text_pane_control.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

using forms::TextPaneControl;

// Sends one synthetic mouse move straight to the control's viewport for each table row and
// compares the four signal arguments: button mask, shift mask, x and y.
class TextPaneControlTest : public QObject {
    Q_OBJECT
private slots:
    // Both masks are sums of bits. Left is 1, right 2 and middle 4; Shift is 1, Control 2 and Alt
    // 4. Left with middle therefore gives 5, and so does Shift with Alt.
    void mouseMovedInTwipsWithButtonAndShiftStates_data() {
        QTest::addColumn<Qt::MouseButtons>("buttons");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("shift");
        QTest::newRow("none") << Qt::MouseButtons() << Qt::KeyboardModifiers() << 0 << 0;
        QTest::newRow("left and middle, shift and alt")
            << (Qt::LeftButton | Qt::MiddleButton) << (Qt::ShiftModifier | Qt::AltModifier)
            << (1 | 4) << (1 | 4);
        QTest::newRow("right, control") << Qt::MouseButtons(Qt::RightButton)
                                        << Qt::KeyboardModifiers(Qt::ControlModifier) << 2 << 2;
    }
    void mouseMovedInTwipsWithButtonAndShiftStates() {
        QFETCH(Qt::MouseButtons, buttons);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, button);
        QFETCH(int, shift);
        QWidget window;
        // The window owns the control as its Qt parent and deletes it at the end of the test.
        auto* control = new TextPaneControl(&window);
        control->moveTwips(600, 300, 4500, 3000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy spy(control, &TextPaneControl::mouseMoved);
        const QPoint at(20, 30);
        QMouseEvent move(QEvent::MouseMove, at, control->viewport()->mapToGlobal(at), Qt::NoButton,
                         buttons, modifiers);
        // Delivery is synchronous, so the spy can be read on the next line without running an
        // event loop.
        QApplication::sendEvent(control->viewport(), &move);
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(0).value<std::int16_t>(), std::int16_t(button));
        QCOMPARE(arguments.at(1).value<std::int16_t>(), std::int16_t(shift));
        // At 15 twips a pixel, x is 20 * 15 = 300 and y is 30 * 15 = 450. The control's own offset
        // of 600 and 300 must not be added.
        QCOMPARE(arguments.at(2).toFloat(), 300.0f);
        QCOMPARE(arguments.at(3).toFloat(), 450.0f);
    }
};

TAINOSLOV_TEST_MAIN(TextPaneControlTest)
#include "test_text_pane_control.moc"
