#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Command.h"
#include "Frame.h"
#include "FrameScanner.h"
#include "Session.h"
#include "SessionHost.h"
#include "SimDevice.h"

// A session joined to a device double by byte queues, driven tick by tick,
// with every call to the host and every write on the link in one event log.

struct Wire {
    int Type = 0;
    int A = 0;
    int B = 0;
    friend bool operator==(const Wire&, const Wire&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Wire& w) {
    return os << std::hex << "{" << w.Type << "," << w.A << "," << w.B << "}" << std::dec;
}

// Channel gains that tell the simulated device's programs and channels apart.
inline int GainFor(int program, int channel) {
    return 100 + program * 10 + channel;
}

struct LinkLog {
    std::vector<std::string>* Events = nullptr;
    std::vector<std::uint8_t> Unread; // written, not yet seen by the device
    std::vector<std::vector<std::uint8_t>> Writes;
    bool Closed = false;
    int ReconnectRequests = 0;
};

class FakeLink : public Link {
public:
    FakeLink(LinkKind kind, LinkLog& log) : K(kind), Log(log) {}
    LinkKind Kind() const override { return K; }
    bool Write(std::span<const std::uint8_t> bytes) override {
        Log.Writes.emplace_back(bytes.begin(), bytes.end());
        Log.Unread.insert(Log.Unread.end(), bytes.begin(), bytes.end());
        std::string e = "write " + std::to_string(bytes.size());
        if (bytes.size() > 5 && bytes[0] == 0xFF)
            e += " type " + std::to_string(bytes[3]) + " a " + std::to_string(bytes[4]) + " b " +
                 std::to_string(bytes[5]);
        Log.Events->push_back(e);
        return true;
    }
    void Close() override { Log.Closed = true; }
    void StartReconnect() override { ++Log.ReconnectRequests; }

private:
    LinkKind K;
    LinkLog& Log;
};

class RecordingHost : public SessionHost {
public:
    std::vector<std::string> Events;
    std::vector<SessionMessage> Messages; // which message each "message" event was
    std::vector<int> ProgressPositions;
    int SaveCalls = 0;
    bool SaveResult = true;
    // How the user answers a program change; nothing by default.
    std::function<void(int)> OnProgramChange;
    // Called as an edit's acknowledgement arrives, when the device's state
    // can be looked at.
    std::function<void(long long)> OnAcknowledged;

    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : Events)
            n += e == event;
        return n;
    }

    void NamesArrived(const std::array<std::string, NameCount>& names) override {
        Events.push_back("names " + names[7]);
    }
    void ProgramRecalled(int program) override { Events.push_back("recalled " + std::to_string(program)); }
    void ProgramUploaded(int program) override { Events.push_back("uploaded " + std::to_string(program)); }
    bool SaveProgramSet() override {
        ++SaveCalls;
        Events.push_back("save");
        return SaveResult;
    }
    void StatusArrived(const std::array<int, LevelCount>&, int currentProgram) override {
        Events.push_back("status " + std::to_string(currentProgram));
    }
    void ClearLevels() override { Events.push_back("levels off"); }
    void ProgramChangedAtDevice(int deviceProgram) override {
        Events.push_back("program changed " + std::to_string(deviceProgram));
        if (OnProgramChange)
            OnProgramChange(deviceProgram);
    }
    void ShowNotice(NoticeKind kind) override {
        Events.push_back(kind == NoticeKind::Upload ? "notice up" : "notice down");
    }
    void CloseNotice() override { Events.push_back("notice closed"); }
    void ShowMessage(SessionMessage message, std::string_view text) override {
        Messages.push_back(message);
        Events.push_back("message " + std::string(text));
    }
    void ShowProgress(int lower, int upper) override {
        Events.push_back("progress " + std::to_string(lower) + ".." + std::to_string(upper));
    }
    void SetProgressPos(int pos) override { ProgressPositions.push_back(pos); }
    void HideProgress() override { Events.push_back("progress hidden"); }
    void SetLamp(LampColour colour, bool blinking) override {
        Events.push_back(std::string("lamp ") + (colour == LampColour::Red ? "red" : "green") +
                         (blinking ? " blinking" : ""));
    }
    void SetConnectCaption(std::string_view caption) override {
        Events.push_back("connect caption " + std::string(caption));
    }
    void SetLinkCaption(std::string_view caption) override {
        Events.push_back("link caption " + std::string(caption));
    }
    void ShowProgramLabel(int program) override { Events.push_back("label " + std::to_string(program)); }
    void ShowReconnects(int count) override { Events.push_back("reconnects " + std::to_string(count)); }
    void EditAcknowledged(long long ticket) override {
        Events.push_back("acknowledged " + std::to_string(ticket));
        if (OnAcknowledged)
            OnAcknowledged(ticket);
    }
    void EditDropped(long long ticket) override { Events.push_back("dropped " + std::to_string(ticket)); }
    void LinkClosed() override { Events.push_back("link closed"); }
};

