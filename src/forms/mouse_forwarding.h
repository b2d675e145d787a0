// Mouse events of a control in the form its handlers take: button and shift
// state as numbers, the position in twips.
#pragma once

#include "forms/twips.h"

#include <QMouseEvent>
#include <cstdint>

namespace forms {

struct MouseArguments {
    std::int16_t button;
    std::int16_t shift;
    float x;
    float y;
};

// For a move, button holds every button held; for a press or release, the one
// that changed.
MouseArguments mouseArguments(const QWidget& control, const QMouseEvent& event);

} // namespace forms
