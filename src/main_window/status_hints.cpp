// The status line tells what lies under the mouse.
#include "forms/picture_button.h"
#include "forms/status_label.h"
#include "forms/text_pane_control.h"
#include "main_window/form1.h"
#include "main_window/toolbar.h"
#include "main_window/window_texts.h"
#include "pane/text_pane.h"

namespace main_window {

namespace {

// The cipher button's table row has an empty hint, so its text is picked by comparing the tool tip
// with the two direction texts. Any other tip gives an empty string, which Command1_MouseMove
// takes as "leave the line alone".
QString buttonHint(Command command, const QString& directionTip) {
    if (command != Command::encryptOrDecrypt)
        return toolbarButton(command).statusHint.toString();
    if (directionTip == encryptTip)
        return encryptHint.toString();
    if (directionTip == decryptTip)
        return decryptHint.toString();
    return QString();
}

// The length is read at the call and not followed afterwards: text typed later counts from the
// next mouse move over the pane.
QString paneHint(QStringView name, const pane::TextPane& pane) {
    return name.toString() + QStringLiteral(" (") + QString::number(pane.textLength()) +
           QStringLiteral(" символов)");
}

} // namespace

void Form1::Command1_MouseMove(std::int16_t Index, std::int16_t, std::int16_t, float, float) {
    // Index has to be the value of a Command, as toolbarButton's search ends only at a matching
    // row.
    const QString hint =
        buttonHint(Command(Index), commandButton(Command::encryptOrDecrypt)->toolTip());
    if (!hint.isEmpty())
        LabelStatus->setText(hint);
}

void Form1::Form_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(readyHint.toString());
}

void Form1::LabelStatus_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(readyHint.toString());
}

void Form1::Text1_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(paneHint(sourcePaneName, *Text1));
}

void Form1::Text2_MouseMove(std::int16_t, std::int16_t, float, float) {
    LabelStatus->setText(paneHint(encryptedPaneName, *Text2));
}

} // namespace main_window
