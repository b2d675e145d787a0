/*
 * Keeps one status line on the terminal by erasing and rewriting it in place, with onScreen_
 * recording whether there is anything to erase.
 */
#include "cli/progress_line.h"

namespace cli {

namespace {

// Back to the first column, then the terminal's sequence for erasing to the line's end.
const QByteArray eraseLine = "\r\x1b[K";

} // namespace

ProgressLine::ProgressLine(Console& console, qsizetype total)
    : console_(console), total_(total), shown_(console.errorsIsTerminal && total > 1) {}

void ProgressLine::startWith(const QString& input) {
    // Counts finished inputs: of three, the first shows 0 and the last 2.
    if (!current_.isEmpty())
        ++done_;
    current_ = input;
    redraw();
}

void ProgressLine::redraw() {
    if (!shown_ || current_.isEmpty())
        return;
    const QString line = QStringLiteral("%1 из %2: %3")
                             .arg(QString::number(done_), QString::number(total_), current_);
    writeAll(console_.errors, eraseLine + line.toUtf8());
    onScreen_ = true;
}

void ProgressLine::clear() {
    if (!onScreen_)
        return;
    writeAll(console_.errors, eraseLine);
    onScreen_ = false;
}

} // namespace cli
