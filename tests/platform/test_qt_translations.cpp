// Qt's own buttons and dialogs speak the program's language once its
// translations are loaded.
#include "platform/qt_translations.h"
#include "test_main.h"

#include <QDialogButtonBox>
#include <QPushButton>

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so both tests below find the translations
    // already installed.
    void initTestCase() { platform::installQtTranslations(*QCoreApplication::instance(), "ru"); }

    void standardButtonsAreRussian_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("Отмена");
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << QStringLiteral("Да");
        QTest::newRow("no") << int(QDialogButtonBox::No) << QStringLiteral("Нет");
    }

    void standardButtonsAreRussian() {
        QFETCH(int, button);
        QFETCH(QString, text);
        const auto standard = QDialogButtonBox::StandardButton(button);
        QDialogButtonBox box(standard);
        // The box was built with this one button, so the lookup finds it. The & that marks a
        // keyboard shortcut is dropped: "&Да" compares as "Да".
        QCOMPARE(box.button(standard)->text().remove(u'&'), text);
    }

    void fileDialogTextsAreRussian() {
        // translate gives back its source text when it finds no translation, so a different text
        // is proof enough without fixing the wording.
        QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") !=
                QStringLiteral("File &name:"));
    }
};

TAINOSLOV_TEST_MAIN(QtTranslationsTest)
#include "test_qt_translations.moc"
