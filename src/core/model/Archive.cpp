#include "Archive.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

void ArchiveWriter::Grow(std::size_t n) {
    Data.resize(std::max({Data.size() * 2, Size + n, std::size_t{256}}));
}

void ArchiveWriter::WriteString(std::string_view s) {
    const std::size_t n = s.size();
    if (n < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU8(static_cast<std::uint8_t>(n));
        WriteU8(static_cast<std::uint8_t>(n >> 8));
    } else {
        WriteU8(0xFF);
        WriteU8(0xFF);
        WriteU8(0xFF);
        WriteI32(static_cast<std::int32_t>(n));
    }
    Append(s.data(), n);
}

void ArchiveReader::Fail(std::string text) {
    if (Failed)
        return;
    Failed = true;
    Error = std::move(text);
}

std::uint8_t ArchiveReader::TakeFailed(const char* what) {
    // After the first failure every read yields 0: an earlier item's
    // message stands.
    if (!Failed)
        Fail(std::string("the file ends early (") + what + " at byte " + std::to_string(Pos) + ")");
    return 0;
}

std::uint32_t ArchiveReader::ReadLength() {
    std::uint32_t n = ReadU8();
    if (n != 0xFF)
        return n;
    const std::uint32_t lo = ReadU8();
    const std::uint32_t hi = ReadU8();
    n = lo | (hi << 8);
    if (n == 0xFFFF)
        n = static_cast<std::uint32_t>(ReadI32());
    return n;
}

std::string ArchiveReader::ReadString() {
    std::string s;
    ReadStringTo(&s);
    return s;
}

void ArchiveReader::ReadString(std::string& out) {
    ReadStringTo(&out);
}

void ArchiveReader::ReadStringTo(std::string* out) {
    if (out != nullptr)
        out->clear();
    const std::size_t start = Pos;
    std::uint32_t n = ReadU8();
    bool wide = false;
    if (n == 0xFF) {
        const std::uint32_t lo = ReadU8();
        const std::uint32_t hi = ReadU8();
        n = lo | (hi << 8);
        if (n == 0xFFFE) {
            // Written by a program that keeps its texts in 16-bit characters:
            // the length follows again, counting characters.
            wide = true;
            n = ReadLength();
        } else if (n == 0xFFFF) {
            n = static_cast<std::uint32_t>(ReadI32());
        }
    }
    if (!Ok())
        return;
    const std::size_t unit = wide ? 2 : 1;
    if (Remaining() / unit < n) {
        Fail("a text at byte " + std::to_string(start) + " claims " + std::to_string(n) +
             " characters, more than the file holds");
        return;
    }
    if (!wide) {
        if (out != nullptr)
            out->assign(reinterpret_cast<const char*>(Data.data() + Pos), n);
        Pos += n;
        return;
    }
    // Names travel to the device as single bytes: each character must have one.
    if (out != nullptr)
        out->reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned c = Data[Pos + 2 * i] | (static_cast<unsigned>(Data[Pos + 2 * i + 1]) << 8);
        if (c > 0xFF) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", c);
            Fail("the name at byte " + std::to_string(start) + " holds the character " + code +
                 ", which has no single-byte form for the device");
            if (out != nullptr)
                out->clear();
            return;
        }
        if (out != nullptr)
            out->push_back(static_cast<char>(c));
    }
    Pos += 2 * static_cast<std::size_t>(n);
}
