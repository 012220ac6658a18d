#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "HidAccess.h"

namespace {

class SimHidAccess final : public HidAccess {
public:
    explicit SimHidAccess(std::string socketPath) : SocketPath(std::move(socketPath)) {}
    ~SimHidAccess() override { Close(); }

    std::vector<HidDeviceInfo> Enumerate() override {
        HidDeviceInfo info;
        int status = 0;
        const int fd = Connect(info, status);
        if (fd < 0)
            return {};
        // Kept for the open that usually follows.
        Close();
        Fd = fd;
        return {info};
    }

    HidOpenStatus Open(const std::string& path) override {
        if (Fd >= 0 && path == SocketPath)
            return HidOpenStatus::Opened;
        Close();
        HidDeviceInfo info;
        int status = 0;
        Fd = Connect(info, status);
        if (Fd >= 0)
            return HidOpenStatus::Opened;
        return status == EACCES || status == EPERM ? HidOpenStatus::NoPermission : HidOpenStatus::Failed;
    }

    bool Write(std::span<const std::uint8_t> report) override {
        return Fd >= 0 &&
               send(Fd, report.data(), report.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(report.size());
    }

    int Read(std::span<std::uint8_t> data, int timeoutMs) override {
        if (Fd < 0)
            return -1;
        pollfd p{Fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            return 0;
        if (ready < 0)
            return -1;
        const ssize_t n = recv(Fd, data.data(), data.size(), 0);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN ? 0 : -1;
        // A zero-length message is the peer's close on a sequenced-packet socket.
        return n == 0 ? -1 : static_cast<int>(n);
    }

    void Close() override {
        if (Fd >= 0) {
            ::close(Fd);
            Fd = -1;
        }
    }

private:
    int Connect(HidDeviceInfo& info, int& status) const {
        status = 0;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (SocketPath.size() >= sizeof(address.sun_path)) {
            status = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(address.sun_path, SocketPath.c_str(), SocketPath.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            status = errno;
            return -1;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            status = errno;
            ::close(fd);
            return -1;
        }
        std::array<std::uint8_t, SimHelloLength> hello{};
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, HelloTimeoutMs) != 1 || recv(fd, hello.data(), hello.size(), 0) != SimHelloLength) {
            status = EPROTO;
            ::close(fd);
            return -1;
        }
        const auto word = [&](int at) {
            return static_cast<std::uint16_t>(hello[static_cast<std::size_t>(at)] |
                                              hello[static_cast<std::size_t>(at) + 1] << 8);
        };
        info = {SocketPath, word(0), word(2), word(4)};
        return fd;
    }

    static constexpr int HelloTimeoutMs = 1000;
    std::string SocketPath;
    int Fd = -1;
};

} // namespace

std::unique_ptr<HidAccess> MakeSimHidAccess(const std::string& socketPath) {
    return std::make_unique<SimHidAccess>(socketPath);
}
