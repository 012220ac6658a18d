// Arbitrary bytes as a program file (.dat): refused with the image exactly as
// it was, or loaded; a loaded image written and loaded again keeps every
// field to the bit.

#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "ProgramFiles.h"

namespace {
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
    // Built once: only a loaded input changes the image, and a copy puts the
    // start back far more cheaply than building an image again.
    static const ImageStored start = StartImage();
    static const CAudio_Data startImage = [] {
        CAudio_Data image;
        image.AssignStored(start);
        return image;
    }();
    static const ImageStored before = startImage.Stored(); // codes brought into range
    static CAudio_Data image = startImage;

    const FileResult r = LoadProgram({data, size}, image);
    if (!r.Ok) {
        if (r.Error.empty())
            FuzzFail("refused without a reason");
        if (!(image.Stored() == before))
            FuzzFail("a refused file changed the image");
        return 0;
    }
    const std::vector<std::uint8_t> written = EncodeProgram(image.Stored());
    ImageStored again;
    const FileResult back = DecodeProgram(written, again);
    if (!back.Ok)
        FuzzFail("a written image does not load", back.Error);
    if (EncodeProgram(again) != written)
        FuzzFail("a written image loads with other fields");
    image = startImage; // the next input starts from the same image
    return 0;
}
