// One line on a terminal's standard error telling how far a batch has come.
#pragma once

#include "cli/console.h"

namespace cli {

// Shows nothing for a single input or when standard error is not a terminal.
class ProgressLine {
public:
    ProgressLine(Console& console, qsizetype total);

    void startWith(const QString& input);
    // Before any other text on standard error, and redraw() after it.
    void clear();
    void redraw();

private:
    Console& console_;
    const qsizetype total_;
    const bool shown_;
    qsizetype done_ = 0;
    QString current_;
    bool onScreen_ = false;
};

} // namespace cli
