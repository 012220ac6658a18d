#include "EQ.h"

#include <algorithm>
#include <cmath>

CEQ::CEQ() {
    for (int i = 0; i < BandCount; ++i)
        Filters[static_cast<std::size_t>(i)].SetBandIndex(i);
    CFilter& hp = Filters[HighPassIndex];
    hp.SetType(CFilter::HighPass);
    hp.SetEqBand(0);
    hp.SetFreq(20);
    hp.SetBandIndex(6);
    CFilter& lp = Filters[LowPassIndex];
    lp.SetType(CFilter::LowPass);
    lp.SetEqBand(0);
    lp.SetFreq(20000);
    lp.SetBandIndex(6);
}

CFilter& CEQ::HighPass() {
    assert(Filters[HighPassIndex].Type() == CFilter::HighPass);
    return Filters[HighPassIndex];
}

CFilter& CEQ::LowPass() {
    assert(Filters[LowPassIndex].Type() == CFilter::LowPass);
    return Filters[LowPassIndex];
}

const CFilter& CEQ::HighPass() const { return const_cast<CEQ*>(this)->HighPass(); }
const CFilter& CEQ::LowPass() const { return const_cast<CEQ*>(this)->LowPass(); }

void CEQ::SetGraphRect(const GRect& plot) {
    Height = plot.Height();
    Width = plot.Width();
    const auto& grid = FreqGrid();
    for (int i = 0; i < GridPoints; ++i)
        Points[static_cast<std::size_t>(i)] = {FreqToX(grid[static_cast<std::size_t>(i)], Width) + 35, Height / 2};
    for (CFilter& f : Filters)
        f.SetGraphRect(plot);
}

void CEQ::SumResponses(ResponseArray& out) const {
    // A plain sum in filter order at every point. The loop runs over a
    // multiple of four points and the last one separately, so that the
    // compiler vectorises it without an epilogue loop; a drag redoes this sum.
    constexpr std::size_t Even = GridPoints / 4 * 4;
    out = Filters[0].Response();
    for (std::size_t k = 1; k < FilterCount; ++k) {
        const double* r = Filters[k].Response().data();
        double* o = out.data();
        for (std::size_t i = 0; i < Even; ++i)
            o[i] += r[i];
        for (std::size_t i = Even; i < GridPoints; ++i)
            o[i] += r[i];
    }
}

void CEQ::ComputeCurve() {
    ResponseArray sum;
    SumResponses(sum);
    // DbToY at every point, written so that it vectorises: the clamps keep
    // the int conversion defined (NaN goes to the lower bound).
    const double scale = Height / 60.0;
    for (std::size_t i = 0; i < GridPoints; ++i) {
        double y = scale * (20 - sum[i]) + 0.5;
        y = y > -1e9 ? y : -1e9;
        y = y < 1e9 ? y : 1e9;
        Points[i].Y = static_cast<int>(y) + 10;
    }
}

void CEQ::CopyFrom(const CEQ& other) {
    for (int i = 0; i < FilterCount; ++i) {
        CFilter& f = Filters[static_cast<std::size_t>(i)];
        f.CopyFrom(other.Filters[static_cast<std::size_t>(i)]);
        if ((f.Type() == CFilter::LowShelf && f.Freq() > CFilter::ShelfSplitHz) ||
            (f.Type() == CFilter::HighShelf && f.Freq() < CFilter::ShelfSplitHz))
            f.SetFreq(CFilter::ShelfSplitHz);
    }
}

FilterFields CEQ::Clamped(FilterFields f, int slot) {
    const auto clampDouble = [](double v, double lo, double hi) {
        if (!(v >= lo))  // also catches NaN
            return lo;
        return v > hi ? hi : v;
    };
    f.Freq = std::clamp(f.Freq, 20, 20000);
    f.SentFreq = std::clamp(f.SentFreq, 20, 20000);
    f.Gain = clampDouble(f.Gain, -30.0, 15.0);
    f.Bandwidth = clampDouble(f.Bandwidth, 0.05, 3.0);
    f.Bypass = f.Bypass != 0 ? 1 : 0;
    f.XoverType = std::clamp(f.XoverType, 0, 2);
    if (slot < BandCount) {
        f.Type = std::clamp(f.Type, 0, 2);
        f.Slope = std::clamp(f.Slope, 0, 1);
        f.BandIndex = slot;
        if (f.Type == CFilter::LowShelf)
            f.Freq = std::min(f.Freq, CFilter::ShelfSplitHz);
        if (f.Type == CFilter::HighShelf)
            f.Freq = std::max(f.Freq, CFilter::ShelfSplitHz);
    } else {
        f.Type = slot == HighPassIndex ? CFilter::HighPass : CFilter::LowPass;
        f.Slope = std::clamp(f.Slope, 0, 3);
        f.BandIndex = 6;
    }
    return f;
}

CEQ::StoredFilters CEQ::Stored() const {
    StoredFilters s;
    for (int i = 0; i < FilterCount; ++i)
        s[static_cast<std::size_t>(i)] = Filters[static_cast<std::size_t>(i)].Fields();
    return s;
}

void CEQ::AssignStored(const StoredFilters& stored) {
    for (int i = 0; i < FilterCount; ++i)
        Filters[static_cast<std::size_t>(i)].AssignFields(Clamped(stored[static_cast<std::size_t>(i)], i));
}

void CEQ::Write(ArchiveWriter& ar, const StoredFilters& stored) {
    for (const FilterFields& f : stored) {
        ar.WriteI32(f.Type);
        ar.WriteI32(f.Freq);
        ar.WriteI32(f.SentFreq);
        ar.WriteDouble(f.Gain);
        ar.WriteI32(f.Bypass);
        ar.WriteDouble(f.Bandwidth);
        ar.WriteI32(f.XoverType);
        ar.WriteI32(f.Slope);
        ar.WriteI32(f.BandIndex);
    }
}

CEQ::StoredFilters CEQ::Read(ArchiveReader& ar) {
    StoredFilters s;
    for (FilterFields& f : s)
        f = CFilter::ReadFields(ar);
    return s;
}
