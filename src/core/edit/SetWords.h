#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "AppState.h"
#include "Audio_Data.h"
#include "ChannelEdit.h"

// The words of `qb760ctl set` applied to a device image: a channel, a
// parameter word and the text typed for it, read as the entry boxes read it
// and applied through the edit layer. The command line and the
// remote-control service share them, so both take and refuse the same.

// What a message quotes of a text that was sent to the program: at most
// QuoteLimit characters (UTF-8 sequences kept whole), "..." marking a cut. A
// refusal stays one readable line whatever a client sends.
inline constexpr std::size_t QuoteLimit = 80;
std::string Excerpt(std::string_view sent);

// One `set` change: a channel, a parameter and the text typed for it.
struct SetRequest {
    int Channel = 0; // wire number: 0..1 inputs, 2..5 outputs
    std::string Param;
    std::string Value;
};

// Applies one change to the image as the editor pages do: the text is read
// with the entry boxes' rules against the current code, the record's setter
// marks the group for sending, and the partner of a pair linked in `links`
// follows. false with `error` set ("Out of Range" for a value outside the
// box's range; unlike the delay boxes, a distance beyond the delay range is
// refused, not clamped: nobody sees the box show what was taken instead).
// `changes`, when given, gets what the change moved, partners included.
bool ApplySet(CAudio_Data& image, const SetRequest& request, std::string& error, const AppState& links = {},
              std::vector<Change>* changes = nullptr);

// All changes in order, or none: they are tried on a copy of the image, which
// replaces it only when every one was taken. Later changes see the earlier
// ones (a band made a high shelf, then its frequency). `changes` is left
// alone unless all were taken.
bool ApplySets(CAudio_Data& image, const std::vector<SetRequest>& requests, std::string& error,
               const AppState& links = {}, std::vector<Change>* changes = nullptr);

// Refuses what no device image would take (unknown parameters, a parameter of
// the other channel kind, text that is no value, values beyond a box's range)
// before anything is connected, by trying the changes on a fresh image.
// What depends on the device's own values (a high shelf's lower end, the
// crossover order, whether a band is at 0.0 dB) is judged again against them.
bool CheckSets(const std::vector<SetRequest>& requests, std::string& error);
