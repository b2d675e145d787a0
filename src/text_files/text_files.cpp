#include "text_files/text_files.h"

#include "forms/file_dialogs.h"
#include "forms/form.h"
#include "forms/message_boxes.h"
#include "forms/text_pane.h"
#include "platform/code_page.h"
#include "platform/whole_file_write.h"
#include "text_files/loss_question.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace text_files {

namespace {

const QString textEnding = QStringLiteral(".txt");

QString proposedName(const forms::TextPane& pane, std::int16_t paneNumber) {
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

} // namespace

void SaveTextAs(forms::Form& window, forms::TextPane& pane, std::int16_t paneNumber) {
    const QString text = pane.text();
    if (!agreesToLoseCharacters(window, text, Passage::file))
        return;
    const std::optional<QString> answer = forms::FileDialogs::askSaveFileName(
        &window, proposedName(pane, paneNumber), {QStringLiteral("Текстовый файл (*.txt)")});
    if (!answer)
        return;
    const QString chosen = platform::beforeFirstNul(*answer);
    const QString completed = withTextEnding(chosen);
    if (!agreesToReplace(window, chosen, completed))
        return;
    WriteTextFile(window, pane, completed);
}

bool WriteTextFile(forms::Form& window, forms::TextPane& pane, const QString& path) {
    BusyPointer busy(window);
    if (const platform::Result<> written =
            platform::writeWhole(path, platform::CodePage::active().encode(pane.text()));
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

void OpenTextFile(forms::Form& window, forms::TextPane& pane) {
    const std::optional<QString> answer = forms::FileDialogs::askOpenFileName(
        &window, {QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("Все файлы (*.*)")});
    if (!answer)
        return;
    ReadTextFile(window, pane, platform::beforeFirstNul(*answer));
}

bool ReadTextFile(forms::Form& window, forms::TextPane& pane, const QString& path,
                  Failures failures) {
    BusyPointer busy(window);
    const auto fail = [&](const QString& message) {
        busy.restore();
        if (failures == Failures::reported)
            forms::MessageBoxes::warn(&window, message);
        return false;
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(
            QStringLiteral("Не удалось открыть файл «%1».\n%2").arg(path, file.errorString()));
    }
    // One byte more than a pane holds tells a file that is too long without reading all of it.
    const QByteArray bytes = file.read(forms::TextPane::maxLength + 1);
    if (file.error() != QFileDevice::NoError) {
        return fail(
            QStringLiteral("Не удалось прочитать файл «%1».\n%2").arg(path, file.errorString()));
    }
    if (bytes.size() > forms::TextPane::maxLength) {
        return fail(QStringLiteral("Файл «%1» слишком длинный: в поле помещается не больше %2 "
                                   "знаков.")
                        .arg(path, QString::number(forms::TextPane::maxLength)));
    }

    pane.setText(platform::CodePage::active().decode(bytes));
    pane.setTag(path);
    return true;
}

} // namespace text_files
