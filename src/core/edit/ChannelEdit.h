#pragma once

#include <string>
#include <vector>

#include "AppState.h"
#include "ChannelParams.h"

// The one place a channel edit is applied, wherever it comes from: the strips,
// the editor pages, the graph, channel copy and `qb760ctl set`. It keeps codes
// in their ranges, lets the partner of a linked pair follow, keeps a high-pass
// at or below its low-pass, and writes through the records' setters so the
// change marks make the session send what changed.

// One parameter of one channel before and after an edit. Names carry text.
struct Change {
    ParamKey Key;
    int Old = 0;
    int New = 0;
    std::string OldName;
    std::string NewName;
};

// A link switch: pair 0 CHA/CHB, 1 Out1/Out2, 2 Out3/Out4.
struct LinkChange {
    int Pair = 0;
    bool Old = false;
    bool New = false;
};

// Everything one user action changed, in the order it was applied. A setter
// that moves another parameter (a gain of 0.0 dB bypasses its band, a shelf
// type moves its frequency) is recorded before the parameter that moved it,
// so applying the changes forwards or backwards gives the same image. A link
// switch is part of the step that copied the pair, so taking it back
// releases the pair as well.
struct EditStep {
    std::vector<LinkChange> Links;
    std::vector<Change> Changes;
    bool Empty() const { return Changes.empty() && Links.empty(); }
    // The channels it touched (for refreshing views).
    bool Touches(int wire) const;
};

enum class EditOutcome {
    Applied,   // the step holds what changed (possibly nothing)
    Unchanged, // the value was the one already held: nothing written, nothing sent
    Refused,   // outside the range, the wrong kind of channel, or against the crossover order
};

// Why an edit was refused.
enum class EditRefusal {
    None,
    OutOfRange,       // outside the parameter's range, or no such channel or parameter
    WrongChannel,     // a parameter of the other kind of channel
    BelowShelfSplit,  // a high shelf below the shelf split
    CrossoverOrder,   // a high-pass above its low-pass, or a low-pass below its high-pass
    PeakingOnly,      // a shelf type on an input band
    BypassedAtZeroDb, // a band at 0.0 dB taken out of bypass
};

struct EditResult {
    EditOutcome Outcome = EditOutcome::Unchanged;
    EditRefusal Why = EditRefusal::None;
    EditStep Step;
    bool Applied() const { return Outcome == EditOutcome::Applied; }
};

// Wire number of the channel linked to `wire`, or -1 while its pair is not linked.
int LinkedPartner(const AppState& links, int wire);

// Sets one parameter as the editor pages do, with the partner following while
// its pair is linked. The rules by parameter:
// - a band's type, frequency, bandwidth, gain and slope: nothing happens when
//   the value is the one held; a high shelf takes no frequency below the shelf
//   split; the bypass follows the gain (0.0 dB bypasses); an input band is a
//   peaking band only;
// - bypass: set as asked, but a band at 0.0 dB stays bypassed;
// - a crossover frequency above its low-pass (high-pass) or below its
//   high-pass (low-pass) is refused, and the partner still takes the
//   channel's frequency; slopes are always written; an alignment is written
//   when it differs, and always to the partner;
// - polarity follows the partner; mute and source never do.
EditResult ApplyEdit(CAudio_Data& image, const AppState& links, const ParamKey& key, int code);

// A channel's name: at most 8 single-byte characters. Never mirrored.
EditResult ApplyName(CAudio_Data& image, int wire, const std::string& name);

// Copies the processing settings of one channel onto another of the same kind
// (inputs 0..1 or outputs 0..3 as indexes). An output copy marks every group
// and filter of the target for sending; an input copy marks nothing (the
// caller queues its whole-channel frames). Link flags are not considered.
EditResult CopyChannel(CAudio_Data& image, int source, int target, bool isInput);

// The link switch: the flag goes on or off; switching on copies the first
// channel of the pair onto the second (and, for outputs, its polarity).
// pair: 0 inputs, 1 Out1/Out2, 2 Out3/Out4.
EditResult SetLink(CAudio_Data& image, AppState& links, int pair, bool on);

// An output's source after a click on its "A" or "B" box: the boxes show
// A only, B only or both, and a click that would leave neither checked is
// taken back.
int SourceAfterClick(int oldSource, bool aClicked);

// Applies a step's changes again (redo) or takes them back (undo), through the
// setters, so the device is sent what changed; the link flags it switched
// are set as they were before (undo) or after it (redo).
void Replay(CAudio_Data& image, AppState& links, const EditStep& step, bool undo);
// The same for the channels alone (a step that switched no link).
void Replay(CAudio_Data& image, const EditStep& step, bool undo);

// Every parameter of channel `wire` but its name, in the order in which
// setting them replays correctly (a band's type before its frequency, its
// gain before its bypass).
std::vector<ParamKey> ChannelKeys(int wire);
