#include "EditHistory.h"

#include <algorithm>
#include <utility>

void EditHistory::Merge(EditStep& into, const EditStep& step) {
    for (const LinkChange& c : step.Links) {
        auto same = std::find_if(into.Links.begin(), into.Links.end(),
                                 [&](const LinkChange& k) { return k.Pair == c.Pair; });
        if (same == into.Links.end())
            into.Links.push_back(c);
        else
            same->New = c.New;
    }
    for (const Change& c : step.Changes) {
        auto same = std::find_if(into.Changes.begin(), into.Changes.end(),
                                 [&](const Change& k) { return k.Key == c.Key; });
        if (same == into.Changes.end()) {
            into.Changes.push_back(c);
            continue;
        }
        same->New = c.New;
        same->NewName = c.NewName;
    }
}

void EditHistory::Record(const EditStep& step, const void* by) {
    if (step.Empty())
        return;
    const bool member = GroupDepth > 0 && (Owner == nullptr || by == Owner);
    if (member && GroupOpen) {
        Merge(Steps.back(), step);
        return;
    }
    // A new step drops what was undone.
    Steps.erase(Steps.begin() + static_cast<std::ptrdiff_t>(Done), Steps.end());
    EditStep fresh;
    Merge(fresh, step);
    Steps.push_back(std::move(fresh));
    if (Steps.size() > MaxSteps)
        Steps.pop_front();
    Done = Steps.size();
    GroupOpen = member;
}

void EditHistory::BeginGroup(const void* owner) {
    if (GroupDepth++ == 0) {
        GroupOpen = false;
        Owner = owner;
    }
}

void EditHistory::EndGroup() {
    if (GroupDepth == 0)
        return;
    if (--GroupDepth > 0)
        return;
    const bool own = std::exchange(GroupOpen, false);
    Owner = nullptr;
    // A drag that ended where it began leaves nothing to undo.
    if (own && Done > 0 && Done == Steps.size()) {
        EditStep& last = Steps.back();
        const bool noop =
            std::all_of(last.Changes.begin(), last.Changes.end(),
                        [](const Change& c) { return c.Old == c.New && c.OldName == c.NewName; }) &&
            std::all_of(last.Links.begin(), last.Links.end(),
                        [](const LinkChange& c) { return c.Old == c.New; });
        if (noop) {
            Steps.pop_back();
            Done = Steps.size();
        }
    }
}

const EditStep* EditHistory::Undo() {
    if (!CanUndo() || GroupDepth > 0)
        return nullptr;
    return &Steps[--Done];
}

const EditStep* EditHistory::Redo() {
    if (!CanRedo() || GroupDepth > 0)
        return nullptr;
    return &Steps[Done++];
}

void EditHistory::Clear() {
    Steps.clear();
    Done = 0;
    GroupOpen = false;
}
