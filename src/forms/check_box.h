// A check box placed in twips of its window's client area.
#pragma once

#include "forms/twips.h"

#include <QCheckBox>

namespace forms {

class CheckBox : public QCheckBox, public forms::TwipsControl {
public:
    CheckBox(const QString& caption, QWidget* parent);
};

} // namespace forms
