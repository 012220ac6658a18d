#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The wire format shared by every link: FF FF FF, type, address bytes A and
// B, an 8- or 80-byte payload, copies of A and B, a check byte and 0xAA.

using FrameBytes = std::vector<std::uint8_t>;

inline constexpr int ShortFrameLength = 18;
inline constexpr int LongFrameLength = 90;
inline constexpr int SyncLength = 3;
inline constexpr int PayloadOffset = 6;
inline constexpr std::uint8_t SyncByte = 0xFF;
inline constexpr std::uint8_t EndMarker = 0xAA;
inline constexpr std::uint8_t CheckSeed = 0xA5;

enum FrameType : std::uint8_t {
    TypeParameter = 0x52,   // host: one parameter group
    TypeRecall = 0x53,      // host: recall request; device: channel reply of the recalled program
    TypeStore = 0x54,       // host: a whole channel into a program
    TypeName = 0x55,        // host: a program or device name
    TypeNameRequest = 0x56, // host: name request; device: name reply
    TypeUpload = 0x57,      // host: upload request; device: channel reply of a read
    TypeAck = 0x5F,         // device: acknowledgement
    TypeStatus = 0xA5,      // host: status poll; device: levels and current program
};

// Address byte B of name frames: 0..5 program names, 7 the device name.
inline constexpr int DeviceNameIndex = 7;
// Name slots: programs 0..5, 6 unused, 7 the device.
inline constexpr int NameSlotCount = 8;
inline constexpr int NameTextLength = 8;

// Length of a frame the device sends, fixed by its type byte; 0 for a type
// the device never sends.
int ReplyLength(int type);
// Length of a frame the host sends; 0 for an unknown type.
int RequestLength(int type);

// 0xA5 xor every byte from the type up to the copy of B (offsets 3 .. n-3).
// The frame must be at least 5 bytes long.
std::uint8_t CheckByte(std::span<const std::uint8_t> frame);

// A complete frame of the given length (18 or 90) around a payload of
// length - 10 bytes; a shorter payload is padded with zeros. Any other
// length gives an empty frame.
FrameBytes MakeFrame(std::uint8_t type, std::uint8_t a, std::uint8_t b, std::span<const std::uint8_t> payload,
                     int length);
// The same frame written over `out`, whose size is the frame's length; false,
// with nothing written, for any other size.
bool WriteFrame(std::uint8_t type, std::uint8_t a, std::uint8_t b, std::span<const std::uint8_t> payload,
                std::span<std::uint8_t> out);

// Names travel as exactly 8 bytes: cut to 8, padded with spaces.
void WriteName(std::string_view text, std::span<std::uint8_t, NameTextLength> out);
// Control and high bytes read as spaces; trailing spaces are dropped.
std::string ReadName(std::span<const std::uint8_t, NameTextLength> bytes);
