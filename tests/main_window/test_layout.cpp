// The panes, the bar and the status line following the window's size, the
// least sizes, and dragging the bar.
#include "forms/splitter_bar.h"
#include "forms/status_label.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QMouseEvent>
#include <optional>

using main_window::splitterHint;
using test_support::OpenMainWindow;

namespace {

// The arrangement every complete layout pass leaves behind.
void verifyArrangement(const main_window::Form1& w) {
    // The 120 twips are the two side margins together: the panes and the bar start at 60 and so
    // end 60 short of the client's right edge. The status line has the same width but starts at
    // 120, so it runs right up to that edge. A failed QCOMPARE in this helper returns only from
    // the helper; the calling test is marked as failed but goes on.
    const float width = w.clientWidthTwips() - 120;
    QCOMPARE(w.Text1->topTwips(), 420.0f);
    QCOMPARE(w.Image1->topTwips(), w.Text1->topTwips() + w.Text1->heightTwips());
    // The bar is 50 twips high with no gap above or below it, so the two panes and the bar fill
    // the whole stretch from 420 to 300 above the bottom.
    QCOMPARE(w.Text2->topTwips(), w.Image1->topTwips() + 50);
    QCOMPARE(w.Text2->topTwips() + w.Text2->heightTwips(), w.clientHeightTwips() - 300);
    // The status line is aligned to the bottom edge. It takes 255 of the 300 twips kept free under
    // the encrypted pane, which leaves a gap of 45.
    QCOMPARE(w.LabelStatus->topTwips(), w.clientHeightTwips() - w.LabelStatus->heightTwips());
    QCOMPARE(w.LabelStatus->heightTwips(), 255.0f);
    for (const float controlWidth : {w.Text1->widthTwips(), w.Text2->widthTwips(),
                                     w.LabelStatus->widthTwips(), w.Image1->widthTwips()}) {
        QCOMPARE(controlWidth, width);
    }
    QCOMPARE(w.Image1->leftTwips(), 60.0f);
    QCOMPARE(w.LabelStatus->leftTwips(), 120.0f);
}

void sendBarMouse(main_window::Form1& w, QEvent::Type type, Qt::MouseButton button,
                  Qt::MouseButtons held, float yTwips) {
    const QPointF position(30, yTwips / 15.0f);
    QMouseEvent event(type, position, w.Image1->mapToGlobal(position), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w.Image1, &event);
}

// As in Qt's own press events, the button that went down is already among the held ones.
void pressBar(main_window::Form1& w, float y, Qt::MouseButton button = Qt::LeftButton) {
    sendBarMouse(w, QEvent::MouseButtonPress, button, button, y);
}

// A move names no button of its own; what the mouse has down is told by the held buttons alone.
void dragBar(main_window::Form1& w, float y, Qt::MouseButtons held = Qt::LeftButton) {
    sendBarMouse(w, QEvent::MouseMove, Qt::NoButton, held, y);
}

// By the time of the release the button is no longer among the held ones.
void releaseBar(main_window::Form1& w, float y, Qt::MouseButton button = Qt::LeftButton) {
    sendBarMouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton, y);
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    // Runs before each data row as well as before each plain test, so no row sees the hooks of the
    // one before it.
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    // Builds the form directly, without the fixture, to see the bar at its design place of 2700
    // before the height is set. The divisor adds up to 5420, so the first layout puts the bar at
    // 2700/5420 of the client height: a client 5420 high would leave it exactly where it was.
    void theFirstPassStartsFromTheDesignPlaces() {
        main_window::Form1 w;
        QCOMPARE(w.Image1->topTwips(), 2700.0f);
        w.setHeight(6000);
        const float expected = w.clientHeightTwips() * 2700.0f / (2295.0f + 720 + 50 + 2355);
        QCOMPARE(w.Image1->topTwips(), expected);
        verifyArrangement(w);
    }

    void theBarKeepsItsShareOfTheHeight_data() {
        QTest::addColumn<float>("newHeight");
        QTest::newRow("taller") << 8000.0f;
        QTest::newRow("lower") << 5400.0f;
    }

    // The share is taken of the client height, not of the window's, because the frame does not
    // grow with the window. The window first gets a height of 6500, so the share measured is one
    // that an earlier layout left behind. Half a twip of tolerance, a thirtieth of a pixel,
    // absorbs the float rounding of the two scalings.
    void theBarKeepsItsShareOfTheHeight() {
        QFETCH(float, newHeight);
        OpenMainWindow w;
        w->setHeight(6500);
        const float before = w->Image1->topTwips();
        const float clientBefore = w->clientHeightTwips();
        w->setHeight(newHeight);
        QVERIFY(qAbs(w->Image1->topTwips() - before * w->clientHeightTwips() / clientBefore) <
                0.5f);
        verifyArrangement(*w);
    }

