// A screen reader can tell every control of the main window apart.
#include "main_window_fixture.h"
#include "test_main.h"

#include <QAccessible>
#include <QLineEdit>

using main_window::Command;
using main_window::decryptTip;
using main_window::encryptedPaneName;
using main_window::encryptTip;
using main_window::sourcePaneName;
using test_support::OpenMainWindow;

namespace {

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyButtonIsNamedByItsToolTip() {
        OpenMainWindow w;
        QStringList names;
        for (forms::PictureButton* button : w->Command1) {
            QVERIFY(!button->toolTip().isEmpty());
            QCOMPARE(accessibleName(button), button->toolTip());
            names << accessibleName(button);
        }
        names.removeDuplicates();
        QCOMPARE(names.size(), int(w->Command1.size()));
    }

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
        QVERIFY(!face->text(QAccessible::Value).contains(QStringLiteral("secret-key")));
    }
};

TAINOSLOV_TEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
