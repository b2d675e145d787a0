/*
 * Builds the Qt push button first, then hands it to TwipsControl.
 */
#include "forms/command_button.h"

namespace forms {

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), TwipsControl(static_cast<QWidget&>(*this)) {}

} // namespace forms
