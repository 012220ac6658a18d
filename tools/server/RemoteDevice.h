#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ApiBodies.h"
#include "ApiJson.h"
#include "AppState.h"
#include "MasterVolume.h"
#include "ServerArgs.h"
#include "Session.h"
#include "SessionDriver.h"
#include "SessionHost.h"
#include "StoreCheck.h"

class DemoDevice;

// Pauses and ticks of the service's devices; tests shorten them.
struct DeviceTiming {
    int TickMs = 0;            // 0: the link's own period
    int RetryFirstMs = 1000;   // the first pause before connecting again
    int RetryMaxMs = 30000;    // the pause doubles up to this
    int ReconnectPauseMs = -1; // the network link's own pauses; -1: its defaults
    int ReconnectSettleMs = -1;
};

// One device of the service: its session, link and images, kept connected.
// A lost link or a failed connection is tried again after a pause that grows.
// Requests become calls on the session and the edit layer; each answers
// through its callback once, when the device has done its part: a set or a
// volume once the device has acknowledged its frames (and only then are its
// changes published), a recall once the channels are read. While a recall
// or a store runs, later requests wait their turn, and a recall or a store
// waits for the edits before it. Online means connected, synchronised and
// answering; once the device is published offline every request answers
// 503 at once, its frames and marks are dropped, and the device is read
// afresh when it answers again.
class RemoteDevice final : public QObject, public SessionHost {
    Q_OBJECT

public:
    // HTTP status and JSON body.
    using Reply = std::function<void(int status, const std::string& json)>;
    // An event for the event streams: its name and its JSON.
    using EventSink = std::function<void(std::string_view event, const std::string& json)>;

    static constexpr std::size_t MaxWaiting = 256;

    RemoteDevice(DeviceSpec spec, DeviceTiming timing, EventSink events, QObject* parent = nullptr);
    ~RemoteDevice() override;

    // Connects; from then on the device is kept connected.
    void Start();
    const std::string& Name() const { return Spec.Name; }
    bool Online() const;
    // Why it is not online, as a sentence naming it; empty when it is.
    std::string OfflineText() const;
    DeviceSummary Summary() const;
    const CAudio_Data& Image() const { return Live; }

    void Set(std::vector<SetRequest> requests, Reply done);
    void Volume(VolumeRequest request, Reply done);
    void Recall(ProgramRequest request, Reply done);
    void Store(ProgramRequest request, Reply done);

    // For tests.
    Session& Sess() { return *S; }
    SessionDriver* Driver() { return Drv.get(); }
    int PauseMs() const { return RetryMs; }

    // SessionHost
    void NamesArrived(const std::array<std::string, NameCount>& names) override;
    void ProgramRecalled(int program) override;
    void ProgramUploaded(int program) override;
    bool SaveProgramSet() override { return false; }
    void StatusArrived(const std::array<int, LevelCount>& levels, int currentProgram) override;
    void ProgramChangedAtDevice(int deviceProgram) override;
    void ShowNotice(NoticeKind kind) override;
    void ShowMessage(SessionMessage message, std::string_view text) override;
    void ShowReconnects(int count) override;
    void EditAcknowledged(long long ticket) override;
    void EditDropped(long long ticket) override;
    void LinkClosed() override;

private:
    enum class OpKind { Set, Volume, Recall, Store };
    struct Op {
        OpKind Kind = OpKind::Set;
        std::vector<SetRequest> Sets;
        VolumeRequest Vol;
        ProgramRequest Prog;
        Reply Done;
    };
    // What the running operation waits for.
    enum class Wait { Nothing, Recalled, Settled, ReadBack };
    // An edit applied to the image, waiting for the device's acknowledgement.
    struct Edit {
        std::vector<Change> Changes; // to take back if it never arrives
        MasterVolume MasterBefore;
        std::vector<ChangedText> Changed;
        std::function<std::string(long long seq)> Answer;
        Reply Done; // none for the service's own edits
        long long Ticket = 0;
    };
    // What the clients were last told, to see after a lost link whether the
    // device holds something else.
    struct Told {
        bool Valid = false;
        int Program = 0;
        std::array<std::string, NameCount> Names{};
        ImageStored Image;
    };

    void Open();
    void Opened(bool ok);
    void Retry();
    void Enqueue(Op op);
    void Pump();
    bool Begin(Op& op);
    void Finish(int status, const std::string& json);
    void CheckSettled();
    void FailWaiting(const std::string& why);
    void Track(Edit edit);
    void FailEdits(const std::string& why, int status = 503);
    void WentOffline();
    void OnlineChanged();
    void Closed();
    void Publish(std::string_view event, const std::string& json) const;
    void PublishChanges(const std::vector<ChangedText>& changed) const;
    bool DiffersFromTold(int program) const;

    DeviceSpec Spec;
    DeviceTiming Timing;
    EventSink Events;
    AppState St;
    CAudio_Data Live;
    ProgramImages Programs;
    std::unique_ptr<Session> S;
    std::unique_ptr<SessionDriver> Drv;
    std::unique_ptr<DemoDevice> Demo;
    QTimer RetryTimer;
    int RetryMs = 0;
    bool Stopping = false;

    bool Synced = false;  // names and a program in since the link opened
    bool Reading = false; // a recall is replacing the image
    bool Stalled = false; // the network link is reconnecting
    bool PublishedOnline = false;
    std::string LastMessage;
    std::array<std::string, NameCount> Names{};
    std::array<int, LevelCount> Levels{};
    bool Known = false;
    MasterVolume Master;

    std::deque<Op> Waiting;
    std::optional<Op> Running;
    std::deque<Edit> InFlight;
    long long Seq = 0;
    Told LastTold;
    Wait Awaited = Wait::Nothing;
    StoredProgramBytes Sent;
    std::string StoredName;
};
