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
    enum class Answer { yes, alternative, no };

    // Да / Нет, with Нет as the safe default.
    static bool askYesNo(QWidget* owner, const QString& text);
    // Да / the alternative / Нет, with Нет as the safe default.
    static Answer askYesAlternativeNo(QWidget* owner, const QString& text,
                                      const QString& alternative);
    static void warn(QWidget* owner, const QString& text);

    // Unanswered questions come back Нет, and so does the alternative to a
    // Да / Нет question; reset ends the interception.
    static void interceptForTests();
    static void queueAnswerForTests(bool yes);
    static void queueAnswerForTests(Answer answer);
    static QStringList recordedForTests();
    static void resetForTests();
};

} // namespace forms
