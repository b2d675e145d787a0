// A pane's undo history, grouped as users know it from text fields: a run of
// typing is one step until the caret moves otherwise, a new word begins or the
// typist pauses; a run of Backspace or of Delete presses is one step; every
// other edit is a step of its own.
#pragma once

#include <QString>
#include <vector>

namespace pane {

struct PaneEdit {
    qsizetype position = 0;
    QString removed;
    QString inserted;
};

class PaneUndo {
public:
    enum class Kind { other, typing, backspace, deleteKey };
    // A longer pause between two typed keys ends a run of typing.
    static constexpr quint64 typingPauseMs = 1000;

    // time is the key event's, in milliseconds, 0 when unknown; it counts for
    // typing only.
    void record(const PaneEdit& edit, Kind kind, quint64 time = 0);
    // The caret moved otherwise than by the last edit: the next one starts a step.
    void endRun() { runOpen_ = false; }
    void clear();
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // The edit to apply to take the last step back, or the next one again.
    PaneEdit undo();
    PaneEdit redo();

private:
    struct Step {
        PaneEdit edit;
        Kind kind = Kind::other;
        quint64 time = 0;
    };
    bool mergesWithLast(const PaneEdit& edit, Kind kind, quint64 time) const;

    std::vector<Step> steps_;
    std::size_t done_ = 0;
    bool runOpen_ = false;
};

} // namespace pane
