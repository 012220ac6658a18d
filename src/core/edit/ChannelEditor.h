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
    using Guard = std::function<void(const ParamKey&)>;

    ChannelEditor(CAudio_Data& image, AppState& links) : Img(image), Links(links) {}

    const CAudio_Data& Image() const { return Img; }
    const AppState& LinkFlags() const { return Links; }
    int Code(const ParamKey& key) const { return GetCode(Img, key); }

    // `by`: who makes the edit, for a group with an owner (EditHistory).
    EditResult Apply(const ParamKey& key, int code, const void* by = nullptr) {
        Before(key);
        return Told(ApplyEdit(Img, Links, key, code), by);
    }
    EditResult Apply(bool isInput, int channel, Param id, int code, int filter = 0) {
        return Apply({ChannelNames::Wire(isInput, channel), id, filter}, code);
    }
    EditResult Name(int wire, const std::string& name) {
        Before({wire, Param::Name, 0});
        return Told(ApplyName(Img, wire, name));
    }
    // A copy, and a link switched on, write the target's bands too.
    EditResult Copy(int source, int target, bool isInput) {
        Before({ChannelNames::Wire(isInput, target), Param::BandBypass, 0});
        return Told(CopyChannel(Img, source, target, isInput));
    }
    EditResult Link(int pair, bool on) {
        if (on)
            Before({ChannelNames::Wire(pair == 0, pair == 0 ? 1 : 2 * pair - 1), Param::BandBypass, 0});
        return Told(SetLink(Img, Links, pair, on));
    }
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
    // Called before every edit, undo and redo with each key it is about to
    // change, while the image still holds the old values: a mode that must
    // end before such an edit (EQ bypass before a band edit) ends there.
    void SetGuard(Guard guard) { Guarded = std::move(guard); }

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
    void Before(const ParamKey& key) {
        if (Guarded)
            Guarded(key);
    }
    bool Replayed(const EditStep* step, bool undo) {
        if (!step)
            return false;
        for (const Change& c : step->Changes)
            Before(c.Key);
        Replay(Img, Links, *step, undo);
        if (Listen)
            Listen(*step);
        return true;
    }

    CAudio_Data& Img;
    AppState& Links;
    Listener Listen;
    Guard Guarded;
    EditHistory History;
};
