#include "Audio_InRoute.h"
#include "Audio_OutRoute.h"

namespace {
struct ChannelDefault {
    const char* Name;
    int Number;
    Colour CurveColour;
};
constexpr ChannelDefault InputDefaults[CAudio_InRoute::Count] = {
    {"CHA", 0, MakeColour(255, 0, 0)},
    {"CHB", 1, MakeColour(0, 255, 0)},
};
constexpr ChannelDefault OutputDefaults[CAudio_OutRoute::Count] = {
    {"Out1", 2, MakeColour(0, 0, 255)},
    {"Out2", 3, MakeColour(255, 0, 255)},
    {"Out3", 4, MakeColour(59, 171, 196)},
    {"Out4", 5, MakeColour(255, 128, 128)},
};

template <typename Record> void Initialise(Record& r, const ChannelDefault& d) {
    r.SetCurveColour(d.CurveColour);
    r.SetName(d.Name); // marks the name, as every fresh image has its names marked
    r.SetChannelNumber(d.Number);
}
} // namespace

CAudio_InRoute::CAudio_InRoute() {
    for (int i = 0; i < Count; ++i)
        Initialise(Records[static_cast<std::size_t>(i)], InputDefaults[i]);
}

CAudio_OutRoute::CAudio_OutRoute() {
    for (int i = 0; i < Count; ++i)
        Initialise(Records[static_cast<std::size_t>(i)], OutputDefaults[i]);
}
