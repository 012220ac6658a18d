#pragma once

// The line a device command adds before the link's message when it fails
// part-way: what it was doing and how far it got. The link's message alone
// reads like a link that could not be opened; this line says what the
// device holds now.

#include <string>

#include "Audio_Data.h"
#include "ProgramFiles.h"

// Frames of each kind of work; they all go out at once, so a failure before
// the work began has the same total as one in the middle.
inline constexpr int ConnectFrames = 1 + ProgramCount + CAudio_Data::ChannelCount; // names, then program 0
inline constexpr int StoreFrames = 1 + CAudio_Data::ChannelCount;                  // name, channels
inline constexpr int SendSetFrames = ProgramCount * StoreFrames;
inline constexpr int ReadAllFrames = ProgramCount * CAudio_Data::ChannelCount;

// How far a run got: counts of frames the device acknowledged (answered and
// taken off the queue), never of frames written.
struct RunProgress {
    bool Begun = false; // the connection's requests were all answered and the work was queued
    long long ConnectAcknowledged = 0;
    long long Acknowledged = 0; // the work's own frames
};

// "2 of 7 frames acknowledged"
std::string AcknowledgedText(long long acknowledged, long long total);

// program: 1..6 as the user counts. `verify`: a read-back followed the
// store; the note is only asked for when the run failed, so a store
// acknowledged in full means the read-back is what failed.
std::string StoreNote(int program, bool verify, const RunProgress& p);
std::string SendSetNote(const RunProgress& p);
std::string ReadAllNote(const std::string& path, const RunProgress& p);
// set and eq-import: `total` frames for the changes asked for (unknown
// before the work began).
std::string ChangesNote(const std::string& command, int total, const RunProgress& p);
// monitor: status polls answered; `silentSeconds` >= 0 when the run ended
// because the last answer was older than the link's give-up time.
std::string MonitorNote(const RunProgress& p, double silentSeconds);
// info: only the connection's own requests.
std::string InfoNote(const RunProgress& p);
