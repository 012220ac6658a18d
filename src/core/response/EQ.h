#pragma once

#include <array>
#include <cassert>
#include <cstddef>

#include "Filter.h"
#include "HeapBox.h"

// The filter set of one channel: six EQ bands, the high-pass and the low-pass
// filter, and the summed curve in graph pixels.
class CEQ {
public:
    static constexpr int FilterCount = 8;
    static constexpr int BandCount = 6;
    static constexpr int HighPassIndex = 6;
    static constexpr int LowPassIndex = 7;

    CEQ(); // the eight filters as Create(8) leaves them

    CFilter& Filter(int i) { return Filters[static_cast<std::size_t>(i)]; }
    const CFilter& Filter(int i) const { return Filters[static_cast<std::size_t>(i)]; }
    CFilter& HighPass();
    CFilter& LowPass();
    const CFilter& HighPass() const;
    const CFilter& LowPass() const;

    void SetGraphRect(const GRect& plot);
    void ComputeCurve();
    // Sum of the eight responses at every grid point, in index order.
    void SumResponses(ResponseArray& out) const;
    void CopyFrom(const CEQ& other);

    const std::array<GPoint, GridPoints>& CurvePoints() const { return Points.Get(); }
    const GRect& Plot() const { return PlotArea; }
    int GraphWidth() const { return PlotArea.Width(); }
    int GraphHeight() const { return PlotArea.Height(); }

    // Every stored field of the eight filters, in file order.
    using StoredFilters = std::array<FilterFields, FilterCount>;
    StoredFilters Stored() const;
    // Replaces the stored fields (file load, import) without change marks;
    // values a program file cannot hold are brought into range first.
    void AssignStored(const StoredFilters& stored);
    static void Write(ArchiveWriter& ar, const StoredFilters& stored);
    // This set's stored fields: the same bytes as Write(ar, Stored()).
    void Write(ArchiveWriter& ar) const;
    // Into `stored` in place; a reader that fails part way leaves it half
    // read, for the caller to drop.
    static void Read(ArchiveReader& ar, StoredFilters& stored);
    // What the eight filters take in a file: seven 4-byte fields and two
    // doubles each.
    static constexpr std::size_t StoredBytes = FilterCount * (7 * 4 + 2 * 8);

    // Brings stored values into the ranges the device and the graph accept;
    // the slot fixes the type of the crossover filters and every band index.
    static FilterFields Clamped(FilterFields f, int slot);

private:
    struct FreshTag {};
    explicit CEQ(FreshTag);
    static const CEQ& Fresh();
    std::array<const double*, FilterCount> ResponseRows() const;

    std::array<CFilter, FilterCount> Filters;
    HeapBox<std::array<GPoint, GridPoints>> Points; // zeros until a graph rect is set
    GRect PlotArea;
};
