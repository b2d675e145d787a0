// A single-line text field placed in twips of its window's client area. Set to
// hide what is typed (any echo mode but Normal, set right after construction,
// before it is named or shown), it hides from a screen reader too: neither the
// text nor its length.
#pragma once

#include "forms/twips.h"

#include <QLineEdit>

namespace forms {

class TextField : public QLineEdit, public TwipsControl {
public:
    explicit TextField(QWidget* parent);
};

} // namespace forms
