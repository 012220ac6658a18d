#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The few HID calls the USB link makes, so that it can run against the real
// device (hidapi) or against qb760-sim's USB socket.
struct HidDeviceInfo {
    std::string Path;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::uint16_t Release = 0;
};

enum class HidOpenStatus { Opened, NoPermission, Failed };

class HidAccess {
public:
    virtual ~HidAccess() = default;
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Read and Write run on different threads at once; an access that needs
    // a handle for each opens the device twice.
    virtual HidOpenStatus Open(const std::string& path) = 0;
    // One output report: report id, then the data bytes. Called on the UI
    // thread while the reader may be inside Read.
    virtual bool Write(std::span<const std::uint8_t> report) = 0;
    // Waits up to timeoutMs for one input report and copies its data bytes
    // (without a report id) into `data`. Bytes read, 0 on time-out, -1 when
    // the device is gone.
    virtual int Read(std::span<std::uint8_t> data, int timeoutMs) = 0;
    virtual void Close() = 0;
};

std::unique_ptr<HidAccess> MakeHidApiAccess();
// qb760-sim's simulated USB device on a Unix SOCK_SEQPACKET socket.
std::unique_ptr<HidAccess> MakeSimHidAccess(const std::string& socketPath);

// Environment variable naming qb760-sim's USB socket; when it is set the USB
// link talks to the simulator instead of the hardware.
inline constexpr const char* SimUsbSocketVariable = "QB760_USB_SOCKET";
std::unique_ptr<HidAccess> MakeDefaultHidAccess();

// The simulator greets each connection with the ids of the device it plays:
// vendor, product and release, 16 bits each, little-endian.
inline constexpr int SimHelloLength = 6;
