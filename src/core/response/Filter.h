#pragma once

#include <array>

#include "Archive.h"
#include "DataDefine.h"
#include "FilterMath.h"
#include "Geometry.h"
#include "HeapBox.h"

// Every field a program file stores for one filter, in file order.
struct FilterFields {
    int Type = 0;
    int Freq = MinFreqHz;
    int SentFreq = MinFreqHz;
    double Gain = 0.0;
    int Bypass = 1;
    double Bandwidth = 0.05;
    int XoverType = 2;
    int Slope = 0;
    int BandIndex = 0;
    friend bool operator==(const FilterFields&, const FilterFields&) = default;
};

// One EQ band or crossover filter: its parameters, its response on the
// frequency grid, its change mark and its handles on the response graph.
class CFilter {
public:
    enum : int { Peaking = 0, LowShelf = 1, HighShelf = 2, HighPass = 3, LowPass = 4 };
    static constexpr int ShelfSplitHz = 2000;

    CFilter();

    int Type() const { return F.Type; }
    int Freq() const { return F.Freq; }
    int SentFreq() const { return F.SentFreq; }
    double Gain() const { return F.Gain; }
    int Bypass() const { return F.Bypass; }
    double Bandwidth() const { return F.Bandwidth; }
    int XoverType() const { return F.XoverType; }
    int Slope() const { return F.Slope; }
    int BandIndex() const { return F.BandIndex; }
    int IsEqBand() const { return EqBand; }
    int Dirty() const { return DirtyMark; }
    int GainCode() const;
    int BandwidthCode() const;
    // Worked out when first asked for: most images (the six programs, the
    // decoder's receive image) are never drawn, and a file load would
    // otherwise evaluate 48 curves that nobody looks at.
    const ResponseArray& Response() const;
    const FilterFields& Fields() const { return F; }

    // Setters of the editors; each recomputes the response and marks the filter.
    void SetFreq(int hz);
    void SetType(int type);
    void SetSlope(int slope);
    void SetXoverType(int xoverType);
    void SetGainCode(int code);
    void SetBandwidthCode(int code);
    void SetBypass(int bypass);
    void SetBandIndex(int index) { F.BandIndex = index; }
    // A band as a reply carries it, in one step: the same filter as SetFreq,
    // SetGainCode, SetBandwidthCode, SetSlope and SetType in that order, with
    // the handles placed once instead of four times.
    void SetBand(int hz, int gainCode, int bandwidthCode, int slope, int type);
    void SetEqBand(int isEqBand) { EqBand = isEqBand; }
    void SetDirty(int d) { DirtyMark = d; }

    void SetGraphRect(const GRect& plot);
    void CopyFrom(const CFilter& src);
    // Consumed by the pending-change scan: see the .cpp.
    void StepSentFreq(int d);

    // Replaces every stored field at once (file load, import); no change mark.
    void AssignFields(const FilterFields& fields);
    void Recompute();

    // Graph handles, in client pixels of the plot the graph rect gave.
    const GRect& MainHandle() const { return Main; }
    const GRect& LowerBwHandle() const { return Lower; }
    const GRect& UpperBwHandle() const { return Upper; }
    const GRect& Plot() const { return PlotArea; }
    int GraphWidth() const { return PlotArea.Width(); }
    int GraphHeight() const { return PlotArea.Height(); }

    void PlaceHandles();

private:
    void PlaceEqHandles();
    void PlaceBandwidthHandles();
    void PlaceXoverHandle();
    void Changed(); // recompute and mark

    FilterFields F;
    int EqBand = 1;
    int DirtyMark = 0;
    // The parameters of the last Recompute() that had a design, and whether
    // Resp still has to follow them: the sections are designed only when the
    // response is asked for, so that loading or receiving an image that is
    // never drawn costs no filter design at all.
    FilterParams Design{};
    mutable bool RespStale = false;
    GRect PlotArea;
    GRect Main, Lower, Upper;
    // On the heap and only once asked for, so that an image that is never
    // drawn stays small. Last, so that a copy takes the members above in
    // one piece.
    mutable HeapBox<ResponseArray> Resp;
};
