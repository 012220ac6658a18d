#pragma once

#include <array>
#include <memory>

#include "ChannelEditor.h"

enum class AbSide { A, B };

// The two ways of listening that are not edits: A/B compare and EQ bypass.
// Both change the device image through the records' setters, and only where
// it differs, so the change marks send just the groups that changed, paced
// as every edit is; neither records an undo step. The window keeps one over
// the device image and calls these from its buttons.
class CompareModes {
public:
    // The parameters `target` has, written into `image` where they differ
    // (names too; not the program name). The step holds what was written,
    // for refreshing views; it is no undo step.
    static EditStep WriteDifferences(CAudio_Data& image, const CAudio_Data& target);

    // --- A/B ---
    bool Comparing() const { return Other != nullptr; }
    AbSide Live() const { return LiveSide; }
    // The first press: the image as it is becomes A, kept aside; B is live
    // and takes the edits from now on. Both start with the undo steps so far.
    void StartAb(const CAudio_Data& image, const EditHistory& history);
    // Each further press: the live side is kept as it stands, the other one
    // is written into the image where it differs and becomes live, and the
    // editor takes up that side's undo steps. Refused when not comparing or
    // while an edit group is open (a drag). While EQ bypass is on, both sides
    // keep their own band states and the bands stay bypassed.
    EditResult SwitchAb(CAudio_Data& image, ChannelEditor& editor);
    // Leaving compare: the live side stays, with its undo steps.
    void StopAb();

    // --- EQ bypass ---
    bool EqBypassed() const { return Bypassed; }
    // On: every band of every channel bypassed, each band's own state kept.
    // Off: each band back to its own state. What was written, for the views.
    EditResult SetEqBypass(CAudio_Data& image, bool on);
    // The image with each band's own bypass state: what a store or a file
    // save takes while EQ bypass is on (the image as it is while it is off),
    // and what the mark of a program's stored state compares.
    CAudio_Data ForStoring(const CAudio_Data& image) const;
    // An edit of a band while EQ bypass is on would edit a band the user
    // cannot hear: EQ bypass goes off first. Call before applying an edit of
    // `key` (undo and redo: any key of a band); does nothing otherwise.
    EditResult BeforeBandEdit(CAudio_Data& image, const ParamKey& key);

    // The image was replaced as a whole (a recall, a loaded file, a program
    // changed at the device): both end, nothing is written.
    void Reset();

private:
    using BandStates = std::array<std::array<int, CEQ::BandCount>, CAudio_Data::ChannelCount>;
    static BandStates BypassStates(const CAudio_Data& image);
    static void SetBypassStates(CAudio_Data& image, const BandStates& states);

    std::unique_ptr<CAudio_Data> Other; // the side that is not live
    EditHistory OtherHistory;
    AbSide LiveSide = AbSide::B;
    bool Bypassed = false;
    BandStates Own{}; // each band's own bypass state while bypassed
};
