// The status line tells what lies under the mouse.
#include "forms/picture_button.h"
#include "forms/status_label.h"
#include "forms/text_pane.h"
#include "main_window/form1.h"

namespace main_window {

namespace {

const QString ReadyHint = QStringLiteral("Готов к работе");

QString buttonHint(std::int16_t index, const QString& directionTip) {
    switch (index) {
    case 0:
        if (directionTip == QStringLiteral("Шифровать"))
            return QStringLiteral("Шифровать исходный текст");
        if (directionTip == QStringLiteral("Дешифровать"))
            return QStringLiteral("Дешифровать шифрованный текст");
        return QString();
    case 1:
        return QStringLiteral("Выйти из программы");
    case 2:
        return QStringLiteral("Очистить все текстовые окна");
    case 3:
        return QStringLiteral("Задать ключ для шифрования");
    case 4:
        return QStringLiteral("Информация о программе");
    case 5:
        return QStringLiteral("Очистить текущее текстовое окно");
    case 6:
        return QStringLiteral("Сохранить в файл текст текущего окна");
    case 7:
        return QStringLiteral("Открыть текстовый файл в текущее окно");
    case 8:
        return QStringLiteral("Остановить шифрование");
    default:
        return QString();
    }
}

QString paneHint(const QString& name, const forms::TextPane& pane) {
    return name + QStringLiteral(" (") + QString::number(pane.TextLength()) +
           QStringLiteral(" символов)");
}

} // namespace

void Form1::Command1_MouseMove(std::int16_t Index, std::int16_t, std::int16_t, float, float) {
    const QString hint = buttonHint(Index, Command1[0]->toolTip());
    if (!hint.isEmpty())
        LabelStatus->setText(hint);
}

void Form1::Form_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(ReadyHint);
}

void Form1::LabelStatus_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(ReadyHint);
}

void Form1::Text1_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(paneHint(QStringLiteral("Исходный текст"), *Text1));
}

void Form1::Text2_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(paneHint(QStringLiteral("Шифрованный текст"), *Text2));
}

} // namespace main_window
