#include "Filter.h"

#include <algorithm>
#include <cmath>

namespace {
FilterParams ParamsOf(const FilterFields& f) {
    return FilterParams{f.Type, f.Freq, f.Gain, f.Bypass, f.Bandwidth, f.XoverType, f.Slope};
}
} // namespace

CFilter::CFilter() {
    Recompute();
}

int CFilter::GainCode() const {
    return EqGainCodeOf(F.Gain);
}

int CFilter::BandwidthCode() const {
    return BandwidthCodeOf(F.Bandwidth);
}

void CFilter::Recompute() {
    SectionCascade c;
    const ResponseKind kind = DesignFilter(ParamsOf(F), c);
    if (kind == ResponseKind::Unchanged)
        return; // the curve stays as the last design left it
    PendingKind = kind;
    Pending = c;
    RespStale = true;
}

const ResponseArray& CFilter::Response() const {
    ResponseArray& r = Resp.Get();
    if (RespStale) {
        if (PendingKind == ResponseKind::Cascade)
            EvaluateCascade(Pending, r);
        else
            r.fill(0.0);
        RespStale = false;
    }
    return r;
}

void CFilter::Changed() {
    Recompute();
    DirtyMark = 1;
}

void CFilter::PlaceHandles() {
    if (EqBand)
        PlaceEqHandles();
    else
        PlaceXoverHandle();
}

void CFilter::SetFreq(int hz) {
    F.Freq = hz;
    PlaceHandles();
    Changed();
}

void CFilter::SetType(int type) {
    F.Type = type;
    if ((type == LowShelf && F.Freq > ShelfSplitHz) || (type == HighShelf && F.Freq < ShelfSplitHz))
        F.Freq = ShelfSplitHz;
    if (type == LowPass)
        F.SentFreq = 20000;
    PlaceEqHandles();
    Changed();
}

void CFilter::SetSlope(int slope) {
    F.Slope = slope;
    Changed();
}

void CFilter::SetXoverType(int xoverType) {
    F.XoverType = xoverType;
    Changed();
}

void CFilter::SetGainCode(int code) {
    F.Gain = EqGainDb(code);
    F.Bypass = F.Gain == 0.0 ? 1 : 0;
    if (EqBand)
        PlaceEqHandles();
    Changed();
}

void CFilter::SetBandwidthCode(int code) {
    F.Bandwidth = BandwidthOctaves(code);
    if (EqBand)
        PlaceBandwidthHandles();
    Changed();
}

void CFilter::SetBypass(int bypass) {
    F.Bypass = bypass;
    if (EqBand)
        PlaceEqHandles();
    Changed();
}

void CFilter::SetGraphRect(const GRect& plot) {
    PlotArea = plot;
    PlaceHandles();
    Recompute();
}

void CFilter::CopyFrom(const CFilter& src) {
    F.Type = src.F.Type;
    F.Freq = src.F.Freq;
    F.Gain = src.F.Gain;
    F.Bypass = src.F.Bypass;
    F.Bandwidth = src.F.Bandwidth;
    F.XoverType = src.F.XoverType;
    F.Slope = src.F.Slope;
    F.SentFreq = src.F.Freq;
    PlaceHandles();
    Recompute();
}

void CFilter::StepSentFreq(int d) {
    if (EqBand || F.Freq == F.SentFreq) {
        DirtyMark = d;
        return;
    }
    // A crossover moves at most one octave per frame, so the device never
    // jumps across the spectrum in one step; the mark stays until it arrives.
    if (F.SentFreq > 0 && F.Freq / F.SentFreq >= 2)
        F.SentFreq *= 2;
    else if (F.SentFreq > 0 && static_cast<double>(F.Freq) / F.SentFreq <= 0.5)
        F.SentFreq /= 2;
    else
        F.SentFreq = F.Freq;
}

void CFilter::AssignFields(const FilterFields& fields) {
    F = fields;
    PlaceHandles();
    Recompute();
}

FilterFields CFilter::ReadFields(ArchiveReader& ar) {
    FilterFields f;
    f.Type = ar.ReadI32();
    f.Freq = ar.ReadI32();
    f.SentFreq = ar.ReadI32();
    f.Gain = ar.ReadDouble();
    f.Bypass = ar.ReadI32();
    f.Bandwidth = ar.ReadDouble();
    f.XoverType = ar.ReadI32();
    f.Slope = ar.ReadI32();
    f.BandIndex = ar.ReadI32();
    return f;
}

// Handle placement, in plot pixels first and client pixels at the end.