    void theWindowKeepsItsLeastSize_data() {
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::newRow("too low") << 8000.0f << 3000.0f;
        QTest::newRow("too narrow") << 5000.0f << 6000.0f;
        QTest::newRow("too small both ways") << 2000.0f << 1500.0f;
        QTest::newRow("shrunk to nothing") << 0.0f << 0.0f;
    }

    void theWindowKeepsItsLeastSize() {
        QFETCH(float, width);
        QFETCH(float, height);
        OpenMainWindow w;
        w->setWidth(width);
        w->setHeight(height);
        // At least, not equal: in the rows where only one measure is too small, the other keeps
        // the larger size that was asked for.
        QVERIFY(w->widthTwips() >= 7220);
        QVERIFY(w->heightTwips() >= 5000);
        QVERIFY(w->isEnabled());
        verifyArrangement(*w);
        QVERIFY(w->Text1->heightTwips() >= 1000);
        QVERIFY(w->Text2->heightTwips() >= 1000);
    }

    // Dark on the left, light on the right of each separator's x.
    void theSeparatorsAreEtchedGrooves() {
        OpenMainWindow w;
        const QImage image = w->grab().toImage();
        const QColor dark = w->palette().color(QPalette::Dark);
        const QColor light = w->palette().color(QPalette::Light);
        // The places are in twips, all divisible by 15. 840 is pixel 56, so pixel 55 has to be
        // dark and pixel 56 light.
        for (const int x : {840, 1740, 2640, 3180, 3720}) {
            QCOMPARE(image.pixelColor(x / 15 - 1, 10).rgb(), dark.rgb());
            QCOMPARE(image.pixelColor(x / 15, 10).rgb(), light.rgb());
        }
    }

    void theWindowManagerIsToldTheLeastSize() {
        OpenMainWindow w;
        // Qt's minimum size leaves out the window manager's frame, while the least size counts it,
        // so the frame is added back before comparing. 7220 x 5000 twips are 481.3 x 333.3 pixels,
        // cut down to 481 x 333.
        const QSize frame = w->frameGeometry().size() - w->size();
        QCOMPARE(w->minimumSize() + frame, QSize(481, 333));
    }

    void aPaneNeverGetsLowerThanItsLeast_data() {
        QTest::addColumn<float>("barTop");
        QTest::addColumn<bool>("sourcePaneAtLeast");
        QTest::addColumn<bool>("shrunkByTheUser");
        QTest::newRow("source pane") << 1100.0f << true << false;
        QTest::newRow("encrypted pane") << 9000.0f << false << false;
        QTest::newRow("source pane, user at the least height") << 1100.0f << true << true;
        QTest::newRow("encrypted pane, user at the least height") << 20000.0f << false << true;
    }

    // Shrinking from a bar place near one end pushes that pane under its least
    // height. The user's drag of the window's edge stops at the least height in
    // pixels, a little less than 5000 twips.
    void aPaneNeverGetsLowerThanItsLeast() {
        QFETCH(float, barTop);
        QFETCH(bool, sourcePaneAtLeast);
        QFETCH(bool, shrunkByTheUser);
        OpenMainWindow w;
        w->setHeight(9000);
        // Gripping the bar at its very top makes the grab offset zero, so a move by the difference
        // between the wanted and the present place aims the bar's top at barTop itself. Both kinds
        // of barTop lie beyond what the panes' least heights allow, which leaves the bar at one
        // end of its range before the window shrinks.
        pressBar(*w, 0);
        dragBar(*w, barTop - w->Image1->topTwips());
        releaseBar(*w, 0);
        // resize counts in pixels and is held at the minimum size, 333 pixels or 4995 twips with
        // the frame; setHeight asks for 5000 twips outright. Both ways have to end at 5000.
        if (shrunkByTheUser)
            w->resize(w->width(), 0);
        else
            w->setHeight(5000);
        QCOMPARE(w->heightTwips(), 5000.0f);
        verifyArrangement(*w);
        const float client = w->clientHeightTwips();
        // Each expected place follows from the pane that is held at 1000. The source pane ends at
        // 420 + 1000 = 1420, the bar takes 50, and the encrypted pane gets what is left above the
        // bottom 300: client - 300 - 1470 = client - 1770. From the other end the encrypted pane
        // starts at client - 1300 and the bar at client - 1350, which leaves the source pane
        // client - 1350 - 420, again client - 1770.
        if (sourcePaneAtLeast) {
            QCOMPARE(w->Text1->heightTwips(), 1000.0f);
            QCOMPARE(w->Image1->topTwips(), 1420.0f);
            QCOMPARE(w->Text2->topTwips(), 1470.0f);
            QCOMPARE(w->Text2->heightTwips(), client - 1770);
        } else {
            QCOMPARE(w->Text2->heightTwips(), 1000.0f);
            QCOMPARE(w->Text2->topTwips(), client - 1300);
            QCOMPARE(w->Image1->topTwips(), client - 1350);
            QCOMPARE(w->Text1->heightTwips(), client - 1770);
        }
    }

