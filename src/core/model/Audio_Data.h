#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Archive.h"
#include "Audio_InRoute.h"
#include "Audio_OutRoute.h"

// Every field an image keeps in a program file, in file order.
struct ImageStored {
    std::int32_t ImageTag = 1;
    std::string ProgramName = "New Program";
    std::array<InStored, CAudio_InRoute::Count> Inputs{};
    std::array<OutStored, CAudio_OutRoute::Count> Outputs{};
    friend bool operator==(const ImageStored&, const ImageStored&) = default;
};

// One complete parameter set of the device: a program name, two inputs and
// four outputs. The device image, the six program images and the receive
// image of the reply decoder are all of this class.
class CAudio_Data {
public:
    CAudio_Data() = default;

    CAudio_InData& Input(int i) { return Inputs[i]; }
    const CAudio_InData& Input(int i) const { return Inputs[i]; }
    CAudio_OutData& Output(int i) { return Outputs[i]; }
    const CAudio_OutData& Output(int i) const { return Outputs[i]; }
    // Channels by their number on the wire: 0..1 inputs, 2..5 outputs.
    CAudio_Channel& Channel(int number);
    const CAudio_Channel& Channel(int number) const;
    static constexpr int InputCount() { return CAudio_InRoute::Count; }
    static constexpr int OutputCount() { return CAudio_OutRoute::Count; }
    static constexpr int ChannelCount = CAudio_InRoute::Count + CAudio_OutRoute::Count;

    const std::string& ProgramName() const { return Name; }
    void SetProgramName(const std::string& name) { Name = name; }
    std::int32_t ImageTag() const { return Tag; }
    const GRect& Plot() const { return PlotArea; }
    int GraphWidth() const { return PlotArea.Width(); }
    int GraphHeight() const { return PlotArea.Height(); }

    // A freshly opened link is not sent the image's old marks; crossover
    // filters still on their way to a new frequency keep stepping.
    void ClearAllMarks();
    void SetGraphRect(const GRect& plot);
    void CopyChannelsFrom(const CAudio_Data& src); // the program name stays

    ImageStored Stored() const;
    void StoreInto(ImageStored& s) const;    // the same, into fields that may keep their memory
    void AssignStored(const ImageStored& s); // no change marks; codes brought into range
    static void Write(ArchiveWriter& ar, const ImageStored& s);
    void Write(ArchiveWriter& ar) const; // the same bytes as Write(ar, Stored())
    // In place, so that a caller reading many images keeps one set of room;
    // a reader that fails part way leaves `s` half read, for the caller to
    // drop. After a failure nothing more is read.
    static void Read(ArchiveReader& ar, ImageStored& s);
    // Passes one image with the outcome of Read (position, or the same
    // error), keeping nothing: a caller that must change nothing unless all
    // of a file is good checks it this way first.
    static void Skip(ArchiveReader& ar);

private:
    GRect PlotArea;
    std::string Name = "New Program";
    CAudio_InRoute Inputs;
    CAudio_OutRoute Outputs;
    std::int32_t Tag = 1;
};
