// A screen reader can tell every control of the main window apart.
#include "forms/separator_line.h"
#include "forms/splitter_bar.h"
#include "main_window_fixture.h"
#include "test_hooks.h"
#include "test_main.h"

#include <QAccessible>
#include <QLineEdit>
#include <optional>

using main_window::Command;
using main_window::decryptTip;
using main_window::encryptedPaneName;
using main_window::encryptTip;
using main_window::sourcePaneName;
using test_support::OpenMainWindow;

namespace {

// Qt answers null for an object it has no accessible interface for. That case becomes an empty
// name, so the comparisons against real names fail cleanly instead of crashing.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

// Each test gets fresh hooks from init() and opens its own window as a local variable. The
// window's destructor unloads the forms when the test function returns, also after a failed check,
// so the forms go while the hooks are still in place; cleanup() drops the hooks afterwards.
class AccessibilityTest : public QObject {
    Q_OBJECT

    std::optional<test_support::TestHooks> hooks_;

private slots:
    void init() { hooks_.emplace(); }
    void cleanup() { hooks_.reset(); }

    void everyButtonIsNamedByItsToolTip() {
        OpenMainWindow w;
        QStringList names;
        for (forms::PictureButton* button : w->Command1) {
            QVERIFY(!button->toolTip().isEmpty());
            QCOMPARE(accessibleName(button), button->toolTip());
            names << accessibleName(button);
        }
        // Dropping repeats shortens the list as soon as two buttons share a name, so an unchanged
        // count proves the names differ from one another.
        names.removeDuplicates();
        QCOMPARE(names.size(), int(w->Command1.size()));
    }

    // Clicking into a pane makes it the current one, and the one button then offers decryption for
    // Text2 and encryption for Text1. The click back into Text1 shows that the name changes in
    // both directions and is not set just once.
    void theCipherButtonsNameFollowsItsDirection() {
        OpenMainWindow w;
        w.clickInto(w->Text2);
        QCOMPARE(accessibleName(w->commandButton(Command::encryptOrDecrypt)),
                 decryptTip.toString());
        w.clickInto(w->Text1);
        QCOMPARE(accessibleName(w->commandButton(Command::encryptOrDecrypt)),
                 encryptTip.toString());
    }

    void thePanesHaveNamesOfTheirOwn() {
        OpenMainWindow w;
        QCOMPARE(accessibleName(w->Text1), sourcePaneName.toString());
        QCOMPARE(accessibleName(w->Text2), encryptedPaneName.toString());
        QCOMPARE(accessibleName(w->form2.Text1), QStringLiteral("Ключ"));
    }

    // The key field speaks its name, never the key it holds.
    void theKeyFieldDoesNotTellTheKey() {
        OpenMainWindow w;
        w->form2.Text1->setText(QStringLiteral("secret-key"));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w->form2.Text1);
        QVERIFY(face);
        // The test looks for the key inside the value, so a value that wraps the key in other text
        // fails too.
        QVERIFY(!face->text(QAccessible::Value).contains(QStringLiteral("secret-key")));
    }

    // Nor its length: no count, no caret place, no stars.
    void theKeyFieldDoesNotTellItsLength() {
        OpenMainWindow w;
        w->form2.Text1->setText(QStringLiteral("secret-key"));
        // The key has ten characters, so this puts the caret at its end. A caret reported
        // truthfully would then read 10, and the check for 0 below could not pass by chance.
        w->form2.Text1->setCursorPosition(10);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w->form2.Text1);
        QVERIFY(face);
        QVERIFY(face->state().passwordEdit);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Ключ"));
        QCOMPARE(face->text(QAccessible::Value), QString());
        // The text interface must still exist; it has to answer as if the field were empty. Asking
        // for characters 0 to 10 covers the whole key, so even a row of ten stars would fail the
        // comparison.
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 0);
        QCOMPARE(text->text(0, 10), QString());
        QCOMPARE(text->cursorPosition(), 0);
    }

    void windowsAreAFrameAndADialogNamedByTheirCaptions() {
        OpenMainWindow w;
        QAccessibleInterface* main = QAccessible::queryAccessibleInterface(&*w);
        QCOMPARE(main->role(), QAccessible::Window);
        QCOMPARE(main->text(QAccessible::Name), QStringLiteral("Тайнослов"));
        QAccessibleInterface* key = QAccessible::queryAccessibleInterface(&w->form2);
        QCOMPARE(key->role(), QAccessible::Dialog);
        QCOMPARE(key->text(QAccessible::Name), QStringLiteral("Ключ"));
    }

    // Everything a screen reader meets in the main window has a name, but the
    // splitter bar, which is a separator; the drawn lines are not met at all.
    void theMainWindowHoldsOnlyNamedControlsAndTheSeparator() {
        OpenMainWindow w;
        QAccessibleInterface* main = QAccessible::queryAccessibleInterface(&*w);
        QStringList names;
        int separators = 0;
        // Walks the children by index and checks the tree both ways: the index found for a child
        // must be the one it was fetched by, and its parent must be the main window. A child list
        // that leaves out some widgets has to keep these answers in step.
        for (int i = 0; i < main->childCount(); ++i) {
            QAccessibleInterface* child = main->child(i);
            QVERIFY(child);
            QCOMPARE(main->indexOfChild(child), i);
            QCOMPARE(child->parent()->object(), &*w);
            if (child->role() == QAccessible::Separator) {
                // Image1 is the one child allowed to be a separator. It skips the name check and
                // is counted apart from the named controls.
                QCOMPARE(child->object(), w->Image1);
                ++separators;
                continue;
            }
            // The class name is printed on failure, since a control without a name could not be
            // told from the message otherwise.
            QVERIFY2(!child->text(QAccessible::Name).isEmpty(),
                     child->object()->metaObject()->className());
            names << child->text(QAccessible::Name);
        }
        QCOMPARE(separators, 1);
        // The count is exact, so a control added to or removed from the window fails here until
        // the number is brought up to date.
        QCOMPARE(names.size(), main_window::buttonCount + 3);
        QVERIFY(names.contains(QStringLiteral("Готов к работе")));
        // An index of -1 means that the line is not among the window's children.
        for (forms::SeparatorLine* line : w->Line1)
            QCOMPARE(main->indexOfChild(QAccessible::queryAccessibleInterface(line)), -1);
    }
};

TAINOSLOV_TEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
