#include "SessionText.h"

std::optional<ShownMessage> LinkMessage(LinkKind kind, const LinkFault& fault) {
    const auto shown = [](SessionMessage id, std::string_view text) {
        return ShownMessage{id, std::string(text)};
    };
    switch (kind) {
    case LinkKind::Serial:
        switch (fault.Failure) {
        case LinkFailure::NotFound:
        case LinkFailure::NoPermission:
        case LinkFailure::CouldNotOpen:
            return shown(SessionMessage::SerialOpenFailed, SessionText::SerialOpenFailed);
        case LinkFailure::SettingsRefused:
            return std::nullopt;
        case LinkFailure::Lost:
            return shown(SessionMessage::SerialFailed, SessionText::SerialFailed);
        }
        break;
    case LinkKind::Network:
        return shown(SessionMessage::NetworkFailed, SessionText::NetworkFailed);
    case LinkKind::Usb:
        if (fault.Failure == LinkFailure::NoPermission) {
            // The one message with more than the fixed text: without the
            // udev rule the device is found but cannot be opened.
            return shown(SessionMessage::UsbNoPermission,
                         std::string(SessionText::UsbFailed) + ": no permission to use " + fault.Device +
                             "; install the udev rule udev/60-qb760.rules (see docs/usb.md)");
        }
        return shown(SessionMessage::UsbFailed, SessionText::UsbFailed);
    }
    return std::nullopt;
}