struct SessionRig {
    AppState State;
    RecordingHost Host;
    CAudio_Data Device;
    ProgramImages Programs;
    Session S{State, Host, Device, Programs};
    CSimDevice Dev;
    LinkLog Log;
    FrameScanner SentSplitter{FrameDirection::ToDevice};
    std::vector<Wire> SentFrames; // every whole frame written, in order

    SessionRig() {
        Log.Events = &Host.Events;
        for (int q = 0; q < ProgramCount; ++q) {
            Dev.SetName(q, "Prog" + std::to_string(q));
            for (int ch = 0; ch < CAudio_Data::ChannelCount; ++ch)
                Dev.Program(q).Channel(ch).SetGain(GainFor(q, ch));
        }
    }

    void Silence(bool silent) { Dev.SetSilentAfter(silent ? 0 : -1); }

    bool Open(LinkKind kind) {
        Log.Closed = false;
        return S.Open(std::make_unique<FakeLink>(kind, Log));
    }
    bool Usb() const { return State.LinkIsUsb; }

    // One timer tick, then whatever the device answers to what was written.
    void Tick() {
        S.OnTimer();
        Deliver();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            Tick();
    }
    // Ticks until the queue is empty or the link closes.
    void Drain(int limit = 2000) {
        for (int i = 0; i < limit && S.IsOpen() && S.Command().Queue().Count() > 0; ++i)
            Tick();
    }
    // Ticks until nothing but status polls is left to send.
    void Settle(int limit = 2000) {
        for (int i = 0; i < limit && S.IsOpen(); ++i) {
            const CSendDataQueue& q = S.Command().Queue();
            if (q.Count() == 1 && q.Head().Bytes[3] == TypeStatus)
                return;
            Tick();
        }
    }
    void Deliver() {
        std::vector<std::uint8_t> sent = std::exchange(Log.Unread, {});
        for (const FrameBytes& f : SentSplitter.Feed(sent))
            SentFrames.push_back({f[3], f[4], f[5]});
        Dev.Receive(sent);
        Dev.OnTick();
        Reply(Dev.TakeOutput());
    }
    // Bytes from the device; USB brings them in 64-byte reports.
    void Reply(std::span<const std::uint8_t> bytes) {
        const std::size_t piece = Usb() ? 64 : bytes.size();
        while (!bytes.empty()) {
            const std::size_t n = std::min(piece, bytes.size());
            S.ReceiveBytes(bytes.first(n));
            bytes = bytes.subspan(n);
        }
    }
    void Reply(const FrameBytes& bytes) { Reply(std::span<const std::uint8_t>(bytes)); }

    // Position in the event log of the first event equal to `event`, at or
    // after `from`; -1 when there is none.
    int Find(const std::string& event, int from = 0) const {
        for (std::size_t i = static_cast<std::size_t>(from); i < Host.Events.size(); ++i)
            if (Host.Events[i] == event)
                return static_cast<int>(i);
        return -1;
    }
    int WritesSoFar() const { return static_cast<int>(Log.Writes.size()); }
};

inline std::string WriteEvent(std::size_t size, int type, int a, int b) {
    return "write " + std::to_string(size) + " type " + std::to_string(type) + " a " + std::to_string(a) +
           " b " + std::to_string(b);
}

inline FrameBytes StatusReply(int program) {
    std::array<std::uint8_t, 8> payload{0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(program), 0};
    return MakeFrame(TypeStatus, 0, 0, payload, ShortFrameLength);
}
inline FrameBytes Ack() {
    return MakeFrame(TypeAck, 0, 0, {}, ShortFrameLength);
}

// Test names for tables over the three link kinds.
inline std::string KindName(const testing::TestParamInfo<LinkKind>& info) {
    switch (info.param) {
    case LinkKind::Serial:
        return "Serial";
    case LinkKind::Network:
        return "Network";
    case LinkKind::Usb:
        return "Usb";
    }
    return "?";
}
