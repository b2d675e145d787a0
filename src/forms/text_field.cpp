#include "forms/text_field.h"

namespace forms {

TextField::TextField(QWidget* parent)
    : QLineEdit(parent), TwipsControl(static_cast<QWidget&>(*this)) {}

} // namespace forms
