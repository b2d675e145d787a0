// The Save and Open file dialogs. Filters are texts such as "Текстовый файл (*.txt)",
// shown as they are; the pattern "*.*" matches every file, with or without a dot.
// Tests queue the next answers, and every request is recorded.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace forms {

class FileDialogs {
public:
    // nullopt when the user cancels. A proposed name with a folder opens the dialog
    // in that folder; a bare name opens it in the folder of the file last chosen
    // in this run (the current folder when there is none, or it is gone). The
    // dialog asks before the name it returns replaces an existing file.
    static std::optional<QString> askSaveFileName(QWidget* owner, const QString& proposedName,
                                                  const QStringList& filters);
    // Accepts only an existing file. Opens where a bare proposed name would.
    static std::optional<QString> askOpenFileName(QWidget* owner, const QStringList& filters);

    struct Request {
        enum class Kind { save, open };
        Kind kind;
        QString proposedName;
        QStringList filters;
    };

    // The next call returns this answer without showing a dialog, and without
    // asking about replacing a file; a path is remembered as if chosen.
    static void queueAnswerForTests(std::optional<QString> answer);
    static QList<Request> recordedForTests();
    // Also forgets the folder last chosen.
    static void resetForTests();
};

} // namespace forms
