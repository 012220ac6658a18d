// Arbitrary bytes as a program-set file (.dia): refused with the six images
// exactly as they were, or loaded; the loaded set written and loaded again
// keeps every field to the bit.

#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "ProgramFiles.h"

namespace {
ProgramSetStored StoredOf(const ProgramImages& programs) {
    ProgramSetStored s;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = programs[i].Stored();
    return s;
}

ProgramSetStored StartSet() {
    ProgramSetStored s;
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i].ProgramName = "Before " + std::to_string(i + 1);
        s[i].Outputs[i % 4].Delay = static_cast<std::int32_t>(100 * i);
    }
    return s;
}

void Assign(ProgramImages& programs, const ProgramSetStored& set) {
    for (std::size_t i = 0; i < set.size(); ++i)
        programs[i].AssignStored(set[i]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The programs as the last loaded input left them (the start set at
    // first), and their stored fields: a refused input must leave them as
    // they were, so nothing has to be put back between inputs.
    static ProgramImages programs = [] {
        ProgramImages p;
        Assign(p, StartSet());
        return p;
    }();
    static ProgramSetStored held = StoredOf(programs);

    const FileResult r = LoadProgramSet({data, size}, programs);
    if (!r.Ok) {
        if (r.Error.empty())
            FuzzFail("refused without a reason");
        if (!(StoredOf(programs) == held))
            FuzzFail("a refused file changed the programs");
        return 0;
    }
    held = StoredOf(programs);
    const std::vector<std::uint8_t> written = EncodeProgramSet(held);
    ProgramSetStored again;
    const FileResult back = DecodeProgramSet(written, again);
    if (!back.Ok)
        FuzzFail("a written set does not load", back.Error);
    if (EncodeProgramSet(again) != written)
        FuzzFail("a written set loads with other fields");
    return 0;
}
