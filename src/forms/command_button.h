// A command button placed in twips of its window's client area.
#pragma once

#include "forms/twips.h"

#include <QPushButton>

namespace forms {

class CommandButton : public QPushButton, public forms::TwipsControl {
public:
    CommandButton(const QString& caption, QWidget* parent);
};

} // namespace forms
