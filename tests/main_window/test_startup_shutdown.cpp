// Start-up with the remembered placement and the command-line file, and the
// close sequence that stores the placement.
#include "main_window_fixture.h"
#include "platform/executable_name.h"
#include "platform/registry_hive.h"
#include "settings/settings_store.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

using main_window::Command;
using test_support::OpenMainWindow;

namespace {

// The tests seed the settings store with a placement, load the main window, change or close it,
// and read back what was stored. storePlacement and storedValue share positionPath, which contains
// the executable's name, as the window's own path does. Each test and each data row gets a fresh
// configuration folder from init, so a value seen in the store was written during that same row.
// Placements are in twips, while Qt's own resize and size calls work in pixels.
QString positionPath() {
    return QStringLiteral("Software\\") + platform::executableName() + QStringLiteral("\\Position");
}

// An empty optional leaves its value unwritten, which is how the data rows describe a missing
// setting. The key itself is created even if all four are empty.
void storePlacement(std::optional<int> width, std::optional<int> height, std::optional<int> left,
                    std::optional<int> top) {
    settings::CreateKey(settings::HKEY_CURRENT_USER, positionPath());
    const auto store = [](const char* name, std::optional<int> value) {
        if (value) {
            settings::SaveDwordValue(settings::HKEY_CURRENT_USER, positionPath(),
                                     QString::fromLatin1(name), *value);
        }
    };
    store("MeWidth", width);
    store("MeHeight", height);
    store("MeLeft", left);
    store("MeTop", top);
}

// A value that was not written reads as 0, as the first-run test shows, so 0 does not prove that
// something was stored.
int storedValue(const char* name) {
    return settings::GetDwordValue(settings::HKEY_CURRENT_USER, positionPath(),
                                   QString::fromLatin1(name));
}

} // namespace

class StartupShutdownTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    // Each test starts as on a machine where the program never ran.
    void init() {
        // emplace destroys the previous temporary folder, and the settings in it, before it makes
        // the new one.
        config_.emplace();
        // Has to be set before a window or a helper touches the settings, or they would go to the
        // user's real configuration.
        qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
        hooks_.emplace();
    }
    void cleanup() { hooks_.reset(); }

    void theFirstRunOpensCentredAtTheLeastSize() {
        OpenMainWindow w;
        QCOMPARE(w->widthTwips(), 7220.0f);
        QCOMPARE(w->heightTwips(), 5000.0f);
        // Half of the space left over: a screen 15360 twips wide gives (15360 - 7220) / 2 = 4070.
        QCOMPARE(w->leftTwips(), (forms::Form::screenWidthTwips() - 7220) / 2);
        QCOMPARE(w->topTwips(), (forms::Form::screenHeightTwips() - 5000) / 2);
        QCOMPARE(w->currentPane(), 1);
        QCOMPARE(w->positionRegPath(), positionPath());
        // CreateKey would make a missing key itself, so it is the result code that shows the key
        // was already there after loading.
        QCOMPARE(settings::CreateKey(settings::HKEY_CURRENT_USER, positionPath()),
                 settings::REG_OPENED_EXISTING_KEY);
        // Opening creates the key but stores no placement in it yet.
        QCOMPARE(storedValue("MeWidth"), 0);
    }

    void theStoredPlacementIsApplied_data() {
        const float screenWidth = forms::Form::screenWidthTwips();
        const float screenHeight = forms::Form::screenHeightTwips();
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<std::optional<int>>("height");
        QTest::addColumn<std::optional<int>>("left");
        QTest::addColumn<std::optional<int>>("top");
        QTest::addColumn<QRectF>("expected");
        using O = std::optional<int>;
        // The inputs run width, height, left, top, but QRectF takes left, top, width, height.
        QTest::newRow("all four") << O(8000) << O(6000) << O(300) << O(450)
                                  << QRectF(300, 450, 8000, 6000);
        QTest::newRow("width missing")
            << O() << O(6000) << O(300) << O(450) << QRectF(300, 450, 7220, 6000);
        // Unlike on a first run, the key exists here, so the missing left and top count as 0 and
        // the window is not centred.
        QTest::newRow("all missing") << O() << O() << O() << O() << QRectF(0, 0, 7220, 5000);
        // A width beyond the screen is cut to the screen's and the left edge goes to 0 instead of
        // the stored 300. The vertical placement is untouched.
        QTest::newRow("wider than the screen") << O(int(screenWidth) + 900) << O(6000) << O(300)
                                               << O(450) << QRectF(0, 450, screenWidth, 6000);
        QTest::newRow("higher than the screen") << O(8000) << O(int(screenHeight) + 900) << O(300)
                                                << O(450) << QRectF(300, 0, 8000, screenHeight);
        // Too small a size is raised to the least one without moving the window.
        QTest::newRow("lower than the least")
            << O(8000) << O(3000) << O(300) << O(450) << QRectF(300, 450, 8000, 5000);
        QTest::newRow("narrower than the least")
            << O(4000) << O(6000) << O(300) << O(450) << QRectF(300, 450, 7220, 6000);
        // From -3000 a width of 8000 still reaches to 5000 on the screen, so the place is kept.
        QTest::newRow("partly off the screen")
            << O(8000) << O(6000) << O(-3000) << O(450) << QRectF(-3000, 450, 8000, 6000);
        // An unreachable place is replaced on both axes, even if one of them was usable, while the
        // stored size is kept.
        const QRectF centred((screenWidth - 8000) / 2, (screenHeight - 6000) / 2, 8000, 6000);
        QTest::newRow("title bar above the screen")
            << O(8000) << O(6000) << O(300) << O(-1500) << centred;
        QTest::newRow("beyond the right edge")
            << O(8000) << O(6000) << O(int(screenWidth) + 15) << O(450) << centred;
        // The top edge is still 150 twips inside the screen, but so thin a strip counts as out of
        // reach.
        QTest::newRow("beyond the bottom edge")
            << O(8000) << O(6000) << O(300) << O(int(screenHeight) - 150) << centred;
    }

    void theStoredPlacementIsApplied() {
        QFETCH(std::optional<int>, width);
        QFETCH(std::optional<int>, height);
        QFETCH(std::optional<int>, left);
        QFETCH(std::optional<int>, top);
        QFETCH(QRectF, expected);
        // The values must be in the store before Load, which applies them.
        storePlacement(width, height, left, top);
        main_window::Form1 w;
        forms::Forms::Load(w);
        QCOMPARE(QRectF(w.leftTwips(), w.topTwips(), w.widthTwips(), w.heightTwips()), expected);
        forms::Forms::Unload(w);
    }

    void closingStoresThePlacementAndEndsTheProgram_data() {
        QTest::addColumn<QPointF>("place");
        QTest::addColumn<QPoint>("stored");
        QTest::newRow("whole twips") << QPointF(150, 225) << QPoint(150, 225);
        // 150.5 becomes 150 and 226.5 becomes 226. Rounding halves up would give 151 and 227.
        QTest::newRow("halves go to the even neighbour")
            << QPointF(150.5, 226.5) << QPoint(150, 226);
    }

    void closingStoresThePlacementAndEndsTheProgram() {
        QFETCH(QPointF, place);
        QFETCH(QPoint, stored);
        {
            // The inner block destroys this window before the store is read and a second window is
            // opened from it.
            OpenMainWindow w;
            w->setWidth(8100);
            w->setHeight(6300);
            w->setLeft(float(place.x()));
            w->setTop(float(place.y()));
            // Only a change of size records the placement.
            w->setHeight(6315);
            forms::Forms::Unload(*w, forms::unloadByCloseBox);
            QVERIFY(!w->isLoaded());
            QCOMPARE(hooks_->programEnds(), 1);
        }
        QCOMPARE(storedValue("MeWidth"), 8100);
        QCOMPARE(storedValue("MeHeight"), 6315);
        QCOMPARE(storedValue("MeLeft"), stored.x());
        QCOMPARE(storedValue("MeTop"), stored.y());
        // The new window must come up at the rounded place, not at the fractional one the old
        // window had.
        OpenMainWindow again;
        QCOMPARE(QRectF(again->leftTwips(), again->topTwips(), again->widthTwips(),
                        again->heightTwips()),
                 QRectF(stored.x(), stored.y(), 8100, 6315));
    }

    // The window manager stops the user's drag at the least size in pixels,
    // which is not a whole number of twips.
    void closingAtTheLeastSizeStoresIt() {
        OpenMainWindow w;
        w->setWidth(8100);
        w->setHeight(6300);
        // The window's minimum stops this at the least size. At 15 twips to the pixel, 7220 twips
        // are 481.33 pixels, so converting whole pixels back would give 7215 or 7230; the stored
        // width must still be 7220.
        w->resize(0, 0);
        forms::Forms::Unload(*w);
        QCOMPARE(storedValue("MeWidth"), 7220);
        QCOMPARE(storedValue("MeHeight"), 5000);
    }

    void closingWhileMaximisedStoresTheLastNormalPlacement_data() {
        QTest::addColumn<bool>("sizeBeforeState");
        QTest::newRow("the state comes first") << false;
        QTest::newRow("the maximised size comes first") << true;
    }

    void closingWhileMaximisedStoresTheLastNormalPlacement() {
        QFETCH(bool, sizeBeforeState);
        OpenMainWindow w;
        const QSize normal = w->size();
        w->showMaximized();
        // State and size may arrive in separate events, so both are awaited before the size is
        // taken as the maximised one.
        QTRY_VERIFY(w->isMaximized() && w->size() != normal);
        // The first maximising serves to learn this size, which the second data row needs while
        // the window is still normal.
        const QSize maximised = w->size();
        w->showNormal();
        QTRY_VERIFY(!w->isMaximized());
        // Only a change of size records the placement, so the move comes first.
        w->setLeft(300);
        w->setTop(300);
        w->setWidth(7500);
        w->setHeight(5500);
        // Some window managers tell the new size before they tell the state.
        if (sizeBeforeState)
            w->resize(maximised);
        w->showMaximized();
        QTRY_VERIFY(w->isMaximized());
        // Waits until the maximised size has reached the window, so that closing has the chance to
        // store the wrong one.
        QTRY_COMPARE(w->size(), maximised);
        forms::Forms::Unload(*w);
        QCOMPARE(storedValue("MeWidth"), 7500);
        QCOMPARE(storedValue("MeHeight"), 5500);
        QCOMPARE(storedValue("MeLeft"), 300);
        QCOMPARE(storedValue("MeTop"), 300);
    }

    // A window manager may give a restored window its size before its place;
    // the place the normal window moves to is kept all the same.
    void aMoveOfTheNormalWindowIsStoredWhenClosedMaximised() {
        OpenMainWindow w;
        w->setWidth(7500);
        w->setHeight(5500);
        // The move follows the last change of size, the reverse of the test above, so a placement
        // recorded on resizing alone would miss it.
        w->setLeft(300);
        w->setTop(315);
        w->showMaximized();
        // 7500 twips are 500 pixels at 15 twips each, so a greater width shows that the maximised
        // size has arrived.
        QTRY_VERIFY(w->isMaximized() && w->width() > 500);
        forms::Forms::Unload(*w);
        QCOMPARE(storedValue("MeWidth"), 7500);
        QCOMPARE(storedValue("MeHeight"), 5500);
        QCOMPARE(storedValue("MeLeft"), 300);
        QCOMPARE(storedValue("MeTop"), 315);
    }

    void closingDuringARunStopsItAndKeepsTheWindow() {
        OpenMainWindow w;
        w->Text1->setText(QString(300, u'r'));
        // Queued before the click, because click returns after the run is over.
        QTimer::singleShot(0, &*w, [&] { w->close(); });
        w.click(Command::encryptOrDecrypt);
        QVERIFY(w->isLoaded());
        QCOMPARE(w->Text2->text(), QString());
        // Opening alone stores no width, so this value comes from the refused close: the placement
        // is written although the window stays.
        QCOMPARE(storedValue("MeWidth"), 7220);
        QCOMPARE(hooks_->programEnds(), 0);
        // With the run over, the same request now unloads the window.
        w->close();
        QVERIFY(!w->isLoaded());
        QCOMPARE(hooks_->programEnds(), 1);
    }

    void theCommandLineNamesTheFileToOpen_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("opens");
        // The real path is known once the temporary folder exists, so the rows carry placeholders
        // that the test fills in.
        QTest::newRow("quoted path with blanks") << QStringLiteral("\"<file>\"") << true;
        // The blanks do not split an unquoted line; the whole of it is taken as one path.
        QTest::newRow("the same path unquoted") << QStringLiteral("<file>") << true;
        QTest::newRow("two quotes and nothing else") << QStringLiteral("\"\"") << false;
        QTest::newRow("a lone quote") << QStringLiteral("\"") << false;
        // The file exists, but an opening quote without its partner keeps it from being opened.
        QTest::newRow("an opening quote alone") << QStringLiteral("\"<file>") << false;
        QTest::newRow("a directory") << QStringLiteral("<folder>") << false;
        QTest::newRow("a missing file") << QStringLiteral("<folder>/missing.txt") << false;
    }

    void theCommandLineNamesTheFileToOpen() {
        QFETCH(QString, commandLine);
        QFETCH(bool, opens);
        QTemporaryDir folder;
        const QString directory = folder.filePath(QStringLiteral("with blanks"));
        QVERIFY(QDir().mkpath(directory));
        const QString path = directory + QStringLiteral("/note to self.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each Cyrillic letter is a single byte, so the file is not UTF-8, and loading has to
        // convert it to the text expected below.
        file.write("\xCF\xF0\xE8\xE2\xE5\xF2\r\nworld");
        file.close();

        // Both replacements run for every row; one without a placeholder, such as the lone quote,
        // passes through unchanged.
        OpenMainWindow w(QString(commandLine)
                             .replace(QStringLiteral("<file>"), path)
                             .replace(QStringLiteral("<folder>"), directory));
        // A command line that names no usable file must not keep the window from loading.
        QVERIFY(w->isLoaded());
        QCOMPARE(w->currentPane(), 1);
        QCOMPARE(w->mousePointer(), forms::pointerDefault);
        QCOMPARE(w->Text1->text(), opens ? QStringLiteral("Привет\r\nworld") : QString());
        // Tag holds the path of the opened file and stays empty when nothing was opened.
        QCOMPARE(w->Text1->Tag(), opens ? path : QString());
        QCOMPARE(w->Text2->text(), QString());
    }

private:
    // Optional so that init can swap in a new folder; cleanup leaves it, and the last one is
    // removed with the test object.
    std::optional<QTemporaryDir> config_;
};

TAINOSLOV_TEST_MAIN(StartupShutdownTest)
#include "test_startup_shutdown.moc"
