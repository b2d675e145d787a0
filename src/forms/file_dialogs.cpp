#include "forms/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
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

// The folder of the last file chosen in this run, where the next dialog starts.
QString& lastFolder() {
    static QString folder;
    return folder;
}

bool answerQueued() {
    return !interception().answers.empty();
}

std::optional<QString> takeQueuedAnswer() {
    std::optional<QString> answer = interception().answers.front();
    interception().answers.pop_front();
    return answer;
}

const QString everyFilePattern = QStringLiteral("*.*");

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
        if (patterns.contains(everyFilePattern))
            model->setNameFilters({QStringLiteral("*")});
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, apply);
    apply(dialog.selectedNameFilter());
}

// The dialog sizes its columns for short English texts ("128.88 GB",
// "mp3Folder"), so longer sizes and types are cut. Once a folder is listed, every
// column gets the width its texts need, and the dialog grows to show them all, as
// far as the screen allows.
void fitColumns(QFileDialog& dialog, QTreeView& view) {
    // Public only on the base class.
    const QAbstractItemView& items = view;
    QHeaderView* header = view.header();
    int needed = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int width =
            std::max({items.sizeHintForColumn(column), header->sectionSizeHint(column),
                      column == 0 ? header->sectionSize(column) : 0});
        header->resizeSection(column, width);
        needed += width;
    }
    const int missing = needed - view.viewport()->width();
    if (missing <= 0)
        return;
    const int frame = dialog.frameGeometry().width() - dialog.width();
    const int widest = dialog.screen()->availableGeometry().width() - frame;
    dialog.resize(std::min(dialog.width() + missing, widest), dialog.height());
}

void fitColumnsWhenListed(QFileDialog& dialog) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (model == nullptr || view == nullptr)
        return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view,
                     [&dialog, view] { fitColumns(dialog, *view); });
}

// Not where the dialog last looked, nor a folder remembered from an earlier run.
void startInLastFolder(QFileDialog& dialog) {
    const QString& folder = lastFolder();
    const bool usable = !folder.isEmpty() && QFileInfo(folder).isDir();
    dialog.setDirectory(usable ? folder : QDir::currentPath());
}

void prepare(QFileDialog& dialog, const QStringList& filters) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    letEveryFilePatternMatchAll(dialog);
    fitColumnsWhenListed(dialog);
    startInLastFolder(dialog);
}

std::optional<QString> remembered(std::optional<QString> chosen) {
    if (chosen)
        lastFolder() = QFileInfo(*chosen).absolutePath();
    return chosen;
}

std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return remembered(dialog.selectedFiles().constFirst());
}

} // namespace

std::optional<QString> FileDialogs::askSaveFileName(QWidget* owner, const QString& proposedName,
                                                    const QStringList& filters) {
    interception().requests.append({Request::Kind::save, proposedName, filters});
    if (answerQueued())
        return remembered(takeQueuedAnswer());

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
    interception().requests.append({Request::Kind::open, QString(), filters});
    if (answerQueued())
        return remembered(takeQueuedAnswer());

    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepare(dialog, filters);
    return chosenFile(dialog);
}

void FileDialogs::queueAnswerForTests(std::optional<QString> answer) {
    interception().answers.push_back(std::move(answer));
}

QList<FileDialogs::Request> FileDialogs::recordedForTests() {
    return interception().requests;
}

void FileDialogs::resetForTests() {
    interception() = {};
    lastFolder().clear();
}

} // namespace forms
