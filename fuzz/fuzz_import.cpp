// Arbitrary text into qb760ctl import's JSON reader: refused with a reason
// (import then exits with the file status), or turned into a file whose dump
// imports again to the same bytes, so the dump is the same JSON.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ImageJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> bytes;
    const FileResult r = ImportJson(text, "in.json", bytes);
    if (!r.Ok) {
        if (r.Error.empty())
            FuzzFail("refused without a reason");
        if (!bytes.empty())
            FuzzFail("a refused import wrote bytes");
        return 0;
    }
    std::string dumped;
    const FileResult d = DumpJson(bytes, dumped);
    if (!d.Ok)
        FuzzFail("an imported file does not dump", d.Error);
    std::vector<std::uint8_t> again;
    const FileResult back = ImportJson(dumped, "dump", again);
    if (!back.Ok)
        FuzzFail("a dump does not import", back.Error);
    // The same bytes dump to the same text: the dump is the same JSON.
    if (again != bytes)
        FuzzFail("a dump imports to other bytes");
    return 0;
}
