// Arbitrary bytes into the filter-list reader: refused with a reason, or
// read into filters whose values are finite and whose tidied text reads
// back as the same filter.

#include <cmath>
#include <cstdint>
#include <string>

#include "EqList.h"
#include "FuzzCheck.h"

namespace {

void CheckFilter(const EqWrittenFilter& f) {
    if (f.Asked.empty() || f.Type.empty())
        FuzzFail("a filter without its text");
    if (!std::isfinite(f.Freq) || !(f.Freq > 0) || !std::isfinite(f.Gain))
        FuzzFail("a filter read with a value that is no number", f.Asked);
    if (f.Width != EqWrittenWidth::None && (!std::isfinite(f.WidthValue) || !(f.WidthValue > 0)))
        FuzzFail("a width read that is no number above 0", f.Asked);
    // The tidied text is the filter again.
    EqWrittenList again;
    std::string error;
    if (!ParseEqList("Filter 1: ON " + f.Asked, again, error))
        FuzzFail("a filter's text does not read", f.Asked + ": " + error);
    if (again.Filters.size() != 1)
        FuzzFail("a filter's text reads as another count of filters", f.Asked);
    const EqWrittenFilter& g = again.Filters[0];
    if (g.Kind != f.Kind || g.Freq != f.Freq || g.Gain != f.Gain || g.Width != f.Width ||
        g.WidthValue != f.WidthValue || g.Corner != f.Corner || g.Asked != f.Asked)
        FuzzFail("a filter's text reads as another filter", f.Asked + " / " + g.Asked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    EqWrittenList list;
    std::string error;
    if (!ParseEqList(bytes, list, error)) {
        if (error.empty())
            FuzzFail("refused without a reason");
        return 0;
    }
    int previous = 0;
    for (const EqWrittenFilter& f : list.Filters) {
        if (f.Line <= previous)
            FuzzFail("filters out of the order of their lines");
        previous = f.Line;
        CheckFilter(f);
    }
    if (list.HasPreamp && (!std::isfinite(list.Preamp) || list.PreampText.empty()))
        FuzzFail("a Preamp read that is no number");
    return 0;
}
