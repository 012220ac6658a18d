#pragma once

#include <cstddef>
#include <deque>

#include "ChannelEdit.h"

// Undo and redo of channel edits. Each user action is one step; a group
// (a drag from press to release, an arrow held down) gathers the edits made
// while it is open into one step. A step keeps only the parameters it changed,
// each with its first old and last new value, so a long session stays small.
class EditHistory {
public:
    static constexpr std::size_t MaxSteps = 1000;

    // `by` is who made the edit (a page, the graph), or null.
    void Record(const EditStep& step, const void* by = nullptr);
    // A group with an owner gathers the owner's edits only: another's edit
    // while it is open (a box elsewhere giving up its text) is a step of its
    // own, and the owner's next edit starts a new step after it.
    void BeginGroup(const void* owner = nullptr);
    void EndGroup();
    bool InGroup() const { return GroupDepth > 0; }

    bool CanUndo() const { return Done > 0; }
    bool CanRedo() const { return Done < Steps.size(); }
    // The step to take back (replayed backwards), or null.
    const EditStep* Undo();
    // The step to apply again, or null.
    const EditStep* Redo();
    // A new image (file, recall, read-all, program change): nothing to undo.
    void Clear();
    std::size_t Size() const { return Steps.size(); }

private:
    static void Merge(EditStep& into, const EditStep& step);

    std::deque<EditStep> Steps;
    std::size_t Done = 0; // steps [0, Done) are applied
    int GroupDepth = 0;
    bool GroupOpen = false; // the open group already has its step at the end
    const void* Owner = nullptr;
};
