#include "PendingScan.h"

#include "FrameBuilders.h"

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

bool HasPendingChanges(const CAudio_Data& image) {
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        const CAudio_Channel& ch = image.Channel(n);
        if (ch.NameDirty() || ch.BasicDirty() || ch.DynamicsDirty())
            return true;
        for (int k = 0; k < CEQ::FilterCount; ++k)
            if (ch.Eq().Filter(k).Dirty())
                return true;
    }
    return false;
}
