#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ProgramFiles.h"

// The JSON form of program and program-set files, shared by dump and import:
// field names are the records' own, codes as stored, doubles as numbers that
// read back to the same bits.

std::string ImageJson(const ImageStored& image);
std::string ProgramSetJson(const ProgramSetStored& set); // {"Programs":[six images]}

// A program file, or failing that a program-set file; a program file fills entry 0.
struct EitherFile {
    bool IsSet = false;
    ProgramSetStored Programs{};
};
// On failure the error says why the bytes are not a program file.
FileResult DecodeEither(std::span<const std::uint8_t> bytes, EitherFile& file);

// dump: the bytes of either kind of file as JSON, without a line end.
FileResult DumpJson(std::span<const std::uint8_t> bytes, std::string& json);
// import: JSON text of either form to the bytes of its file. name is how the
// error names the text. bytes are left alone on failure.
FileResult ImportJson(const std::string& text, const std::string& name, std::vector<std::uint8_t>& bytes);
