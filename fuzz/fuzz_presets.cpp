// The preset-file loader on any bytes: it never reads past the input, and
// whatever it accepts reads back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ProgramFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // Room kept between inputs: a good decode sets every field it reports.
    static ProgramSetStored files;
    static ProgramSetStored again;
    bool isSet = false;
    const FileResult r = DecodeEitherFile(bytes, files, isSet);
    if (!r.Ok) {
        if (r.Error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (r.ExtraBytes > size)
        std::abort();
    const auto written = isSet ? EncodeProgramSet(files) : EncodeProgram(files[0]);
    if (written.size() + r.ExtraBytes > size + 2 * written.size())
        std::abort();
    bool againSet = false;
    const FileResult back = DecodeEitherFile(written, again, againSet);
    if (!back.Ok || back.ExtraBytes != 0 || againSet != isSet)
        std::abort();
    if ((isSet ? EncodeProgramSet(again) : EncodeProgram(again[0])) != written)
        std::abort();
    return 0;
}
