#include "PendingScan.h"

#include "FrameBuilders.h"

static_assert(MarkGroupsPerChannel == CEQ::FilterCount + 3, "name, filters, dynamics, basic");

namespace {
// Consumes the first mark of one channel. Band marks and a finished
// crossover are cleared by StepSentFreq(0); a crossover still on its way
// keeps its mark, so it is found again at the next scan.
template <typename Record, typename Builders>
std::optional<FrameBytes> ScanChannel(Record& rec, const Builders& build) {
    if (rec.NameDirty()) {
        rec.SetNameDirty(0);
        return build.Name();
    }
    for (int k = 0; k < CEQ::BandCount; ++k) {
        CFilter& band = rec.Eq().Filter(k);
        if (band.Dirty()) {
            band.StepSentFreq(0);
            return build.Band(k);
        }
    }
    CFilter& hp = rec.Eq().HighPass();
    CFilter& lp = rec.Eq().LowPass();
    if (hp.Dirty() || lp.Dirty()) {
        (hp.Dirty() ? hp : lp).StepSentFreq(0);
        return build.Crossover();
    }
    if (rec.DynamicsDirty()) {
        rec.SetDynamicsDirty(0);
        return build.Dynamics();
    }
    if (rec.BasicDirty()) {
        rec.SetBasicDirty(0);
        return build.Basic();
    }
    return std::nullopt;
}

struct InputBuilders {
    const CAudio_Data& Image;
    int Index;
    FrameBytes Name() const { return BuildInputNameFrame(Image, Index); }
    FrameBytes Band(int k) const { return BuildInputBandFrame(Image, Index, k); }
    FrameBytes Crossover() const { return BuildInputCrossoverFrame(Image, Index); }
    FrameBytes Dynamics() const { return BuildInputGateFrame(Image, Index); }
    FrameBytes Basic() const { return BuildInputBasicFrame(Image, Index); }
};

struct OutputBuilders {
    const CAudio_Data& Image;
    int Index;
    FrameBytes Name() const { return BuildOutputNameFrame(Image, Index); }
    FrameBytes Band(int k) const { return BuildOutputBandFrame(Image, Index, k); }
    FrameBytes Crossover() const { return BuildOutputCrossoverFrame(Image, Index); }
    FrameBytes Dynamics() const { return BuildOutputLimiterFrame(Image, Index); }
    FrameBytes Basic() const { return BuildOutputBasicFrame(Image, Index); }
};
} // namespace

std::optional<FrameBytes> NextPendingFrame(CAudio_Data& image, bool programChangeClose) {
    for (int i = 0; i < CAudio_Data::InputCount(); ++i)
        if (auto frame = ScanChannel(image.Input(i), InputBuilders{image, i}))
            return frame;
    for (int i = 0; i < CAudio_Data::OutputCount(); ++i)
        if (auto frame = ScanChannel(image.Output(i), OutputBuilders{image, i}))
            return frame;
    if (programChangeClose)
        return std::nullopt;
    return BuildStatusPoll();
}

PendingMarks MarksOf(const CAudio_Data& image) {
    PendingMarks marks;
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        const CAudio_Channel& ch = image.Channel(n);
        const std::size_t at = static_cast<std::size_t>(n * MarkGroupsPerChannel);
        marks[at] = ch.NameDirty() != 0;
        for (int k = 0; k < CEQ::FilterCount; ++k)
            marks[at + 1 + static_cast<std::size_t>(k)] = ch.Eq().Filter(k).Dirty() != 0;
        marks[at + 1 + CEQ::FilterCount] = ch.DynamicsDirty() != 0;
        marks[at + 2 + CEQ::FilterCount] = ch.BasicDirty() != 0;
    }
    return marks;
}

bool HasPendingChanges(const CAudio_Data& image) {
    return MarksOf(image).any();
}

void DropAllMarks(CAudio_Data& image) {
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        CAudio_Channel& ch = image.Channel(n);
        ch.SetNameDirty(0);
        ch.SetDynamicsDirty(0);
        ch.SetBasicDirty(0);
        for (int k = 0; k < CEQ::FilterCount; ++k)
            ch.Eq().Filter(k).SetDirty(0);
    }
}
