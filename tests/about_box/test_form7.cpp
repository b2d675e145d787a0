// The About window, driven through real clicks and keys.
#include "about_box/form7.h"
#include "build_settings.h"
#include "forms/command_button.h"
#include "forms/label.h"
#include "forms/message_boxes.h"
#include "forms/picture_box.h"
#include "forms/shell.h"
#include "platform/physical_memory.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>

using about_box::Form7;

namespace {

// In the kilobytes the window shows this is 1 048 576. The cast comes before the shift because 1
// << 40 does not fit a 32-bit int.
constexpr std::uint64_t gib = std::uint64_t(1) << 30;
constexpr std::uint64_t tib = std::uint64_t(1) << 40;

// Keys that close the window; none clicks OK instead.
constexpr int none = 0;

// The figure comes with its digits already grouped, as in "1 048 576", so the tests check the
// grouping too.
QString memoryLine(const QString& figure) {
    return QStringLiteral("Доступная физическая память:  ") + figure + QStringLiteral(" КБ");
}

QUrl mailLink() {
    return QUrl(QStringLiteral("mailto:") + QString::fromUtf8(build_settings::contactEmail));
}

// Shows the window modally, as the main window does, and runs whileShown from
// inside its modal loop. Returns whether that closed the window; if not, it is
// hidden afterwards so that the test goes on.
bool showModally(Form7& about, const std::function<void()>& whileShown) {
    // The timer is set before showModal because that call does not return until the window is
    // closed or hidden; its callback then runs inside the modal loop. If the window does not
    // become active, whileShown is skipped and the window hidden, so the caller sees false instead
    // of a test that hangs.
    bool closed = false;
    QTimer::singleShot(0, &about, [&] {
        if (QTest::qWaitForWindowActive(&about))
            whileShown();
        // Read before the hide below, which would make a window that stayed open look closed.
        closed = !about.isVisible();
        if (!closed)
            about.hide();
    });
    forms::Forms::Load(about);
    about.showModal();
    return closed;
}

// Shows without a modal loop, so the test carries on beside the window. For tests that need real
// geometry or mouse events but do not close the window.
bool showAndWait(Form7& about) {
    forms::Forms::Load(about);
    about.show();
    return QTest::qWaitForWindowExposed(&about);
}

// Lets data rows name a control by text, since no window exists yet when the rows are built. A
// name missing from the map makes at() throw, so a mistyped row fails instead of testing nothing.
forms::TwipsControl& controlNamed(const Form7& about, const QString& name) {
    const std::map<QString, forms::TwipsControl*> controls = {
        {"Picture1", about.Picture1},       {"Label1", about.Label1},
        {"Label4", about.Label4},           {"Label3", about.Label3},
        {"Label2", about.Label2},           {"LabelMailTo", about.LabelMailTo},
        {"LabelMemory", about.LabelMemory}, {"Command1", about.Command1},
    };
    return *controls.at(name);
}

// Whether the label's whole caption shows within its box.
bool captionFits(const QLabel& label) {
    // Wraps at the label's own width with height to spare. A single word too long to wrap comes
    // out wider than the label, and too many lines come out taller, so both ways of being cut off
    // are caught.
    const QRect needed = label.fontMetrics().boundingRect(
        QRect(0, 0, label.width(), 10000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        label.text());
    return needed.width() <= label.width() && needed.height() <= label.height();
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and again for each data row, so
// no row sees the hooks, memory figure or loaded windows of another. The tests build their own
// Form7 and set what differs from init before loading it.
class AboutWindowTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() {
        hooks_.emplace();
        // A fixed amount, so that the memory line does not depend on the machine running the
        // tests.
        platform::overridePhysicalMemoryForTests(gib);
    }

    void cleanup() {
        // Takes the last form until none is left, so the loop relies on Unload lowering the count.
        // The hooks go only afterwards, so that whatever unloading sets off still runs under them.
        while (forms::Forms::count() > 0)
            forms::Forms::Unload(forms::Forms::at(forms::Forms::count() - 1));
        hooks_.reset();
    }

    void loadingFillsTitleFileAndVersion() {
        Form7 about;
        forms::Forms::Load(about);
        const QString title = QString::fromUtf8(build_settings::applicationTitle);
        QCOMPARE(about.windowTitle(), QStringLiteral("О Программе \"") + title + u'"');
        QCOMPARE(about.Label1->text(), title);
        // Two spaces separate the program's name from the version. Each arg call fills the lowest
        // marker left, so the order of the calls is major, minor, revision.
        QCOMPARE(about.Label4->text(), QStringLiteral("test_form7  Версия %1.%2.%3")
                                           .arg(build_settings::versionMajor)
                                           .arg(build_settings::versionMinor)
                                           .arg(build_settings::versionRevision));
        QCOMPARE(about.Label3->text(), QString::fromUtf8(build_settings::makerLine));
        QCOMPARE(about.Label2->text(), QStringLiteral("E-mail:"));
        QCOMPARE(about.Command1->text(), QStringLiteral("ОК"));
    }

    // The main window is loaded first, so that its icon is there to be found when the About window
    // loads. The icon is 64 pixels wide and the picture must come out at 32, which shows that it
    // is scaled and not cropped or shown at full size.
    void showsTheMainWindowsIcon() {
        forms::Form mainWindow;
        QPixmap red(64, 64);
        red.fill(Qt::red);
        mainWindow.setWindowIcon(QIcon(red));
        forms::Forms::Load(mainWindow);
        Form7 about;
        forms::Forms::Load(about);
        const QImage picture = about.Picture1->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(32, 32));
        // The middle pixel, well away from edges that scaling might blend.
        QCOMPARE(picture.pixelColor(16, 16), QColor(Qt::red));
    }

    // The rows are bytes against whole kilobytes with the digits in groups of three. 999 has no
    // group and 1 000 is the first that does.
    void memoryFigure_data() {
        QTest::addColumn<std::uint64_t>("bytes");
        QTest::addColumn<QString>("figure");
        QTest::newRow("none") << std::uint64_t(0) << "0";
        QTest::newRow("under a thousand") << std::uint64_t(999 * 1024) << "999";
        QTest::newRow("a thousand") << std::uint64_t(1000 * 1024) << "1 000";
        // 2560 bytes are exactly 2.5 KB. Rounding halves to the even number would give 2, so this
        // row tells the two ways apart; 2559 bytes, one less, go down to 2.
        QTest::newRow("half a kilobyte goes up") << std::uint64_t(2 * 1024 + 512) << "3";
        QTest::newRow("less than half goes down") << std::uint64_t(2 * 1024 + 511) << "2";
        QTest::newRow("1 GiB") << gib << "1 048 576";
        // 4 GiB is 2 to the power 32, so a count cut to 32 bits would show 0.
        QTest::newRow("4 GiB, nothing in the low 32 bits") << 4 * gib << "4 194 304";
        QTest::newRow("16 GiB") << 16 * gib << "16 777 216";
        // The largest count is one byte short of 2 to the power 64 and rounds up to 2 to the power
        // 54 KB. Adding 512 before dividing by 1024 in 64 bits would wrap round and show 0.
        QTest::newRow("1 TiB, ten digits") << tib << "1 073 741 824";
        QTest::newRow("the largest count of bytes")
            << std::numeric_limits<std::uint64_t>::max() << "18 014 398 509 481 984";
    }
    void memoryFigure() {
        QFETCH(std::uint64_t, bytes);
        QFETCH(QString, figure);
        platform::overridePhysicalMemoryForTests(bytes);
        Form7 about;
        forms::Forms::Load(about);
        QCOMPARE(about.LabelMemory->text(), memoryLine(figure));
        QVERIFY(captionFits(*about.LabelMemory));
        // The corner stays put for short and long figures alike; only the far side of the label
        // may move.
        QCOMPARE(about.LabelMemory->leftTwips(), 1020.0f);
        QCOMPARE(about.LabelMemory->topTwips(), 2160.0f);
    }

    // A new window is built for each amount, so a figure kept from the first showing would appear
    // twice and fail. The caption is taken inside the modal loop, before the click that closes the
    // window.
    void everyShowingReadsTheMemoryAgain() {
        QStringList shown;
        for (const std::uint64_t bytes : {gib, 16 * gib}) {
            platform::overridePhysicalMemoryForTests(bytes);
            Form7 about;
            QVERIFY(showModally(about, [&] {
                shown.append(about.LabelMemory->text());
                QTest::mouseClick(about.Command1, Qt::LeftButton);
            }));
        }
        QCOMPARE(shown, QStringList({memoryLine("1 048 576"), memoryLine("16 777 216")}));
    }

    // Left, top, width and height in twips. The button ends at 3240 + 1455 = 4695 across and 2880
    // + 315 = 3195 down, inside the client area of 4830 by 3345 that aFixedDialogWithoutControlBox
    // checks.
    void controlsAtTheirPlaces_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::newRow("Picture1") << "Picture1" << 240.f << 240.f << 540.f << 540.f;
        QTest::newRow("Label4") << "Label4" << 1020.f << 840.f << 2895.f << 195.f;
        QTest::newRow("Label3") << "Label3" << 1020.f << 1140.f << 2895.f << 195.f;
        QTest::newRow("Label2") << "Label2" << 1020.f << 1440.f << 555.f << 255.f;
        QTest::newRow("Command1") << "Command1" << 3240.f << 2880.f << 1455.f << 315.f;
    }
    void controlsAtTheirPlaces() {
        QFETCH(QString, control);
        QFETCH(float, left);
        QFETCH(float, top);
        QFETCH(float, width);
        QFETCH(float, height);
        Form7 about;
        QVERIFY(showAndWait(about));
        const forms::TwipsControl& placed = controlNamed(about, control);
        QCOMPARE(placed.leftTwips(), left);
        QCOMPARE(placed.topTwips(), top);
        QCOMPARE(placed.widthTwips(), width);
        QCOMPARE(placed.heightTwips(), height);
    }

