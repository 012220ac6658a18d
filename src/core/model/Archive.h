#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The archive encoding of program files: little-endian integers, IEEE doubles,
// counted single-byte strings; no signature, headers or counts.

// The unsigned integer that carries an item of type T: the archive holds
// bytes, 32-bit integers and doubles.
template <typename T>
requires std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>
using ArchiveBits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                       std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;

class ArchiveWriter {
public:
    ArchiveWriter() = default;
    // Room for this many bytes up front (a program file is about 2.3 KB).
    explicit ArchiveWriter(std::size_t expected) : Data(expected) {}
    // The same in the storage of `room`, whose bytes are dropped: a caller
    // that writes again and again keeps one buffer (Take gives it back).
    ArchiveWriter(std::vector<std::uint8_t>&& room, std::size_t expected) : Data(std::move(room)) {
        Data.resize(std::max(expected, Data.capacity()));
    }

    void WriteU8(std::uint8_t v) { WriteFixed(v); }
    void WriteI32(std::int32_t v) { WriteFixed(v); }
    void WriteDouble(double v) { WriteFixed(v); }
    // A run of fixed-size items at once, in order, each as wide as its type
    // says: std::uint8_t, std::int32_t or double. Records write their fixed
    // parts this way, with one check for room.
    template <typename... T> void WriteFixed(T... values) {
        constexpr std::size_t n = (sizeof(T) + ...);
        if (Data.size() - Size < n)
            Grow(n);
        std::uint8_t* p = Data.data() + Size;
        (Put(p, values), ...);
        Size += n;
    }
    // Length in 1 byte below 255; else 0xFF + 16 bits below 0xFFFE; else 0xFF FFFF + 32 bits.
    void WriteString(std::string_view s);

    std::span<const std::uint8_t> Bytes() const { return {Data.data(), Size}; }
    std::vector<std::uint8_t> Take() {
        Data.resize(Size);
        Size = 0;
        return std::move(Data);
    }

private:
    // Inline, each value copied in one step into room made ahead: files of
    // six programs hold a few thousand of them.
    template <typename T> static void Put(std::uint8_t*& p, T v) {
        using U = ArchiveBits<T>;
        const U u = std::bit_cast<U>(v);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &u, sizeof(U));
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i)
                p[i] = static_cast<std::uint8_t>(u >> (8 * i));
        }
        p += sizeof(U);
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
    // A run of fixed-size items at once, as WriteFixed wrote them: one check
    // that they are all there. When some are not, item by item, so that the
    // message names the first missing one and the rest read as zeros.
    template <typename... T> void ReadFixed(T&... out) {
        constexpr std::size_t n = (sizeof(T) + ...);
        if (!Failed && Data.size() - Pos >= n) {
            const std::uint8_t* p = Data.data() + Pos;
            (Get(p, out), ...);
            Pos += n;
            return;
        }
        (ReadOne(out), ...);
    }
    // Single-byte texts as stored. Texts in 16-bit characters (0xFF, 0xFFFE,
    // then the length again) are taken when every character fits in one byte.
    std::string ReadString();
    // The same into a text that keeps its room (left empty on a failure).
    void ReadString(std::string& out);
    // Passes a text with the same checks and outcome, keeping nothing.
    void SkipString() { ReadStringTo(nullptr); }
    // Passes n bytes when they are all there; else changes nothing and says
    // false, setting no error: the caller reads them item by item to learn
    // which one is missing.
    bool TrySkip(std::size_t n) {
        if (Failed || Data.size() - Pos < n)
            return false;
        Pos += n;
        return true;
    }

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
    template <typename T> static void Get(const std::uint8_t*& p, T& v) {
        using U = ArchiveBits<T>;
        U u = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&u, p, sizeof(U));
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i)
                u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
        }
        v = std::bit_cast<T>(u);
        p += sizeof(U);
    }
    void ReadOne(std::uint8_t& v) { v = ReadU8(); }
    void ReadOne(std::int32_t& v) { v = ReadI32(); }
    void ReadOne(double& v) { v = ReadDouble(); }
    // Sets the error unless an earlier item set one; yields 0.
    std::uint8_t TakeFailed(const char* what);
    std::uint32_t ReadLength();
    void ReadStringTo(std::string* out); // nullptr: checked and passed

    std::span<const std::uint8_t> Data;
    std::size_t Pos = 0;
    bool Failed = false;
    std::string Error;
};
