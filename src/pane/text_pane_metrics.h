// Measures several of the pane's files share: where rows stand in the viewport
// and how far around the caret words and an input method's text reach.
#pragma once

#include <QtGlobal>

namespace pane::metrics {

// As a text document leaves around its text.
constexpr qreal margin = 4;
constexpr int caretWidth = 1;
// Words are looked for this far around a position.
constexpr qsizetype wordReach = 256;

} // namespace pane::metrics