    void draggingMovesTheGrabbedPointWithThePointer() {
        OpenMainWindow w;
        w->setHeight(8000);
        const float start = w->Image1->topTwips();
        pressBar(*w, 30);
        QVERIFY(w->dragging());
        // Gripped 30 below its top and pulled to 630, the bar moves by 600, not 630. The pointer
        // is then 30 below the new top, which is why the release comes at 30.
        dragBar(*w, 30 + 600);
        QCOMPARE(w->Image1->topTwips(), start + 600);
        verifyArrangement(*w);
        releaseBar(*w, 30);
        QVERIFY(!w->dragging());
        // The left button is still reported as held here, so only the release can be what keeps
        // the bar in place.
        dragBar(*w, 30 + 600);
        QCOMPARE(w->Image1->topTwips(), start + 600);
    }

    void theGrabOffsetIsRoundedHalfToEven_data() {
        QTest::addColumn<float>("grab");
        QTest::addColumn<float>("kept");
        // 2.5 and 3.5 pixels: both halves go to the even neighbour.
        QTest::newRow("37.5 keeps 38") << 37.5f << 38.0f;
        QTest::newRow("52.5 keeps 52") << 52.5f << 52.0f;
    }

    void theGrabOffsetIsRoundedHalfToEven() {
        QFETCH(float, grab);
        QFETCH(float, kept);
        OpenMainWindow w;
        w->setHeight(8000);
        const float start = w->Image1->topTwips();
        pressBar(*w, grab);
        dragBar(*w, grab + 300);
        // What is subtracted is the rounded offset, so the bar lands half a twip off the pointer's
        // own movement: 300 + 37.5 - 38 = 299.5 in the first row and 300 + 52.5 - 52 = 300.5 in
        // the second. Rounding halves upwards would keep 53 there and give 299.5.
        QCOMPARE(w->Image1->topTwips(), start + 300 + grab - kept);
    }

    void aDragEndsAtAPanesLeast_data() {
        QTest::addColumn<float>("move");
        QTest::newRow("upwards") << -20000.0f;
        QTest::newRow("downwards") << 20000.0f;
    }

    void aDragEndsAtAPanesLeast() {
        QFETCH(float, move);
        OpenMainWindow w;
        w->setHeight(8000);
        pressBar(*w, 30);
        dragBar(*w, 30 + move);
        // Reaching the limit ends the drag by itself, before any release.
        QVERIFY(!w->dragging());
        if (move < 0) {
            QCOMPARE(w->Text1->heightTwips(), 1000.0f);
            QCOMPARE(w->Image1->topTwips(), 1420.0f);
        } else {
            QCOMPARE(w->Text2->heightTwips(), 1000.0f);
            QCOMPARE(w->Text2->topTwips() + w->Text2->heightTwips(), w->clientHeightTwips() - 300);
        }
        const float limit = w->Image1->topTwips();
        // The pointer goes back the other way with the button still down. A drag that was merely
        // held at the limit would follow it; an ended one leaves the bar where it is.
        dragBar(*w, -move);
        QCOMPARE(w->Image1->topTwips(), limit);
    }

    void onlyTheLeftButtonAloneDrags_data() {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("held");
        QTest::newRow("right button") << int(Qt::RightButton) << int(Qt::RightButton);
        QTest::newRow("left and right")
            << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton);
    }

    // In the second row the press is an ordinary left one and only the move reports both buttons,
    // so the held buttons have to be looked at on each move, not just at the press. The refused
    // move is treated as plain hovering and shows the bar's hint in the status line.
    void onlyTheLeftButtonAloneDrags() {
        QFETCH(int, pressed);
        QFETCH(int, held);
        OpenMainWindow w;
        w->setHeight(8000);
        const float start = w->Image1->topTwips();
        pressBar(*w, 30, Qt::MouseButton(pressed));
        dragBar(*w, 500, Qt::MouseButtons(held));
        QCOMPARE(w->Image1->topTwips(), start);
        QCOMPARE(w->LabelStatus->text(), splitterHint.toString());
        releaseBar(*w, 30, Qt::RightButton);
        QVERIFY(!w->dragging());
    }

    void aMinimisedWindowIsLeftAloneAndLaidOutWhenRestored() {
        OpenMainWindow w;
        w->setHeight(7000);
        const float barTop = w->Image1->topTwips();
        w->showMinimized();
        QTRY_VERIFY(w->isMinimized());
        // The new height is taken while the window is minimised, but the bar must not move yet.
        // The layout for it is made up for on restoring, when the bar's share of the greater
        // height puts it lower than before.
        w->setHeight(9000);
        QCOMPARE(w->Image1->topTwips(), barTop);
        w->showNormal();
        QTRY_VERIFY(!w->isMinimized());
        verifyArrangement(*w);
        QVERIFY(w->Image1->topTwips() > barTop);
    }
};

TAINOSLOV_TEST_MAIN(LayoutTest)
#include "test_layout.moc"
