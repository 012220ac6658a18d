#include "ProgramFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {
FileResult Failure(std::string text) {
    return FileResult{false, std::move(text)};
}

FileResult CheckEnd(const ArchiveReader& ar, const char* what) {
    if (!ar.Ok())
        return Failure(std::string("Not a valid ") + what + ": " + ar.ErrorText() + ".");
    if (!ar.AtEnd())
        return Failure(std::string("Not a valid ") + what + ": " + std::to_string(ar.Remaining()) +
                       " bytes follow the last record.");
    return {};
}
} // namespace

std::vector<std::uint8_t> EncodeProgram(const ImageStored& image) {
    ArchiveWriter ar;
    CAudio_Data::Write(ar, image);
    return ar.Take();
}

std::vector<std::uint8_t> EncodeProgramSet(const ProgramSetStored& set) {
    ArchiveWriter ar;
    for (const ImageStored& image : set)
        CAudio_Data::Write(ar, image);
    return ar.Take();
}

FileResult DecodeProgram(std::span<const std::uint8_t> bytes, ImageStored& out) {
    ArchiveReader ar(bytes);
    ImageStored image = CAudio_Data::Read(ar);
    FileResult r = CheckEnd(ar, "program file");
    if (r.Ok)
        out = std::move(image);
    return r;
}

FileResult DecodeProgramSet(std::span<const std::uint8_t> bytes, ProgramSetStored& out) {
    ArchiveReader ar(bytes);
    ProgramSetStored set;
    for (ImageStored& image : set)
        image = CAudio_Data::Read(ar);
    FileResult r = CheckEnd(ar, "program-set file");
    if (r.Ok)
        out = std::move(set);
    return r;
}

FileResult LoadProgram(std::span<const std::uint8_t> bytes, CAudio_Data& image) {
    ImageStored stored;
    FileResult r = DecodeProgram(bytes, stored);
    if (r.Ok)
        image.AssignStored(stored);
    return r;
}

FileResult LoadProgramSet(std::span<const std::uint8_t> bytes, ProgramImages& programs) {
    ProgramSetStored stored;
    FileResult r = DecodeProgramSet(bytes, stored);
    if (r.Ok)
        for (int i = 0; i < ProgramCount; ++i)
            programs[static_cast<std::size_t>(i)].AssignStored(stored[static_cast<std::size_t>(i)]);
    return r;
}

FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Failure("Cannot open " + path + ": " + std::strerror(errno) + ".");
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return Failure("Cannot read " + path + ".");
    bytes = std::move(data);
    return {};
}

FileResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    std::random_device rd;
    const std::string temp = path + ".tmp" + std::to_string(rd() % 1000000);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return Failure("Cannot write " + path + ": " + std::strerror(errno) + ".");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close(); // a full disk may only show when the last bytes are written out
        if (out.fail()) {
            std::error_code ec;
            fs::remove(temp, ec);
            return Failure("Cannot write " + path + ": the data could not be written completely.");
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Failure("Cannot write " + path + ": " + ec.message() + ".");
    }
    return {};
}

FileResult LoadProgramFile(const std::string& path, CAudio_Data& image) {
    std::vector<std::uint8_t> bytes;
    FileResult r = ReadWholeFile(path, bytes);
    if (r.Ok)
        r = LoadProgram(bytes, image);
    return r;
}

FileResult SaveProgramFile(const std::string& path, const CAudio_Data& image) {
    const auto bytes = EncodeProgram(image.Stored());
    return WriteFileAtomically(path, bytes);
}

FileResult LoadProgramSetFile(const std::string& path, ProgramImages& programs) {
    std::vector<std::uint8_t> bytes;
    FileResult r = ReadWholeFile(path, bytes);
    if (r.Ok)
        r = LoadProgramSet(bytes, programs);
    return r;
}

FileResult SaveProgramSetFile(const std::string& path, const ProgramImages& programs) {
    ProgramSetStored stored;
    for (int i = 0; i < ProgramCount; ++i)
        stored[static_cast<std::size_t>(i)] = programs[static_cast<std::size_t>(i)].Stored();
    return WriteFileAtomically(path, EncodeProgramSet(stored));
}
