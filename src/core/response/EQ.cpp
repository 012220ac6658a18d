#include "EQ.h"

#include <algorithm>
#include <cmath>

// A copy of one set built once: every channel of every image starts with
// these eight filters, and placing their handles each time costs far more
// than copying them.
CEQ::CEQ() : CEQ(Fresh()) {}

const CEQ& CEQ::Fresh() {
    static const CEQ fresh{FreshTag{}};
    return fresh;
}

CEQ::CEQ(FreshTag) {
    for (int i = 0; i < BandCount; ++i)
        Filters[static_cast<std::size_t>(i)].SetBandIndex(i);
    CFilter& hp = Filters[HighPassIndex];
    hp.SetType(CFilter::HighPass);
    hp.SetEqBand(0);
    hp.SetFreq(MinFreqHz);
    hp.SetBandIndex(6);
    CFilter& lp = Filters[LowPassIndex];
    lp.SetType(CFilter::LowPass);
    lp.SetEqBand(0);
    lp.SetFreq(MaxFreqHz);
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

const CFilter& CEQ::HighPass() const {
    return const_cast<CEQ*>(this)->HighPass();
}
const CFilter& CEQ::LowPass() const {
    return const_cast<CEQ*>(this)->LowPass();
}

void CEQ::SetGraphRect(const GRect& plot) {
    PlotArea = plot;
    const auto& grid = FreqGrid();
    auto& points = Points.Edit();
    for (int i = 0; i < GridPoints; ++i)
        points[static_cast<std::size_t>(i)] = {
            FreqToX(grid[static_cast<std::size_t>(i)], plot.Width()) + plot.Left, plot.Height() / 2};
    for (CFilter& f : Filters)
        f.SetGraphRect(plot);
}

namespace {

using Rows = std::array<const double*, CEQ::FilterCount>;

// The sum of the eight responses at every point, added in filter order (so
// the result is the same, bit for bit, whatever the vector width), and, when
// `ys` is given, DbToY of it moved down to the plot's top row. Plain loops that the compiler vectorises; the
// clamps keep the int conversion defined (NaN goes to the lower bound).
[[gnu::always_inline]] inline void SumBody(const Rows& r, double* sum, int* ys, double scale, int top) {
    for (std::size_t i = 0; i < GridPoints; ++i) {
        double s = r[0][i];
        s += r[1][i];
        s += r[2][i];
        s += r[3][i];
        s += r[4][i];
        s += r[5][i];
        s += r[6][i];
        s += r[7][i];
        sum[i] = s;
    }
    if (ys == nullptr)
        return;
    for (std::size_t i = 0; i < GridPoints; ++i) {
        double y = scale * (20 - sum[i]) + 0.5;
        y = y > -1e9 ? y : -1e9;
        y = y < 1e9 ? y : 1e9;
        ys[i] = static_cast<int>(y) + top;
    }
}

using SumFn = void (*)(const Rows&, double*, int*, double, int);

void SumGeneric(const Rows& r, double* sum, int* ys, double scale, int top) {
    SumBody(r, sum, ys, scale, top);
}

#if defined(__x86_64__) && defined(__GNUC__)
// A drag redoes this sum for its channel: wider vectors where the processor
// has them.
[[gnu::target("avx2")]] void SumAvx2(const Rows& r, double* sum, int* ys, double scale, int top) {
    SumBody(r, sum, ys, scale, top);
}
[[gnu::target("avx512f")]] void SumAvx512(const Rows& r, double* sum, int* ys, double scale, int top) {
    SumBody(r, sum, ys, scale, top);
}
#endif

SumFn SelectSum() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return SumAvx512;
    if (__builtin_cpu_supports("avx2"))
        return SumAvx2;
#endif
    return SumGeneric;
}

// Chosen on first use, so that records built during static initialisation
// find it ready.
SumFn Summer() {
    static const SumFn chosen = SelectSum();
    return chosen;
}

} // namespace

std::array<const double*, CEQ::FilterCount> CEQ::ResponseRows() const {
    std::array<const double*, FilterCount> r{};
    for (std::size_t k = 0; k < FilterCount; ++k)
        r[k] = Filters[k].Response().data();
    return r;
}

void CEQ::SumResponses(ResponseArray& out) const {
    Summer()(ResponseRows(), out.data(), nullptr, 0, 0);
}

void CEQ::ComputeCurve() {
    ResponseArray sum;
    std::array<int, GridPoints> ys;
    Summer()(ResponseRows(), sum.data(), ys.data(), PlotArea.Height() / 60.0, PlotArea.Top);
    auto& points = Points.Edit();
    for (std::size_t i = 0; i < GridPoints; ++i)
        points[i].Y = ys[i];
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
        if (!(v >= lo)) // also catches NaN
            return lo;
        return v > hi ? hi : v;
    };
    f.Freq = std::clamp(f.Freq, MinFreqHz, MaxFreqHz);
    f.SentFreq = std::clamp(f.SentFreq, MinFreqHz, MaxFreqHz);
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

namespace {
void WriteFields(ArchiveWriter& ar, const FilterFields& f) {
    ar.WriteFixed(f.Type, f.Freq, f.SentFreq, f.Gain, f.Bypass, f.Bandwidth, f.XoverType, f.Slope,
                  f.BandIndex);
}
} // namespace

void CEQ::Write(ArchiveWriter& ar, const StoredFilters& stored) {
    for (const FilterFields& f : stored)
        WriteFields(ar, f);
}

void CEQ::Write(ArchiveWriter& ar) const {
    for (const CFilter& f : Filters)
        WriteFields(ar, f.Fields());
}

void CEQ::Read(ArchiveReader& ar, StoredFilters& stored) {
    // A filter at a time, with one check for its bytes, rather than a field
    // at a time: a set file holds 288 filters.
    for (FilterFields& f : stored)
        ar.ReadFixed(f.Type, f.Freq, f.SentFreq, f.Gain, f.Bypass, f.Bandwidth, f.XoverType, f.Slope,
                     f.BandIndex);
}
