#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ChannelEdit.h"
#include "EditHistory.h"
#include "EqImport.h"

// The edit layer as the windows use it: one object over the device image and
// the link flags, through which every strip, page, graph drag and channel copy
// changes a channel. Whoever shows the image listens for the steps.
class ChannelEditor {
public:
    using Listener = std::function<void(const EditStep&)>;

    ChannelEditor(CAudio_Data& image, AppState& links) : Img(image), Links(links) {}

    const CAudio_Data& Image() const { return Img; }
    const AppState& LinkFlags() const { return Links; }
    int Code(const ParamKey& key) const { return GetCode(Img, key); }

    // `by`: who makes the edit, for a group with an owner (EditHistory).
    EditResult Apply(const ParamKey& key, int code, const void* by = nullptr) {
        return Told(ApplyEdit(Img, Links, key, code), by);
    }
    EditResult Apply(bool isInput, int channel, Param id, int code, int filter = 0) {
        return Apply({ChannelNames::Wire(isInput, channel), id, filter}, code);
    }
    EditResult Name(int wire, const std::string& name) { return Told(ApplyName(Img, wire, name)); }
    EditResult Copy(int source, int target, bool isInput) {
        return Told(CopyChannel(Img, source, target, isInput));
    }
    EditResult Link(int pair, bool on) { return Told(SetLink(Img, Links, pair, on)); }
    // An imported filter list into channel `wire`'s bands: one step, each
    // edit told to the listener as it goes.
    void ApplyEqImport(int wire, const EqImport& import) {
        BeginGroup();
        for (const EqImportEdit& e : EqImportEdits(Img, wire, import))
            Apply(e.Key, e.Code);
        EndGroup();
    }

    // Called after every edit that changed something, and after an undo or
    // a redo with the step it replayed.
    void SetListener(Listener listener) { Listen = std::move(listener); }

    // Undo and redo through the setters, so the device follows. False when
    // there is nothing to take back or apply again, or a group is open.
    bool Undo() { return Replayed(History.Undo(), true); }
    bool Redo() { return Replayed(History.Redo(), false); }
    // Edits between these form one step (a drag, an arrow held down); with
    // an owner, only the owner's edits.
    void BeginGroup(const void* owner = nullptr) { History.BeginGroup(owner); }
    void EndGroup() { History.EndGroup(); }
    // The image was replaced as a whole: a new history starts.
    void ResetHistory() { History.Clear(); }
    const EditHistory& Steps() const { return History; }
    // A/B compare keeps an undo history for each side: the side that goes
    // live brings its own.
    void SwapHistory(EditHistory& other) { std::swap(History, other); }

private:
    EditResult Told(EditResult r, const void* by = nullptr) {
        if (r.Step.Empty())
            return r;
        History.Record(r.Step, by);
        if (Listen)
            Listen(r.Step);
        return r;
    }
    bool Replayed(const EditStep* step, bool undo) {
        if (!step)
            return false;
        Replay(Img, Links, *step, undo);
        if (Listen)
            Listen(*step);
        return true;
    }

    CAudio_Data& Img;
    AppState& Links;
    Listener Listen;
    EditHistory History;
};
