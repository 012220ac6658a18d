#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// The archive encoding of program files: little-endian integers, IEEE doubles,
// counted single-byte strings; no signature, headers or counts.
class ArchiveWriter {
public:
    ArchiveWriter() = default;
    // Room for this many bytes up front (a program file is about 2.3 KB).
    explicit ArchiveWriter(std::size_t expected) : Data(expected) {}

    void WriteU8(std::uint8_t v) { Append(&v, 1); }
    void WriteI32(std::int32_t v) { AppendLittleEndian(static_cast<std::uint32_t>(v)); }
    void WriteDouble(double v) { AppendLittleEndian(std::bit_cast<std::uint64_t>(v)); }
    // Length in 1 byte below 255; else 0xFF + 16 bits below 0xFFFE; else 0xFF FFFF + 32 bits.
    void WriteString(const std::string& s);

    std::span<const std::uint8_t> Bytes() const { return {Data.data(), Size}; }
    std::vector<std::uint8_t> Take() {
        Data.resize(Size);
        Size = 0;
        return std::move(Data);
    }

private:
    // Inline and copied in one step into room made ahead: files of six
    // programs hold a few thousand of these.
    template <typename U> void AppendLittleEndian(U u) {
        if (Data.size() - Size < sizeof(U))
            Grow(sizeof(U));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(Data.data() + Size, &u, sizeof(U));
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i)
                Data[Size + i] = static_cast<std::uint8_t>(u >> (8 * i));
        }
        Size += sizeof(U);
    }
    void Append(const void* bytes, std::size_t n) {
        if (n == 0)
            return;
        if (Data.size() - Size < n)
            Grow(n);
        std::memcpy(Data.data() + Size, bytes, n);
        Size += n;
    }
    void Grow(std::size_t n);

    std::vector<std::uint8_t> Data; // Size bytes written, the rest room
    std::size_t Size = 0;
};

// Reads the same encoding. The first item that cannot be read sets the error
// and every later read yields zeros, so a caller checks Ok() once at the end.
class ArchiveReader {
public:
    explicit ArchiveReader(std::span<const std::uint8_t> bytes) : Data(bytes) {}

    // Inline, as one load each: a program-set file is read a field at a
    // time, thousands of them.
    std::uint8_t ReadU8() { return ReadLittleEndian<std::uint8_t>("1-byte value"); }
    std::int32_t ReadI32() {
        return static_cast<std::int32_t>(ReadLittleEndian<std::uint32_t>("4-byte value"));
    }
    double ReadDouble() { return std::bit_cast<double>(ReadLittleEndian<std::uint64_t>("8-byte value")); }
    // Single-byte texts as stored. Texts in 16-bit characters (0xFF, 0xFFFE,
    // then the length again) are taken when every character fits in one byte.
    std::string ReadString();

    bool Ok() const { return !Failed; }
    bool AtEnd() const { return Pos == Data.size(); }
    std::size_t Position() const { return Pos; }
    std::size_t Remaining() const { return Data.size() - Pos; }
    const std::string& ErrorText() const { return Error; }
    void Fail(std::string text);

private:
    template <typename U> U ReadLittleEndian(const char* what) {
        if (Failed || Data.size() - Pos < sizeof(U))
            return TakeFailed(what);
        U u = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&u, Data.data() + Pos, sizeof(U));
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i)
                u |= static_cast<U>(static_cast<U>(Data[Pos + i]) << (8 * i));
        }
        Pos += sizeof(U);
        return u;
    }
    // Sets the error unless an earlier item set one; yields 0.
    std::uint8_t TakeFailed(const char* what);
    std::uint32_t ReadLength();

    std::span<const std::uint8_t> Data;
    std::size_t Pos = 0;
    bool Failed = false;
    std::string Error;
};
