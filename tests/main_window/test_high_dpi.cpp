// At twice the usual dpi the window keeps its proportions: twips follow the
// screen's dots per inch. CTest runs this with QT_FONT_DPI=192.
#include "forms/splitter_bar.h"
#include "forms/status_label.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"

using main_window::Command;
using test_support::OpenMainWindow;

// The numbers below hold only at 192 dpi, so the tests fail when started without that setting.
class HighDpiTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    void twipsFollowTheScreensDpi() {
        OpenMainWindow w;
        QCOMPARE(w->logicalDpiY(), 192);
        // An inch has 1440 twips, and 1440 / 192 gives 7.5 twips to a pixel.
        QCOMPARE(forms::twipsPerPixel(*w), 7.5f);
    }

    void theWindowAndItsControlsKeepTheirProportions() {
        OpenMainWindow w;
        QCOMPARE(w->frameGeometry().size(), QSize(963, 667));
        // 56 pixels times 7.5 are the 420 twips checked below, and the 8 pixels on the left are 60
        // twips.
        QCOMPARE(w->Text1->geometry().topLeft(), QPoint(8, 56));
        QCOMPARE(w->commandButton(Command::encryptOrDecrypt)->geometry(), QRect(248, 8, 42, 42));
        QCOMPARE(w->Text1->width(), w->width() - 16);
        QCOMPARE(w->LabelStatus->height(), 34);
        QCOMPARE(w->Text1->topTwips(), 420.0f);
        // The encrypted pane ends 300 twips, or 40 pixels, above the bottom of the client area,
        // which leaves room for the 34-pixel status label.
        QCOMPARE(w->Text2->topTwips() + w->Text2->heightTwips(), w->clientHeightTwips() - 300);
    }
};

TAINOSLOV_TEST_MAIN(HighDpiTest)
#include "test_high_dpi.moc"

#include <optional>
