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
    if (!HasDesign(F.Type))
        return; // the curve stays as the last design left it
    Design = ParamsOf(F);
    RespStale = true;
}

const ResponseArray& CFilter::Response() const {
    ResponseArray& r = Resp.Edit();
    if (RespStale) {
        SectionCascade c;
        if (DesignFilter(Design, c) == ResponseKind::Cascade)
            EvaluateCascade(c, r);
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
        F.SentFreq = MaxFreqHz;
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

void CFilter::SetBand(int hz, int gainCode, int bandwidthCode, int slope, int type) {
    F.Freq = hz;
    F.Gain = EqGainDb(gainCode);
    F.Bypass = F.Gain == 0.0 ? 1 : 0;
    F.Bandwidth = BandwidthOctaves(bandwidthCode);
    F.Slope = slope;
    // Each of the four setters recomputes with the type as it was; only the
    // last of those counts, and only when the new type has no design of its
    // own to replace it. SetType then places every handle and marks.
    if (!HasDesign(type))
        Recompute();
    SetType(type);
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
    // Without a pixel a decade every frequency is at 0 (images that are
    // never drawn), so the edges need no power of two.
    const double span = PlotArea.Width() / 3 > 0 ? std::pow(2.0, F.Bandwidth) : 1.0;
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
