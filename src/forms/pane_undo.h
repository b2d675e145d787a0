// A pane's undo history, grouped as users know it from text edits: every typed
// character or paste is a step of its own, a run of Backspace or of Delete
// presses is one step.
#pragma once

#include <QString>
#include <vector>

namespace forms {

struct PaneEdit {
    qsizetype position = 0;
    QString removed;
    QString inserted;
};

class PaneUndo {
public:
    enum class Kind { other, backspace, deleteKey };

    void record(const PaneEdit& edit, Kind kind);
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
    };
    bool mergesWithLast(const PaneEdit& edit, Kind kind) const;

    std::vector<Step> steps_;
    std::size_t done_ = 0;
};

} // namespace forms
