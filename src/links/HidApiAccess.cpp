#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include <hidapi.h>

#include "HidAccess.h"

namespace {

class HidApiAccess final : public HidAccess {
public:
    ~HidApiAccess() override { Close(); }

    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> found;
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* d = list; d != nullptr; d = d->next) {
            found.push_back({d->path ? d->path : "", d->vendor_id, d->product_id, d->release_number});
        }
        hid_free_enumeration(list);
        return found;
    }

    HidOpenStatus Open(const std::string& path) override {
        Close();
        // hidapi does not say why an open failed; a device node we may not
        // use needs its own advice (the udev rule).
        if (access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM))
            return HidOpenStatus::NoPermission;
        // One handle for the reader thread, one for the writes on the UI
        // thread: hidapi keeps a handle's error text unguarded, and both
        // calls replace it.
        Reading = hid_open_path(path.c_str());
        if (Reading == nullptr)
            return HidOpenStatus::Failed;
        Writing = hid_open_path(path.c_str());
        if (Writing == nullptr) {
            Close();
            return HidOpenStatus::Failed;
        }
        hid_set_nonblocking(Reading, 0);
        return HidOpenStatus::Opened;
    }

    bool Write(std::span<const std::uint8_t> report) override {
        return Writing != nullptr && hid_write(Writing, report.data(), report.size()) >= 0;
    }

    int Read(std::span<std::uint8_t> data, int timeoutMs) override {
        if (Reading == nullptr)
            return -1;
        return hid_read_timeout(Reading, data.data(), data.size(), timeoutMs);
    }

    void Close() override {
        for (hid_device** device : {&Reading, &Writing}) {
            if (*device != nullptr) {
                hid_close(*device);
                *device = nullptr;
            }
        }
    }

private:
    hid_device* Reading = nullptr;
    hid_device* Writing = nullptr;
};

} // namespace

std::unique_ptr<HidAccess> MakeHidApiAccess() {
    return std::make_unique<HidApiAccess>();
}

std::unique_ptr<HidAccess> MakeDefaultHidAccess() {
    const char* socketPath = std::getenv(SimUsbSocketVariable);
    if (socketPath != nullptr && *socketPath != '\0')
        return MakeSimHidAccess(socketPath);
    return MakeHidApiAccess();
}