    // Only the corners are listed here; for the size it is enough that the caption fits and the
    // label stays inside the window.
    void captionsShowInFull_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::newRow("Label1") << "Label1" << 1020.f << 240.f;
        QTest::newRow("Label4") << "Label4" << 1020.f << 840.f;
        QTest::newRow("Label3") << "Label3" << 1020.f << 1140.f;
        QTest::newRow("Label2") << "Label2" << 1020.f << 1440.f;
        QTest::newRow("LabelMailTo") << "LabelMailTo" << 1620.f << 1440.f;
        QTest::newRow("LabelMemory") << "LabelMemory" << 1020.f << 2160.f;
    }
    void captionsShowInFull() {
        QFETCH(QString, control);
        QFETCH(float, left);
        QFETCH(float, top);
        Form7 about;
        QVERIFY(showAndWait(about));
        // The cast throws if a row names a control that is not a label, such as Picture1 or
        // Command1.
        auto& label = dynamic_cast<forms::Label&>(controlNamed(about, control));
        QCOMPARE(label.leftTwips(), left);
        QCOMPARE(label.topTwips(), top);
        QVERIFY2(captionFits(label), qPrintable(label.text()));
        // A label that grew to fit its caption could still run past the window's edge, which
        // captionFits alone would not notice.
        QVERIFY(about.rect().contains(label.geometry()));
    }

    // The caption is set after loading, so the label has to resize itself at that moment. Its
    // width must stay at 2910 twips while its height passes 540; growing sideways would also show
    // the whole text but break the layout.
    void aLongTitleWrapsAndGrowsDown() {
        Form7 about;
        forms::Forms::Load(about);
        about.Label1->setCaption(QStringLiteral(
            "Очень длинное название программы, которое не уместится и в три строки"));
        QCOMPARE(about.Label1->widthTwips(), 2910.f);
        QVERIFY(about.Label1->heightTwips() > 540.f);
        QVERIFY(captionFits(*about.Label1));
    }

    void linesShowAsAnEtchedGroove() {
        Form7 about;
        forms::Forms::Load(about);
        // Grabbing paints the window into an image without showing it, so nothing on the screen
        // can cover the lines.
        const QImage image = about.grab().toImage();
        const QPalette& colours = about.palette();
        // The lines run from x 68 to 311 on row 128.
        for (const int x : {68, 190, 311}) {
            // Down one column: background on 126, the dark line on 127, the light one on 128,
            // background again on 129. Checking both neighbours shows that the groove is exactly
            // two pixels high.
            QCOMPARE(image.pixelColor(x, 126).rgb(), colours.color(QPalette::Window).rgb());
            QCOMPARE(image.pixelColor(x, 127).rgb(), colours.color(QPalette::Dark).rgb());
            QCOMPARE(image.pixelColor(x, 128).rgb(), colours.color(QPalette::Light).rgb());
            QCOMPARE(image.pixelColor(x, 129).rgb(), colours.color(QPalette::Window).rgb());
        }
        // One pixel beyond either end, 67 and 312, is background already, which fixes the length
        // as well.
        QCOMPARE(image.pixelColor(67, 128).rgb(), colours.color(QPalette::Window).rgb());
        QCOMPARE(image.pixelColor(312, 128).rgb(), colours.color(QPalette::Window).rgb());
    }

    void aFixedDialogWithoutControlBox() {
        Form7 about;
        QVERIFY(showAndWait(about));
        QCOMPARE(about.clientWidthTwips(), 4830.f);
        QCOMPARE(about.clientHeightTwips(), 3345.f);
        // Equal limits are what keep the user from resizing the window.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        const Qt::WindowFlags flags = about.windowFlags();
        QCOMPARE(about.windowType(), Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        // With the title but none of these, the title bar offers no menu and no buttons, so the
        // window is left to close by OK, Enter and Esc, which closesByOkEnterAndEsc covers.
        for (const Qt::WindowType absent :
             {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint}) {
            QVERIFY(!flags.testFlag(absent));
        }
    }

    void theAddressIsShownAsALink() {
        Form7 about;
        forms::Forms::Load(about);
        const forms::Label& address = *about.LabelMailTo;
        QCOMPARE(address.text(), QString::fromUtf8(build_settings::contactEmail));
        QCOMPARE(address.palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(address.font().underline());
        QCOMPARE(address.font().pointSizeF(), 8.25);
        QCOMPARE(address.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(address.toolTip(), QStringLiteral("Отправить сообщение"));
    }

    void leftPressOnTheAddressOpensAMailAtOnce_data() {
        QTest::addColumn<bool>("desktopTakesIt");
        QTest::newRow("a mail program takes it") << true;
        QTest::newRow("no mail program") << false;
    }

    // Without a mail program the user is told so and gets the address to copy.
    void leftPressOnTheAddressOpensAMailAtOnce() {
        QFETCH(bool, desktopTakesIt);
        // Set before the press: links are then recorded, and the flag plays the desktop's answer
        // to them.
        forms::interceptLinksForTests(desktopTakesIt);
        Form7 about;
        QVERIFY(showAndWait(about));
        // A press without its release, since the mail must open on the press already. The release
        // follows below, where the count of links must still be 1.
        QTest::mousePress(about.LabelMailTo, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(forms::recordedLinksForTests(), QList<QUrl>{mailLink()});
        // The text is compared too, because the expected link is itself a QUrl built from the same
        // address, and a change made in building it would be in both sides above.
        QCOMPARE(forms::recordedLinksForTests().front().toString(),
                 QStringLiteral("mailto:") + QString::fromUtf8(build_settings::contactEmail));
        const QStringList messages = forms::MessageBoxes::recordedForTests();
        QCOMPARE(messages.size(), desktopTakesIt ? 0 : 1);
        if (!desktopTakesIt) {
            QVERIFY(messages.front().endsWith(QStringLiteral("Адрес для письма: ") +
                                              QString::fromUtf8(build_settings::contactEmail)));
        }
        QTest::mouseRelease(about.LabelMailTo, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(forms::recordedLinksForTests().size(), 1);
        QVERIFY(about.isLoaded());
        QVERIFY(about.isVisible());
    }

    // The first two rows vary the button on the address, the others the label under the left
    // button, so both conditions are tested apart.
    void otherPressesOpenNothing_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("right on the address") << "LabelMailTo" << Qt::RightButton;
        QTest::newRow("middle on the address") << "LabelMailTo" << Qt::MiddleButton;
        QTest::newRow("left on the word E-mail") << "Label2" << Qt::LeftButton;
        QTest::newRow("left on the memory line") << "LabelMemory" << Qt::LeftButton;
    }
    void otherPressesOpenNothing() {
        QFETCH(QString, control);
        QFETCH(Qt::MouseButton, button);
        Form7 about;
        QVERIFY(showAndWait(about));
        // Mouse events need a QWidget, which TwipsControl does not offer by itself; the cast
        // reaches the widget side of the same object.
        auto& label = dynamic_cast<QWidget&>(controlNamed(about, control));
        QTest::mouseClick(&label, button, {}, QPoint(4, 4));
        QCOMPARE(forms::recordedLinksForTests(), QList<QUrl>{});
        QVERIFY(about.isVisible());
    }

    void closesByOkEnterAndEsc_data() {
        QTest::addColumn<int>("key");
        // The value none stands for the mouse, so one table covers the click and the three keys.
        QTest::newRow("OK clicked") << none;
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void closesByOkEnterAndEsc() {
        QFETCH(int, key);
        Form7 about;
        // Noted inside the modal loop and compared after it: a failing QCOMPARE returns only from
        // the function it stands in, here the lambda, and the test would go on. If nothing has the
        // focus no key is sent, the window stays open, and the checks below fail.
        QWidget* focused = nullptr;
        const bool closed = showModally(about, [&] {
            focused = QApplication::focusWidget();
            if (key == none)
                QTest::mouseClick(about.Command1, Qt::LeftButton);
            else if (focused)
                QTest::keyClick(focused, Qt::Key(key));
        });
        QCOMPARE(focused, about.Command1);
        QVERIFY(closed);
        // Closing must unload the window, not merely hide it.
        QVERIFY(!forms::Forms::isLoaded(about));
    }
};

TAINOSLOV_TEST_MAIN(AboutWindowTest)
#include "test_form7.moc"
