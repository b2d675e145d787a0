// Places and sizes in twips read back exactly as set while the pixels stay, and
// as pixels once something else moved them.
#include "forms/form.h"
#include "forms/twips.h"
#include "test_main.h"

#include <QTest>
#include <array>

using forms::TwipsControl;

namespace {

// The order matters: aControlReadsBackWhatWasSet uses the value as an index into x, y, width,
// height.
enum class Side { left, top, width, height };

float read(const TwipsControl& control, Side side) {
    switch (side) {
    case Side::left:
        return control.leftTwips();
    case Side::top:
        return control.topTwips();
    case Side::width:
        return control.widthTwips();
    case Side::height:
        return control.heightTwips();
    }
    // Reached only for a value outside the enumerators, since each case returns.
    return 0;
}

void write(TwipsControl& control, Side side, float twips) {
    switch (side) {
    case Side::left:
        control.setLeft(twips);
        break;
    case Side::top:
        control.setTop(twips);
        break;
    case Side::width:
        control.setWidth(twips);
        break;
    case Side::height:
        control.setHeight(twips);
        break;
    }
}

// A child control of a window, as the forms place theirs.
struct PlacedControl {
    // Members are destroyed in reverse order, so the child is gone before its parent. The other
    // way round, the parent would delete a child that was never allocated on the heap.
    QWidget parent;
    QWidget child{&parent};
    TwipsControl control{child};
};

} // namespace

// Checks the rounding function on its own first, then the setters and getters that keep the
// unrounded twips beside the pixel geometry.
class TwipsTest : public QObject {
    Q_OBJECT

private slots:
    void twipsRoundToTheNearestPixel_data() {
        QTest::addColumn<float>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one pixel") << 15.0f << 1;
        QTest::newRow("an inch") << 1440.0f << 96;
        // 7.4 / 15 is 0.49 and gives 0, while 7.5 / 15 is exactly one half and gives 1. Likewise
        // 7220 / 15 is 481.33 and gives 481.
        QTest::newRow("just under half") << 7.4f << 0;
        QTest::newRow("half rounds away from zero") << 7.5f << 1;
        QTest::newRow("negative half") << -7.5f << -1;
        QTest::newRow("a design size") << 7220.0f << 481;
    }

    void twipsRoundToTheNearestPixel() {
        QFETCH(float, twips);
        QFETCH(int, pixels);
        QCOMPARE(forms::twipsToPixels(twips, 15.0f), pixels);
    }

    void aControlReadsBackWhatWasSet_data() {
        QTest::addColumn<Side>("side");
        QTest::addColumn<float>("twips");
        QTest::addColumn<int>("pixels");
        // None of these values is a whole number of pixels. 1234.5 / 15 is 82.3, so the widget
        // sits at 82; a getter that worked from pixels would return 1230 and fail.
        QTest::newRow("left, between pixels") << Side::left << 1234.5f << 82;
        QTest::newRow("left, negative") << Side::left << -37.0f << -2;
        QTest::newRow("top, a third of a pixel") << Side::top << 5.0f << 0;
        QTest::newRow("width, as the layout computes it") << Side::width << 6855.25f << 457;
        // 2295 / 7 is about 327.86 twips, or 21.86 pixels, which rounds up to 22.
        QTest::newRow("height, a formula's result") << Side::height << 2295.0f / 7 << 22;
    }

    void aControlReadsBackWhatWasSet() {
        QFETCH(Side, side);
        QFETCH(float, twips);
        QFETCH(int, pixels);
        PlacedControl placed;
        write(placed.control, side, twips);
        QCOMPARE(read(placed.control, side), twips);
        const QRect geometry = placed.child.geometry();
        // Picks the pixel value that belongs to the side under test, so one row checks both the
        // twips and the widget.
        const int actual = std::array{geometry.x(), geometry.y(), geometry.width(),
                                      geometry.height()}[std::size_t(side)];
        QCOMPARE(actual, pixels);
    }

    void anotherMoveIsReadInPixels() {
        PlacedControl placed;
        placed.control.moveTwips(1000, 1000, 1000, 1000);
        // Moves the widget behind the control's back. The remembered 1000 twips are then stale,
        // and the getters must return pixels times 15: 10, 20, 30 and 40 become 150, 300, 450 and
        // 600.
        placed.child.setGeometry(10, 20, 30, 40);
        QCOMPARE(placed.control.leftTwips(), 150.0f);
        QCOMPARE(placed.control.topTwips(), 300.0f);
        QCOMPARE(placed.control.widthTwips(), 450.0f);
        QCOMPARE(placed.control.heightTwips(), 600.0f);
    }

    void aNegativeSizeBecomesNone_data() {
        QTest::addColumn<Side>("side");
        QTest::newRow("width") << Side::width;
        QTest::newRow("height") << Side::height;
    }

    void aNegativeSizeBecomesNone() {
        QFETCH(Side, side);
        PlacedControl placed;
        // -100 twips would be about -7 pixels. Both the twips read back and the widget's size must
        // be 0, so the negative number is not remembered either. Positions differ: a negative left
        // is kept.
        write(placed.control, side, -100);
        QCOMPARE(read(placed.control, side), 0.0f);
        QCOMPARE(side == Side::width ? placed.child.width() : placed.child.height(), 0);
    }

    void aWindowsPlaceReadsBackWhatWasSet() {
        forms::Form form;
        // A top-level form follows the same rule as a child control, between pixels and at
        // negative places, even before it is shown.
        form.setLeft(1234.5f);
        form.setTop(-22.5f);
        QCOMPARE(form.leftTwips(), 1234.5f);
        QCOMPARE(form.topTwips(), -22.5f);
    }
};

TAINOSLOV_TEST_MAIN(TwipsTest)
#include "test_twips.moc"
