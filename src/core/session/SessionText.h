#pragma once

// What the session shows through its host: the fixed texts, which message,
// which notice, the lamp's colour.

#include <optional>
#include <string>
#include <string_view>

#include "Link.h"

// The program's fixed texts that the session shows through its host.
namespace SessionText {
inline constexpr std::string_view SerialFailed = "Unable to Open COM-Port";
inline constexpr std::string_view SerialOpenFailed = "Unable to open COM-port";
inline constexpr std::string_view NetworkFailed = "Unable to Open NetWork";
inline constexpr std::string_view UsbFailed = "Unable to Open USB";
inline constexpr std::string_view SaveQuestion = "Do you want to save the data?";
inline constexpr std::string_view Connected = "Connecting";
inline constexpr std::string_view Disconnected = "UnConnect";
inline constexpr std::string_view Linked = "Link";
inline constexpr std::string_view Unlinked = "UnLink";
// A store to the device asked for while no link is open, by the link kind chosen last.
inline constexpr std::string_view OpenUsbFirst = "Please to Open USB";
inline constexpr std::string_view OpenSerialFirst = "Please to Open COM-Port";
inline constexpr std::string_view OpenNetworkFirst = "Please to Open NetWork";
inline constexpr std::string_view OpenLinkFirst = "Please to Open Link";
} // namespace SessionText

enum class NoticeKind { Upload, Download };
enum class LampColour { Red, Green };

// Which of the program's messages a host is asked to show, so that it can
// choose how to show it without reading the text.
enum class SessionMessage {
    SerialFailed,     // the serial link went silent or away
    SerialOpenFailed, // the serial port cannot be opened (an error, not a warning)
    NetworkFailed,
    UsbFailed,
    UsbNoPermission, // the USB device is there but not ours to open
};

struct ShownMessage {
    SessionMessage Id;
    std::string Text;
};

// The one table from a link's failure to the program's message; nothing for
// a failure the program does not report (a serial port that refuses its
// line settings).
std::optional<ShownMessage> LinkMessage(LinkKind kind, const LinkFault& fault);
