/*
 * Builds the Qt check box first, then hands it to TwipsControl.
 */
#include "forms/check_box.h"

namespace forms {

CheckBox::CheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), TwipsControl(static_cast<QWidget&>(*this)) {}

} // namespace forms
