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
    // Built once: only a loaded input changes the programs, and a copy puts
    // the start back far more cheaply than building six images again.
    static const ProgramSetStored start = StartSet();
    static const ProgramImages startPrograms = [] {
        ProgramImages p;
        Assign(p, start);
        return p;
    }();
    static const ProgramSetStored before = StoredOf(startPrograms); // codes brought into range
    static ProgramImages programs = startPrograms;

    const FileResult r = LoadProgramSet({data, size}, programs);
    if (!r.Ok) {
        if (r.Error.empty())
            FuzzFail("refused without a reason");
        if (!(StoredOf(programs) == before))
            FuzzFail("a refused file changed the programs");
        return 0;
    }
    const std::vector<std::uint8_t> written = EncodeProgramSet(StoredOf(programs));
    ProgramSetStored again;
    const FileResult back = DecodeProgramSet(written, again);
    if (!back.Ok)
        FuzzFail("a written set does not load", back.Error);
    if (EncodeProgramSet(again) != written)
        FuzzFail("a written set loads with other fields");
    programs = startPrograms; // the next input starts from the same programs
    return 0;
}
