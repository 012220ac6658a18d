#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The archive encoding of program files: little-endian integers, IEEE doubles,
// counted single-byte strings; no signature, headers or counts.
class ArchiveWriter {
public:
    void WriteU8(std::uint8_t v);
    void WriteI32(std::int32_t v);
    void WriteDouble(double v);
    // Length in 1 byte below 255; else 0xFF + 16 bits below 0xFFFE; else 0xFF FFFF + 32 bits.
    void WriteString(const std::string& s);

    const std::vector<std::uint8_t>& Bytes() const { return Data; }
    std::vector<std::uint8_t> Take() { return std::move(Data); }

private:
    std::vector<std::uint8_t> Data;
};

// Reads the same encoding. The first item that cannot be read sets the error
// and every later read yields zeros, so a caller checks Ok() once at the end.
class ArchiveReader {
public:
    explicit ArchiveReader(std::span<const std::uint8_t> bytes) : Data(bytes) {}

    std::uint8_t ReadU8();
    std::int32_t ReadI32();
    double ReadDouble();
    // Single-byte texts as stored. Texts in 16-bit characters (0xFF, 0xFFFE,
    // then the length again) are taken when every character fits in one byte.
    std::string ReadString();

    bool Ok() const { return Error.empty(); }
    bool AtEnd() const { return Pos == Data.size(); }
    std::size_t Position() const { return Pos; }
    std::size_t Remaining() const { return Data.size() - Pos; }
    const std::string& ErrorText() const { return Error; }
    void Fail(std::string text);

private:
    // Inline: a program-set file is read a field at a time, thousands of them.
    bool Take(std::size_t n, const char* what) {
        if (Error.empty() && Data.size() - Pos >= n)
            return true;
        return TakeFailed(what);
    }
    bool TakeFailed(const char* what);
    std::uint32_t ReadLength();

    std::span<const std::uint8_t> Data;
    std::size_t Pos = 0;
    std::string Error;
};
