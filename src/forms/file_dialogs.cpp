#include "forms/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <deque>

namespace forms {

namespace {

struct Interception {
    std::deque<std::optional<QString>> answers;
    QList<FileDialogs::Request> requests;
};

Interception& interception() {
    static Interception state;
    return state;
}

bool answerQueued() {
    return !interception().answers.empty();
}

std::optional<QString> takeQueuedAnswer() {
    std::optional<QString> answer = interception().answers.front();
    interception().answers.pop_front();
    return answer;
}

const QString EveryFilePattern = QStringLiteral("*.*");

// The patterns between the parentheses at the end of a filter text.
QStringList patternsOf(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(u'(');
    const qsizetype close = filter.lastIndexOf(u')');
    if (open < 0 || close < open)
        return {};
    return filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
}

// The dialog's own matching wants a dot for "*.*"; users expect it to list every file.
void letEveryFilePatternMatchAll(QFileDialog& dialog) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return;
    const auto apply = [model](const QString& filter) {
        const QStringList patterns = patternsOf(filter);
        if (patterns.contains(EveryFilePattern))
            model->setNameFilters({QStringLiteral("*")});
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, apply);
    apply(dialog.selectedNameFilter());
}

void prepare(QFileDialog& dialog, const QStringList& filters) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    letEveryFilePatternMatchAll(dialog);
}

std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> FileDialogs::askSaveFileName(QWidget* owner, const QString& proposedName,
                                                    const QStringList& filters) {
    interception().requests.append({Request::Kind::Save, proposedName, filters});
    if (answerQueued())
        return takeQueuedAnswer();

    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Filters first: choosing a filter would put its extension into the proposed name.
    prepare(dialog, filters);
    const QFileInfo proposed(proposedName);
    if (proposedName.contains(u'/'))
        dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    return chosenFile(dialog);
}

std::optional<QString> FileDialogs::askOpenFileName(QWidget* owner, const QStringList& filters) {
    interception().requests.append({Request::Kind::Open, QString(), filters});
    if (answerQueued())
        return takeQueuedAnswer();

    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepare(dialog, filters);
    return chosenFile(dialog);
}

void FileDialogs::answerNext(std::optional<QString> answer) {
    interception().answers.push_back(std::move(answer));
}

QList<FileDialogs::Request> FileDialogs::requestsForTests() {
    return interception().requests;
}

void FileDialogs::clearForTests() {
    interception().answers.clear();
    interception().requests.clear();
}

} // namespace forms
