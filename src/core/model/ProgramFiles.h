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

// Why a file operation failed, for callers that show their own fixed texts.
enum class FileProblem { None, CannotOpen, NotAProgramFile, CannotWrite };

struct FileResult {
    bool Ok = true;
    std::string Error; // a sentence for the user when !Ok
    FileProblem Problem = FileProblem::None;
    // Loaded, but this many bytes followed the last record and were not read.
    std::size_t ExtraBytes = 0;
};

// Nothing larger can be a program or program-set file (a set of six fresh
// programs is 13968 bytes; names may be longer, and some files carry bytes
// after the last record). Larger files are refused before they are read.
inline constexpr std::size_t MaxProgramFileBytes = 64 * 1024;

std::vector<std::uint8_t> EncodeProgram(const ImageStored& image);
std::vector<std::uint8_t> EncodeProgramSet(const ProgramSetStored& set);
// Straight from the images: the same bytes as encoding their Stored().
std::vector<std::uint8_t> EncodeProgram(const CAudio_Data& image);
std::vector<std::uint8_t> EncodeProgramSet(const ProgramImages& programs);
// The input must begin with one image (or six): a short file, a text that
// runs past the end or a name with no single-byte form is an error. Bytes
// after the last record are not read (ExtraBytes counts them), as program
// files have always been read. A failed decode changes nothing in `out`.
FileResult DecodeProgram(std::span<const std::uint8_t> bytes, ImageStored& out);
FileResult DecodeProgramSet(std::span<const std::uint8_t> bytes, ProgramSetStored& out);
// Decodes and assigns: the image (or the six) change only when the bytes are good.
FileResult LoadProgram(std::span<const std::uint8_t> bytes, CAudio_Data& image);
FileResult LoadProgramSet(std::span<const std::uint8_t> bytes, ProgramImages& programs);
// Either kind, for tools that take both: six images make a program-set file
// (isSet), else the first image is a program file (entry 0 of out).
FileResult DecodeEitherFile(std::span<const std::uint8_t> bytes, ProgramSetStored& out, bool& isSet);

// File access. Reading takes only regular files up to MaxProgramFileBytes
// (a device or a pipe is refused before anything is read) and changes
// nothing in memory unless the whole file is good. Writing goes to a fresh
// temporary file beside the target, flushed to disk, that replaces the
// target only when complete: a failed store leaves the old file as it was.
// A read-only target is not replaced, a symbolic link is written through to
// the file it names, and a replaced file keeps its permissions.
FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
FileResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

FileResult LoadProgramFile(const std::string& path, CAudio_Data& image);
FileResult SaveProgramFile(const std::string& path, const CAudio_Data& image);
FileResult LoadProgramSetFile(const std::string& path, ProgramImages& programs);
FileResult SaveProgramSetFile(const std::string& path, const ProgramImages& programs);
