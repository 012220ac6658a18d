#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Audio_Data.h"

// Program files (.dat: one image) and program-set files (.dia: six images).

inline constexpr int ProgramCount = 6;
using ProgramSetStored = std::array<ImageStored, ProgramCount>;
using ProgramImages = std::array<CAudio_Data, ProgramCount>;

struct FileResult {
    bool Ok = true;
    std::string Error; // a sentence for the user when !Ok
};

std::vector<std::uint8_t> EncodeProgram(const ImageStored& image);
std::vector<std::uint8_t> EncodeProgramSet(const ProgramSetStored& set);
// The whole input must be exactly one image (or six): a short file, a text
// that runs past the end, 16-bit characters or bytes left over are errors.
FileResult DecodeProgram(std::span<const std::uint8_t> bytes, ImageStored& out);
FileResult DecodeProgramSet(std::span<const std::uint8_t> bytes, ProgramSetStored& out);
// Decodes and assigns: the image (or the six) change only when the bytes are good.
FileResult LoadProgram(std::span<const std::uint8_t> bytes, CAudio_Data& image);
FileResult LoadProgramSet(std::span<const std::uint8_t> bytes, ProgramImages& programs);

// File access. Reading changes nothing in memory unless the whole file is
// good; writing goes to a temporary file that replaces the target only when
// complete, so a failed store leaves the old file as it was.
FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
FileResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

FileResult LoadProgramFile(const std::string& path, CAudio_Data& image);
FileResult SaveProgramFile(const std::string& path, const CAudio_Data& image);
FileResult LoadProgramSetFile(const std::string& path, ProgramImages& programs);
FileResult SaveProgramSetFile(const std::string& path, const ProgramImages& programs);
