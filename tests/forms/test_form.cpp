// The windows' lives: load and unload with their handlers in order, the
// collection of loaded windows, the program's end, and modal showing nested.
#include "forms/form.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

using forms::Form;
using forms::Forms;

namespace {

enum class Refusal { none, inQueryUnload, inUnload };

// A window that writes each handler it runs into a shared log.
class LoggingForm : public Form {
public:
    // The log is kept by reference and shared by the windows of a test, which is what makes the
    // order between them visible; it must outlive them.
    LoggingForm(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}

    Refusal refusal = Refusal::none;
    // Both callbacks run after the handler has logged itself and before Cancel is set, so what a
    // callback unloads is logged after the handler that caused it.
    std::function<void()> onQueryUnload;
    std::function<void()> onUnload;

protected:
    void Form_Load() override { log_ << name_ + QStringLiteral(" load"); }
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override {
        log_ << name_ + QStringLiteral(" query unload %1").arg(UnloadMode);
        if (onQueryUnload)
            onQueryUnload();
        // Cancel is passed by reference; left untouched it lets the unload go on.
        if (refusal == Refusal::inQueryUnload)
            Cancel = -1;
    }
    void Form_Unload(std::int16_t& Cancel) override {
        log_ << name_ + QStringLiteral(" unload");
        if (onUnload)
            onUnload();
        if (refusal == Refusal::inUnload)
            Cancel = -1;
    }

private:
    QString name_;
    QStringList& log_;
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    // New hooks for each test and each data row, so the count of program ends starts again.
    void init() {
        log_.clear();
        hooks_.emplace();
    }

    void cleanup() {
        // Takes the last window each time, so the index stays valid as the collection shrinks. The
        // loop ends only when the collection is empty, so a window still in it must not refuse.
        while (Forms::count() > 0)
            Forms::Unload(Forms::at(Forms::count() - 1));
        hooks_.reset();
    }

    void windowsLoadOnceAndStayInLoadOrder() {
        LoggingForm a(QStringLiteral("a"), log_);
        LoggingForm b(QStringLiteral("b"), log_);
        QVERIFY(!a.isLoaded());
        Forms::Load(a);
        Forms::Load(b);
        // The second load of a window must neither run its handler again nor move it behind b.
        Forms::Load(a);
        QCOMPARE(log_, QStringList({QStringLiteral("a load"), QStringLiteral("b load")}));
        QCOMPARE(Forms::count(), 2);
        QCOMPARE(&Forms::at(0), &a);
        QCOMPARE(&Forms::at(1), &b);
        QVERIFY(a.isLoaded() && Forms::isLoaded(b));
    }

    void unloadAsksFirstThenUnloadsAndForgets_data() {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("by code") << false;
        QTest::newRow("by the close box") << true;
    }

    void unloadAsksFirstThenUnloadsAndForgets() {
        QFETCH(bool, byCloseBox);
        LoggingForm a(QStringLiteral("a"), log_);
        LoggingForm b(QStringLiteral("b"), log_);
        Forms::Load(a);
        Forms::Load(b);
        b.show();
        // Drops the load entries, so the comparison below sees the unload alone.
        log_.clear();
        if (byCloseBox)
            b.close();
        else
            Forms::Unload(b);
        // The mode handed to the query handler is what tells the two ways of closing apart; the
        // handlers and their order are the same.
        const int mode = byCloseBox ? forms::unloadByCloseBox : forms::unloadByCode;
        QCOMPARE(log_, QStringList({QStringLiteral("b query unload %1").arg(mode),
                                    QStringLiteral("b unload")}));
        QVERIFY(!b.isLoaded());
        QVERIFY(!b.isVisible());
        QCOMPARE(Forms::count(), 1);
        QCOMPARE(&Forms::at(0), &a);
        // Window a is still loaded, so the program must not have ended.
        QCOMPARE(hooks_->programEnds(), 0);
    }

    void aRefusedUnloadKeepsTheWindow_data() {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QStringList>("handlers");
        // A refusal in the query handler keeps the unload handler from running at all, so this row
        // lists one handler and the next row two.
        QTest::newRow("in query unload")
            << Refusal::inQueryUnload << QStringList({QStringLiteral("a query unload 1")});
        QTest::newRow("in unload")
            << Refusal::inUnload
            << QStringList({QStringLiteral("a query unload 1"), QStringLiteral("a unload")});
    }

    void aRefusedUnloadKeepsTheWindow() {
        QFETCH(Refusal, refusal);
        QFETCH(QStringList, handlers);
        LoggingForm a(QStringLiteral("a"), log_);
        a.refusal = refusal;
        Forms::Load(a);
        a.show();
        log_.clear();
        Forms::Unload(a);
        QCOMPARE(log_, handlers);
        QVERIFY(a.isLoaded());
        QVERIFY(a.isVisible());
        QCOMPARE(hooks_->programEnds(), 0);
        // Withdrawn so that a later unload of this window is not refused again.
        a.refusal = Refusal::none;
    }

