// Arbitrary bytes as a program file (.dat): refused with the image exactly as
// it was, or loaded; a loaded image written and loaded again keeps every
// field to the bit.

#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "ProgramFiles.h"

namespace {
// An image as a file writes it, into room kept between inputs: the same
// bytes as EncodeProgram, without a buffer made and freed each time.
void Write(const CAudio_Data& image, std::vector<std::uint8_t>& bytes) {
    ArchiveWriter ar(std::move(bytes), MaxProgramFileBytes / 16);
    image.Write(ar);
    bytes = ar.Take();
}

void Write(const ImageStored& image, std::vector<std::uint8_t>& bytes) {
    ArchiveWriter ar(std::move(bytes), MaxProgramFileBytes / 16);
    CAudio_Data::Write(ar, image);
    bytes = ar.Take();
}

// A start image that differs from a fresh one, so that a refused load that
// wrote anything would show.
ImageStored StartImage() {
    ImageStored s;
    s.ProgramName = "Before";
    s.Inputs[1].Gain = 123;
    s.Outputs[2].Eq[3].Freq = 1000;
    s.Outputs[2].Eq[3].Bypass = 0;
    s.Outputs[2].Eq[3].Gain = -6.0;
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The image as the last loaded input left it (the start image at first),
    // and its bytes as a file: a refused input must leave it as it was, so
    // nothing has to be put back between inputs. The bytes stand for every
    // stored field, each written at its full width, doubles to the bit.
    static CAudio_Data image = [] {
        CAudio_Data i;
        i.AssignStored(StartImage());
        return i;
    }();
    static std::vector<std::uint8_t> held = EncodeProgram(image);
    // Room for reading back and writing again, kept between inputs: a good
    // decode sets every field.
    static ImageStored again;
    static std::vector<std::uint8_t> bytes;

    const FileResult r = LoadProgram({data, size}, image);
    if (!r.Ok) {
        if (r.Error.empty())
            FuzzFail("refused without a reason");
        Write(image, bytes);
        if (bytes != held)
            FuzzFail("a refused file changed the image");
        return 0;
    }
    Write(image, held);
    const FileResult back = DecodeProgram(held, again);
    if (!back.Ok)
        FuzzFail("a written image does not load", back.Error);
    if (back.ExtraBytes != 0)
        FuzzFail("a written image loads with bytes left over");
    Write(again, bytes);
    if (bytes != held)
        FuzzFail("a written image loads with other fields");
    return 0;
}
