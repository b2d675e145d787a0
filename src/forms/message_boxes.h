// Questions and warnings in the program's own words. Tests intercept them:
// the next questions take queued answers and every text is recorded instead
// of being shown.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace forms {

class MessageBoxes {
public:
    // Да / Нет, with Нет as the safe default.
    static bool askYesNo(QWidget* owner, const QString& text);
    static void warn(QWidget* owner, const QString& text);

    // Unanswered questions come back Нет; reset ends the interception.
    static void interceptForTests();
    static void queueAnswerForTests(bool yes);
    static QStringList recordedForTests();
    static void resetForTests();
};

} // namespace forms
