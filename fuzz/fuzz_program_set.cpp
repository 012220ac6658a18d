// Arbitrary bytes as a program-set file (.dia): refused with the six images
// exactly as they were, or loaded; the loaded set written and loaded again
// keeps every field to the bit.

#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "ProgramFiles.h"

namespace {
// Six images as a file writes them, into room kept between inputs: the same
// bytes as EncodeProgramSet, without a buffer made and freed each time.
void Write(const ProgramImages& programs, std::vector<std::uint8_t>& bytes) {
    ArchiveWriter ar(std::move(bytes), MaxProgramFileBytes / 4);
    for (const CAudio_Data& image : programs)
        image.Write(ar);
    bytes = ar.Take();
}

void Write(const ProgramSetStored& set, std::vector<std::uint8_t>& bytes) {
    ArchiveWriter ar(std::move(bytes), MaxProgramFileBytes / 4);
    for (const ImageStored& image : set)
        CAudio_Data::Write(ar, image);
    bytes = ar.Take();
}

ProgramSetStored StartSet() {
    ProgramSetStored s;
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i].ProgramName = "Before " + std::to_string(i + 1);
        s[i].Outputs[i % 4].Delay = static_cast<std::int32_t>(100 * i);
    }
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The programs as the last loaded input left them (the start set at
    // first), and their bytes as a file: a refused input must leave them as
    // they were, so nothing has to be put back between inputs. The bytes
    // stand for every stored field: each is written at its full width (the
    // one-byte fields are one-byte codes in the images, texts carry their
    // lengths), so two sets write the same bytes only if every field is the
    // same, doubles to the bit.
    static ProgramImages programs = [] {
        ProgramImages p;
        const ProgramSetStored start = StartSet();
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i].AssignStored(start[i]);
        return p;
    }();
    static std::vector<std::uint8_t> held = EncodeProgramSet(programs);
    // Room for reading back and writing again, kept between inputs: a good
    // decode sets every field.
    static ProgramSetStored again;
    static std::vector<std::uint8_t> bytes;

    const FileResult r = LoadProgramSet({data, size}, programs);
    if (!r.Ok) {
        if (r.Error.empty())
            FuzzFail("refused without a reason");
        Write(programs, bytes);
        if (bytes != held)
            FuzzFail("a refused file changed the programs");
        return 0;
    }
    Write(programs, held);
    const FileResult back = DecodeProgramSet(held, again);
    if (!back.Ok)
        FuzzFail("a written set does not load", back.Error);
    if (back.ExtraBytes != 0)
        FuzzFail("a written set loads with bytes left over");
    Write(again, bytes);
    if (bytes != held)
        FuzzFail("a written set loads with other fields");
    return 0;
}