void CFilter::PlaceEqHandles() {
    const int width = PlotArea.Width();
    const int height = PlotArea.Height();
    int left = FreqToX(F.Freq, width) - 8;
    int top = DbToY(F.Bypass ? 0.0 : F.Gain, height) - 8;
    left = std::max(left, -8);
    top = std::max(top, 0);
    int right = left + 16;
    int bottom = top + 16;
    if (right > width + 8) {
        right = width + 8;
        left = right - 16;
    }
    if (bottom > height + 8) {
        bottom = height + 8;
        top = bottom - 16;
    }
    Main = {left + PlotArea.Left, top + PlotArea.Top, right + PlotArea.Left, bottom + PlotArea.Top};
    PlaceBandwidthHandles();
}

void CFilter::PlaceBandwidthHandles() {
    const GPoint c = Main.Centre();
    const int cy = F.Gain >= 0 ? c.Y + 10 : c.Y - 10;
    const double span = std::pow(2.0, F.Bandwidth);
    const int xu = FreqToX(F.Freq * span, PlotArea.Width()) + PlotArea.Left;
    const int xl = FreqToX(F.Freq / span, PlotArea.Width()) + PlotArea.Left;
    Upper = {xu - 4, cy - 4, xu + 4, cy + 4};
    Lower = {xl - 4, cy - 4, xl + 4, cy + 4};
}

void CFilter::PlaceXoverHandle() {
    const int width = PlotArea.Width();
    const int height = PlotArea.Height();
    int left = std::max(FreqToX(F.Freq, width) - 8, -8);
    const int top = DbToY(F.Type == HighPass ? 5.0 : -1.0, height);
    int right = left + 16;
    if (right > width + 8) {
        right = width + 8;
        left = right - 16;
    }
    Main = {left + PlotArea.Left, top + PlotArea.Top, right + PlotArea.Left, top + 16 + PlotArea.Top};
}

// Drag steps.

int CFilter::DragEq(GPoint cursor) {
    const int Width = PlotArea.Width();
    const int Height = PlotArea.Height();
    const int x = std::clamp(cursor.X - GrabOffset.X - PlotArea.Left, 0, std::max(Width, 0));
    const int y = std::clamp(cursor.Y - GrabOffset.Y - PlotArea.Top, Height / 11,
                             std::max(Height / 11, (5 * Height) / 6));
    const int oldFreq = F.Freq;
    const int oldGainCode = GainCode();

    F.Freq = XToFreq(x, Width);
    // Whole dB while dragging: the level is rounded half away from zero.
    F.Gain = std::clamp(std::trunc(YToDb(y, Height)), -30.0, 15.0);
    F.Bypass = F.Gain == 0.0 ? 1 : 0;

    const int changed = (F.Freq != oldFreq || GainCode() != oldGainCode) ? 1 : 0;
    if (changed)
        SetFreq(F.Freq);
    if ((F.Type == LowShelf && F.Freq > ShelfSplitHz) || (F.Type == HighShelf && F.Freq < ShelfSplitHz))
        SetFreq(ShelfSplitHz);

    F.Gain = EqGainDb(GainCode());
    PlaceEqHandles();
    Recompute();
    return changed;
}

int CFilter::DragBandwidth(GPoint cursor) {
    const int Width = PlotArea.Width();
    const int x = cursor.X - PlotArea.Left;
    double bw;
    if (DragLower)
        bw = std::log10(static_cast<double>(F.Freq) / XToFreq(x, Width)) / std::log10(2.0);
    else if (DragUpper)
        bw = std::log10(static_cast<double>(XToFreq(x, Width)) / F.Freq) / std::log10(2.0);
    else
        return 0;
    F.Bandwidth = std::clamp(bw, 0.05, 3.0);
    SetBandwidthCode(BandwidthCode());
    return 1;
}

int CFilter::DragXover(GPoint cursor, int partnerFreq) {
    const int Width = PlotArea.Width();
    int x = cursor.X - GrabOffset.X - PlotArea.Left;
    if (x <= 0) {
        x = 0;
        if (F.Type == HighPass) {
            SetFreq(20); // the left edge switches the high-pass off
            return 1;
        }
    }
    x = std::min(x, Width);
    const int f = XToFreq(x, Width);
    if (f == F.Freq)
        return 0;
    if (F.Type == HighPass) {
        SetFreq(std::min(f, partnerFreq));
    } else {
        SetFreq(std::max(f, partnerFreq));
        PlaceXoverHandle();
        Recompute();
    }
    return 1;
}
