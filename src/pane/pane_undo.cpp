/*
 * Keeps edits in one list in which the first done_ steps are applied and the rest can be redone.
 * undo and redo move done_ and return an edit for the caller to apply; record drops the redoable
 * steps, then extends the last step or adds one.
 */
#include "pane/pane_undo.h"

namespace pane {

namespace {

// Where typing a word after spaces or punctuation begins a new step.
bool startsWord(const QString& typedSoFar, const QString& typed) {
    const auto isWordPart = [](QChar unit) {
        return unit.isLetterOrNumber() || unit.isMark() || unit.isSurrogate();
    };
    return isWordPart(typed.front()) && !isWordPart(typedSoFar.back());
}

// Times of 0 are unknown, as an input method's commits have them.
bool pausedBetween(quint64 earlier, quint64 later) {
    return earlier != 0 && later != 0 && later - earlier > PaneUndo::typingPauseMs;
}

} // namespace

bool PaneUndo::mergesWithLast(const PaneEdit& edit, Kind kind, quint64 time) const {
    if (!runOpen_ || done_ == 0 || kind == Kind::other)
        return false;
    const Step& last = steps_[done_ - 1];
    if (last.kind != kind)
        return false;
    if (kind == Kind::typing) {
        // Both insertions are known to be non-empty before startsWord reads their end characters.
        return edit.removed.isEmpty() && !edit.inserted.isEmpty() &&
               !last.edit.inserted.isEmpty() &&
               edit.position == last.edit.position + last.edit.inserted.size() &&
               !pausedBetween(last.time, time) && !startsWord(last.edit.inserted, edit.inserted);
    }
    if (!edit.inserted.isEmpty())
        return false;
    // After Backspace removed unit 9, the next press removes 8 and 8 + 1 meets 9; Delete stays at
    // one position.
    return kind == Kind::backspace ? edit.position + edit.removed.size() == last.edit.position
                                   : edit.position == last.edit.position;
}

void PaneUndo::record(const PaneEdit& edit, Kind kind, quint64 time) {
    const bool merges = mergesWithLast(edit, kind, time);
    steps_.resize(done_);
    runOpen_ = true;
    if (!merges) {
        steps_.push_back({edit, kind, time});
        ++done_;
        return;
    }
    Step& last = steps_.back();
    last.time = time;
    if (kind == Kind::typing) {
        last.edit.inserted.append(edit.inserted);
    } else if (kind == Kind::backspace) {
        // Backspace eats leftwards, so the step's start moves and the newly removed text goes in
        // front.
        last.edit.position = edit.position;
        last.edit.removed.prepend(edit.removed);
    } else {
        last.edit.removed.append(edit.removed);
    }
}

void PaneUndo::clear() {
    steps_.clear();
    done_ = 0;
    runOpen_ = false;
}

PaneEdit PaneUndo::undo() {
    runOpen_ = false;
    const PaneEdit& edit = steps_[--done_].edit;
    // Swapping removed and inserted gives the inverse edit. canUndo must hold, or done_ would wrap
    // below zero.
    return {edit.position, edit.inserted, edit.removed};
}

PaneEdit PaneUndo::redo() {
    runOpen_ = false;
    return steps_[done_++].edit;
}

} // namespace pane
