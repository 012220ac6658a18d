#include "Audio_Data.h"

CAudio_Channel& CAudio_Data::Channel(int number) {
    if (number < InputCount())
        return Inputs[number];
    return Outputs[number - InputCount()];
}

const CAudio_Channel& CAudio_Data::Channel(int number) const {
    return const_cast<CAudio_Data*>(this)->Channel(number);
}

void CAudio_Data::ClearAllMarks() {
    for (CAudio_InData& in : Inputs) {
        in.SetBasicDirty(0);
        in.SetNameDirty(0);
        in.SetDynamicsDirty(0);
        for (int k = 0; k < CEQ::BandCount; ++k)
            in.Eq().Filter(k).StepSentFreq(0);
        in.Eq().HighPass().StepSentFreq(0);
        in.Eq().LowPass().StepSentFreq(0);
    }
    for (CAudio_OutData& out : Outputs) {
        out.SetNameDirty(0);
        out.SetBasicDirty(0);
        out.SetDynamicsDirty(0);
        out.Eq().HighPass().StepSentFreq(0);
        out.Eq().LowPass().StepSentFreq(0);
        for (int k = 0; k < CEQ::FilterCount; ++k)
            out.Eq().Filter(k).StepSentFreq(0);
    }
}

void CAudio_Data::SetGraphRect(const GRect& plot) {
    PlotArea = plot;
    for (CAudio_InData& in : Inputs)
        in.SetGraphRect(plot);
    for (CAudio_OutData& out : Outputs)
        out.SetGraphRect(plot);
}

void CAudio_Data::CopyChannelsFrom(const CAudio_Data& src) {
    for (int i = 0; i < InputCount(); ++i)
        Inputs[i].CopyAll(src.Inputs[i]);
    for (int i = 0; i < OutputCount(); ++i)
        Outputs[i].CopyAll(src.Outputs[i]);
}

ImageStored CAudio_Data::Stored() const {
    ImageStored s;
    StoreInto(s);
    return s;
}

void CAudio_Data::StoreInto(ImageStored& s) const {
    s.ImageTag = Tag;
    s.ProgramName = Name;
    for (int i = 0; i < InputCount(); ++i)
        Inputs[i].StoreInto(s.Inputs[static_cast<std::size_t>(i)]);
    for (int i = 0; i < OutputCount(); ++i)
        Outputs[i].StoreInto(s.Outputs[static_cast<std::size_t>(i)]);
}

void CAudio_Data::AssignStored(const ImageStored& s) {
    Tag = s.ImageTag;
    Name = s.ProgramName;
    for (int i = 0; i < InputCount(); ++i)
        Inputs[i].AssignStored(s.Inputs[static_cast<std::size_t>(i)]);
    for (int i = 0; i < OutputCount(); ++i)
        Outputs[i].AssignStored(s.Outputs[static_cast<std::size_t>(i)]);
}

void CAudio_Data::Write(ArchiveWriter& ar, const ImageStored& s) {
    ar.WriteI32(s.ImageTag);
    ar.WriteString(s.ProgramName);
    for (const InStored& in : s.Inputs)
        CAudio_InData::Write(ar, in);
    for (const OutStored& out : s.Outputs)
        CAudio_OutData::Write(ar, out);
}

void CAudio_Data::Write(ArchiveWriter& ar) const {
    ar.WriteI32(Tag);
    ar.WriteString(Name);
    for (const CAudio_InData& in : Inputs)
        in.Write(ar);
    for (const CAudio_OutData& out : Outputs)
        out.Write(ar);
}

void CAudio_Data::Read(ArchiveReader& ar, ImageStored& s) {
    s.ImageTag = ar.ReadI32();
    ar.ReadString(s.ProgramName);
    // A reader that failed yields only zeros: the rest is not read.
    for (InStored& in : s.Inputs)
        if (ar.Ok())
            CAudio_InData::Read(ar, in);
    for (OutStored& out : s.Outputs)
        if (ar.Ok())
            CAudio_OutData::Read(ar, out);
}

namespace {
// The texts checked as Read checks them, each record's fixed part passed in
// one step; false as soon as a fixed part is not all there.
bool PassWhole(ArchiveReader& ar) {
    if (!ar.TrySkip(4)) // the image tag
        return false;
    ar.SkipString();
    for (int i = 0; i < CAudio_Data::InputCount(); ++i) {
        ar.SkipString();
        if (!ar.TrySkip(CAudio_InData::FixedBytes))
            return false;
    }
    for (int i = 0; i < CAudio_Data::OutputCount(); ++i) {
        ar.SkipString();
        if (!ar.TrySkip(CAudio_OutData::FixedBytes))
            return false;
    }
    return true;
}
} // namespace

void CAudio_Data::Skip(ArchiveReader& ar) {
    const ArchiveReader start = ar;
    if (PassWhole(ar))
        return;
    // Something is short or bad: read it item by item from the start, so
    // that the message names the first item that is missing.
    ar = start;
    ImageStored scratch;
    Read(ar, scratch);
}
