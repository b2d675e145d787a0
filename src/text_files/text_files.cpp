#include "text_files/text_files.h"

#include "forms/file_dialogs.h"
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "pane/text_pane.h"
#include "platform/code_page.h"
#include "platform/file_text.h"
#include "platform/regular_file.h"
#include "platform/whole_file_write.h"
#include "text_files/loss_question.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace text_files {

namespace {

const QString textEnding = QStringLiteral(".txt");

QString proposedName(const pane::TextPane& pane, std::int16_t paneNumber) {
    if (!pane.Tag().isEmpty())
        return pane.Tag();
    return paneNumber == 1 ? QStringLiteral("Исходный текст.txt")
                           : QStringLiteral("Шифрованный текст.txt");
}

QString withTextEnding(const QString& path) {
    return path.endsWith(textEnding, Qt::CaseSensitive) ? path : path + textEnding;
}

// The hourglass while a file is read or written; the default pointer afterwards,
// also when the routine gives up.
class BusyPointer {
public:
    explicit BusyPointer(forms::Form& window) : window_(window) {
        window_.setMousePointer(forms::pointerHourglass);
    }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    void restore() { window_.setMousePointer(forms::pointerDefault); }

private:
    forms::Form& window_;
};

// The dialog asked about the name it returned; ".txt" may have made it another file.
bool agreesToReplace(forms::Form& window, const QString& chosen, const QString& completed) {
    if (completed == chosen || !QFileInfo::exists(completed))
        return true;
    return forms::MessageBoxes::askYesNo(
        &window, QStringLiteral("Файл «%1» уже есть.\nЗаменить его?").arg(completed));
}

// The encoding the text came in; a text in the code page asks first when it
// would lose characters there.
std::optional<platform::FileEncoding> encodingForSaving(forms::Form& window,
                                                        const pane::TextPane& pane) {
    if (pane.fileEncoding() != platform::FileEncoding::codePage)
        return pane.fileEncoding();
    return encodingToSaveIn(window, pane.text());
}

// The lower pane holds the cipher's texts, which are code-page bytes.
platform::Detection detectionFor(std::int16_t paneNumber) {
    return paneNumber == 1 ? platform::Detection::utf8OrCodePage
                           : platform::Detection::codePageOnly;
}

// The most bytes a file that fits into a pane can have: a mark and three bytes
// to each UTF-16 unit.
constexpr qint64 mostBytesFitting = 3 + 3 * qint64(pane::TextPane::maxLength);

} // namespace

void SaveTextAs(forms::Form& window, pane::TextPane& pane, std::int16_t paneNumber) {
    const std::optional<platform::FileEncoding> encoding = encodingForSaving(window, pane);
    if (!encoding)
        return;
    const std::optional<QString> answer = forms::FileDialogs::askSaveFileName(
        &window, proposedName(pane, paneNumber), {QStringLiteral("Текстовый файл (*.txt)")});
    if (!answer)
        return;
    const QString chosen = platform::beforeFirstNul(*answer);
    const QString completed = withTextEnding(chosen);
    if (!agreesToReplace(window, chosen, completed))
        return;
    pane.setFileEncoding(*encoding);
    WriteTextFile(window, pane, completed);
}

bool WriteTextFile(forms::Form& window, pane::TextPane& pane, const QString& path) {
    BusyPointer busy(window);
    if (const platform::Result<> written =
            platform::writeWhole(path, platform::encodeFileText(pane.text(), pane.fileEncoding()),
                                 platform::ClosedFolder::inPlace);
        !written) {
        busy.restore();
        forms::MessageBoxes::warn(&window,
                                  QStringLiteral("Не удалось сохранить текст в файл «%1».\n%2")
                                      .arg(path, written.failure().reason));
        return false;
    }
    pane.setTag(path);
    return true;
}

void OpenTextFile(forms::Form& window, pane::TextPane& pane, std::int16_t paneNumber) {
    const std::optional<QString> answer = forms::FileDialogs::askOpenFileName(
        &window, {QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("Все файлы (*.*)")});
    if (!answer)
        return;
    ReadTextFile(window, pane, paneNumber, platform::beforeFirstNul(*answer));
}

bool ReadTextFile(forms::Form& window, pane::TextPane& pane, std::int16_t paneNumber,
                  const QString& path, Failures failures) {
    BusyPointer busy(window);
    const auto fail = [&](const QString& message) {
        busy.restore();
        if (failures == Failures::reported)
            forms::MessageBoxes::warn(&window, message);
        return false;
    };

    const platform::Result<int> opened = platform::openRegularFileToRead(path);
    if (!opened) {
        return fail(
            QStringLiteral("Не удалось открыть файл «%1».\n%2").arg(path, opened.failure().reason));
    }
    QFile file;
    file.open(*opened, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // One byte more than the longest file that fits tells one too long without
    // reading all of it.
    const QByteArray bytes = file.read(mostBytesFitting + 1);
    if (file.error() != QFileDevice::NoError) {
        return fail(
            QStringLiteral("Не удалось прочитать файл «%1».\n%2").arg(path, file.errorString()));
    }
    platform::FileText read = platform::decodeFileText(bytes, detectionFor(paneNumber));
    if (bytes.size() > mostBytesFitting || read.text.size() > pane::TextPane::maxLength) {
        return fail(QStringLiteral("Файл «%1» слишком длинный: в поле помещается не больше %2 "
                                   "знаков.")
                        .arg(path, QString::number(pane::TextPane::maxLength)));
    }

    pane.setText(read.text);
    pane.setFileEncoding(read.encoding);
    pane.setTag(path);
    return true;
}

} // namespace text_files