    void unloadingAWindowFromItsOwnUnloadDoesNothing() {
        LoggingForm a(QStringLiteral("a"), log_);
        // An unload already under way must swallow these calls; otherwise each handler would start
        // itself again through its callback.
        a.onQueryUnload = [&] { Forms::Unload(a); };
        a.onUnload = [&] { Forms::Unload(a); };
        Forms::Load(a);
        log_.clear();
        Forms::Unload(a);
        QCOMPARE(log_,
                 QStringList({QStringLiteral("a query unload 1"), QStringLiteral("a unload")}));
        QVERIFY(!a.isLoaded());
        QCOMPARE(hooks_->programEnds(), 1);
    }

    // As the main window does: its unload takes the other windows with it, and
    // the program ends once, after the last of them.
    void theProgramEndsWhenTheLastWindowGoes() {
        LoggingForm main(QStringLiteral("main"), log_);
        LoggingForm other(QStringLiteral("other"), log_);
        main.onUnload = [&] {
            QCOMPARE(hooks_->programEnds(), 0);
            Forms::Unload(other);
            // The other window is gone, but main is still in the middle of its own unload and
            // counts as the last one; the end may come only when it is through.
            QCOMPARE(hooks_->programEnds(), 0);
        };
        Forms::Load(main);
        Forms::Load(other);
        log_.clear();
        Forms::Unload(main);
        QCOMPARE(
            log_,
            QStringList({QStringLiteral("main query unload 1"), QStringLiteral("main unload"),
                         QStringLiteral("other query unload 1"), QStringLiteral("other unload")}));
        QCOMPARE(Forms::count(), 0);
        QCOMPARE(hooks_->programEnds(), 1);
    }

    void aDestroyedWindowLeavesTheCollection() {
        LoggingForm a(QStringLiteral("a"), log_);
        Forms::Load(a);
        {
            // This window goes out of scope without an unload, so its destructor must take it out
            // of the collection, which would otherwise keep a dangling entry.
            LoggingForm b(QStringLiteral("b"), log_);
            Forms::Load(b);
            QCOMPARE(Forms::count(), 2);
        }
        QCOMPARE(Forms::count(), 1);
        QCOMPARE(&Forms::at(0), &a);
    }

    void showModalLoadsTheWindowAndReturnsWhenItGoes_data() {
        QTest::addColumn<bool>("byUnload");
        QTest::newRow("hidden") << false;
        QTest::newRow("unloaded") << true;
    }

    void showModalLoadsTheWindowAndReturnsWhenItGoes() {
        QFETCH(bool, byUnload);
        LoggingForm dialog(QStringLiteral("dialog"), log_);
        bool shownModal = false;
        bool goneWhenAsked = false;
        // showModal does not return while the window is up, so the checks are queued beforehand
        // and run inside its event loop.
        QTimer::singleShot(0, &dialog, [&] {
            shownModal = dialog.isVisible() && dialog.isModal() && dialog.isLoaded();
            if (byUnload)
                Forms::Unload(dialog);
            else
                dialog.hide();
            // Recorded before the final hide, which would make the answer true in any case.
            goneWhenAsked = !dialog.isVisible();
            // Ends the wait even where the window stayed, so that the test fails
            // instead of hanging.
            dialog.hide();
        });
        dialog.showModal();
        QVERIFY(shownModal);
        QVERIFY(goneWhenAsked);
        // Hiding ends the modal wait but leaves the window loaded; unloading ends both.
        QCOMPARE(dialog.isLoaded(), !byUnload);
        // The test never calls Load, so this entry comes from showModal itself.
        QCOMPARE(log_.first(), QStringLiteral("dialog load"));
    }

    // A dialog opened from a dialog: each call returns when its own window goes,
    // the inner one first, and the outer one waits meanwhile.
    void modalWindowsNest() {
        LoggingForm outer(QStringLiteral("outer"), log_);
        LoggingForm inner(QStringLiteral("inner"), log_);
        QStringList returns;
        bool outerWaitedShown = false;
        // The outer window's event loop runs this callback, which opens the inner window and so
        // starts a second loop inside the first. The inner callback ends that second loop, and
        // control comes back here behind inner.showModal().
        QTimer::singleShot(0, &outer, [&] {
            QTimer::singleShot(0, &inner, [&] {
                outerWaitedShown = outer.isVisible();
                inner.hide();
            });
            inner.showModal();
            returns << QStringLiteral("inner");
            // Queued and not called directly, so the outer window goes in a later turn of its own
            // loop, after the inner call has returned.
            QTimer::singleShot(0, &outer, [&] { outer.hide(); });
        });
        outer.showModal();
        returns << QStringLiteral("outer");
        QCOMPARE(returns, QStringList({QStringLiteral("inner"), QStringLiteral("outer")}));
        QVERIFY(outerWaitedShown);
        QVERIFY(!outer.isVisible() && !inner.isVisible());
    }

private:
    QStringList log_;
};

TAINOSLOV_TEST_MAIN(FormTest)
#include "test_form.moc"
