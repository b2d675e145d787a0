// Screen readers read and edit a pane through Qt's text interfaces, as they do a
// Qt text edit: the text as shown, caret, selection, character places.
#pragma once

namespace pane {

// Once per program; every pane then answers for itself.
void installPaneAccessibility();

} // namespace pane
