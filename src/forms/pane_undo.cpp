/*
 * Keeps edits in a list whose first done_ steps are applied and whose rest can be redone; undo()
 * and redo() move done_ and return the edit for the caller to apply.
 */
#include "forms/pane_undo.h"

namespace forms {

bool PaneUndo::mergesWithLast(const PaneEdit& edit, Kind kind) const {
    if (done_ == 0 || kind == Kind::other || !edit.inserted.isEmpty())
        return false;
    const Step& last = steps_[done_ - 1];
    if (last.kind != kind)
        return false;
    // Backspace twice on "abc" removes c at 2, then b at 1; 1 + 1 equals 2, so they merge into
    // "bc" at 1.
    return kind == Kind::backspace ? edit.position + edit.removed.size() == last.edit.position
                                   : edit.position == last.edit.position;
}

void PaneUndo::record(const PaneEdit& edit, Kind kind) {
    const bool merges = mergesWithLast(edit, kind);
    steps_.resize(done_);
    if (!merges) {
        steps_.push_back({edit, kind});
        ++done_;
        return;
    }
    PaneEdit& last = steps_.back().edit;
    if (kind == Kind::backspace) {
        last.position = edit.position;
        last.removed.prepend(edit.removed);
    } else {
        last.removed.append(edit.removed);
    }
}

void PaneUndo::clear() {
    steps_.clear();
    done_ = 0;
}

PaneEdit PaneUndo::undo() {
    // done_ is not checked here; ask canUndo() first.
    const PaneEdit& edit = steps_[--done_].edit;
    return {edit.position, edit.inserted, edit.removed};
}

PaneEdit PaneUndo::redo() {
    return steps_[done_++].edit;
}

} // namespace forms
