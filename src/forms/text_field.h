// A single-line text field placed in twips of its window's client area.
#pragma once

#include "forms/twips.h"

#include <QLineEdit>

namespace forms {

class TextField : public QLineEdit, public TwipsControl {
public:
    explicit TextField(QWidget* parent);
};

} // namespace forms
