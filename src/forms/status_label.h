// A one-line label that reports mouse moves over it.
#pragma once

#include "forms/twips.h"

#include <QLabel>
#include <cstdint>

namespace forms {

class StatusLabel : public QLabel, public TwipsControl {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent);

signals:
    void mouseMoved(std::int16_t Button, std::int16_t Shift, float X, float Y);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace forms
