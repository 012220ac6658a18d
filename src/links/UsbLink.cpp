#include "UsbLink.h"

#include <array>

CUsbLink::CUsbLink(std::unique_ptr<HidAccess> access, QObject* parent)
    : QObject(parent), Access(std::move(access)) {
    connect(this, &CUsbLink::InboxFilled, this, &CUsbLink::Drain, Qt::QueuedConnection);
}

CUsbLink::~CUsbLink() {
    Close();
}

bool CUsbLink::IsQb760(const HidDeviceInfo& device) {
    return device.VendorId == VendorId && device.ProductId == ProductId && device.Release == Release;
}

bool CUsbLink::Open(LinkFault& fault) {
    Close();
    for (const HidDeviceInfo& device : Access->Enumerate()) {
        if (!IsQb760(device))
            continue;
        switch (Access->Open(device.Path)) {
        case HidOpenStatus::Opened:
            break;
        case HidOpenStatus::NoPermission:
            fault = {LinkFailure::NoPermission, device.Path};
            return false;
        case HidOpenStatus::Failed:
            fault = {LinkFailure::CouldNotOpen, device.Path};
            return false;
        }
        Opened = true;
        ++Generation;
        StopReader = false;
        Reader = std::thread(&CUsbLink::ReaderLoop, this, Generation);
        return true;
    }
    Access->Close();
    fault = {LinkFailure::NotFound, {}};
    return false;
}

bool CUsbLink::WriteChunk(std::span<const std::uint8_t> bytes) {
    if (!Opened)
        return false;
    std::array<std::uint8_t, ReportLength> report{};
    const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(ReportDataLength));
    std::copy_n(bytes.begin(), n, report.begin() + 1);
    // A failed write is caught by the session's time-out.
    return Access->Write(report);
}

void CUsbLink::Close() {
    StopReader = true;
    if (Reader.joinable())
        Reader.join();
    if (Opened)
        Access->Close();
    Opened = false;
    ++Generation;
    // The reader has stopped: what it read and nobody took is dropped.
    std::lock_guard lock(InboxLock);
    Inbox.clear();
}

void CUsbLink::ReaderLoop(quint64 generation) {
    std::array<std::uint8_t, ReportLength> buffer{};
    while (!StopReader) {
        const int n = Access->Read(buffer, ReadTimeoutMs);
        if (n == 0)
            continue;
        if (n < 0) {
            // Reading a removed device fails at once, again and again.
            Put({generation, {}, true});
            return;
        }
        Put({generation,
             QByteArray(reinterpret_cast<const char*>(buffer.data()), std::min(n, ReportDataLength)), false});
    }
}

void CUsbLink::Put(Received received) {
    {
        std::lock_guard lock(InboxLock);
        Inbox.push_back(std::move(received));
    }
    emit InboxFilled();
}

void CUsbLink::Drain() {
    std::vector<Received> taken;
    {
        std::lock_guard lock(InboxLock);
        taken.swap(Inbox);
    }
    for (const Received& r : taken) {
        if (!Opened || r.Generation != Generation)
            return; // closed, perhaps by a receiver of an earlier report
        if (r.Failed) {
            Gone(r.Generation);
            return;
        }
        emit BytesReceived(r.Data);
    }
}

void CUsbLink::Gone(quint64 generation) {
    if (!Opened || generation != Generation)
        return;
    Close();
    emit Closed();
}
