#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Audio_Data.h"
#include "ChannelEdit.h"
#include "MasterVolume.h"
#include "ProgramFiles.h"
#include "SessionHost.h"

// The JSON texts the remote-control API answers with and its events carry.
// Programs count 1..6 as the user does; values are the texts of the entry
// boxes, in the form set takes back ("-3.0", "on", "+"). `seq` is the
// device's change number: it grows with every change the device has taken
// (an acknowledged edit, a program read, a store), so a client keeps a value
// only while nothing with a larger number has told it otherwise.

// What the service knows about one device.
struct DeviceSummary {
    std::string Name;
    std::string Link;
    bool Online = false;
    std::string Message; // the program's message why it is not online, when there is one
    int Program = -1;    // 0..5; -1 before the first synchronisation
    bool Known = false;  // names, levels and image below hold what the device gave
    std::array<std::string, SessionHost::NameCount> Names{};
    std::array<int, SessionHost::LevelCount> Levels{};
    const CAudio_Data* Image = nullptr;
    bool MasterMuted = false;
    long long Seq = 0; // the change number the values above are as of
};

std::string ErrorJson(std::string_view message);
// {"devices":[...],"ranges":{...}}: every device, and the gain range the page's sliders take.
std::string DevicesJson(const std::vector<DeviceSummary>& devices);
std::string DeviceJson(const DeviceSummary& device);
// {"device","levels":[6 codes],"program"}
std::string LevelsJson(const DeviceSummary& device);
// {"device","program","name","seq"}: a recall's answer and the events of a
// program change and of a store.
std::string ProgramJson(std::string_view device, int program, std::string_view name, long long seq);
// {"device","seq"}: the device holds other values than its clients were told
// (read again after a lost link); a client reads it again.
std::string ResyncJson(std::string_view device, long long seq);
// {"device","online":bool,"message"}: the events of a device going online or offline.
std::string OnlineJson(const DeviceSummary& device);

// What a request changed: each parameter once, from its first old text to
// its last new one; one that came back to where it was is left out.
struct ChangedText {
    std::string Channel;
    std::string Param;
    std::string Old;
    std::string New;
};
std::vector<ChangedText> ChangedTexts(const std::vector<Change>& changes);
// {"device","seq","changed":[{"channel","param","old","new"}...]}
std::string SetJson(std::string_view device, const std::vector<ChangedText>& changed, long long seq);
// {"device","channel","param","value","seq"}: one change as an event.
std::string ChangeEventJson(std::string_view device, const ChangedText& change, long long seq);
// {"device","seq","master_db","moved_db","stopped","mute","changed":[...]};
// `masterCode` is the level the move left (MasterVolume::LevelCode).
std::string VolumeJson(std::string_view device, const MasterVolume::Result& result, int masterCode,
                       bool muted, const std::vector<ChangedText>& changed, long long seq);
// {"device","program","name","verified"} (verified only when asked for).
std::string StoreJson(std::string_view device, int program, std::string_view name, bool verify);
// {"error":..., "differences":[lines]}: a store the device holds otherwise.
std::string StoreDiffersJson(std::string_view message, const std::vector<std::string>& lines);

// An outcome per device, for the requests on every device.
struct DeviceOutcome {
    std::string Device;
    int Status = 200;
    std::string Json; // the answer the request on that device alone gets
};
// {"results":[{"device","status","reply":{...}}...]}
std::string AllJson(const std::vector<DeviceOutcome>& outcomes);
