#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppState.h"
#include "CtlCommon.h"
#include "FailureNotes.h"
#include "ProgramFiles.h"
#include "Session.h"
#include "SessionDriver.h"
#include "SessionHost.h"

// Where a device command goes, taken from the command line.
struct DeviceTarget {
    enum class Kind { Tcp, Serial, Usb, Demo } Type = Kind::Tcp;
    QString Host; // Tcp
    QString Port; // Serial
    NetworkSettings Network;
    int TickMs = 0; // 0: the link's own period
};

// One piece of work on a synchronised link: a command alone, or a line of a
// batch. Each runs once the one before has ended.
struct RunStep {
    // Queues the work (or changes the image); ExitOk, or the status that ends
    // the run, its message written.
    std::function<int()> Start;
    // Asked after every tick and every reply; the step ends once it holds and
    // the queue holds nothing of ours.
    std::function<bool()> Finished;
    // Once it has ended: its output, and the status it ends with; anything
    // but ExitOk ends the run there.
    std::function<int()> Report;
    // The line a failure of the link during this step adds before the
    // link's message, with how far the step got; the run's own when unset.
    std::function<std::string(const RunProgress&)> Note;
};

// A channel name and the program name as a read's replies carried them.
struct ReceivedNames {
    bool Valid = false;
    std::array<std::array<std::uint8_t, NameTextLength>, CAudio_Data::ChannelCount> Channels{};
    std::array<std::uint8_t, NameTextLength> Program{};
};

// One session, one link and the host answers of qb760ctl: messages go to
// stderr, a program change at the device ends the command (a monitor
// follows it). The steps run one after another after the synchronisation,
// each ending once nothing it caused is still waiting for the device. A run
// that fails on the device's side after its link opened first says how far
// the work got (the step's note, or SetFailureNote), then gives the
// program's message.
class DeviceRun final : public SessionHost {
public:
    DeviceRun(const DeviceTarget& target, bool trace, CtlIo& io);
    ~DeviceRun() override;

    Session& Sess() { return *S; }
    // Exists from Run on.
    SessionDriver* Driver() { return Drv.get(); }
    AppState& State() { return St; }

    // After connecting: once the names and program 0 are in, `start` runs
    // (it may queue transfers or change the image); then the run waits until
    // `finished` holds and the queue holds nothing of ours. `finished` is
    // asked after every tick and every reply. Returns the exit status.
    int Run(const std::function<int()>& start, const std::function<bool()>& finished);
    // The steps in order, on one link; the run ends with the first status
    // that is not ExitOk.
    int Run(std::vector<RunStep> steps);
    // How the link reads the device on connecting (before Run): ProgramZero
    // unless told, as the window does; ProgramInUse leaves the device on its
    // program.
    void SetConnectRead(ConnectRead read) { S->SetConnectRead(read); }

    // Recalls whose channels have all arrived (the connect's too), and reads
    // of program 0..5 (read-all, ReadProgram) that have.
    int Recalls() const { return RecallCount; }
    int Reads(int program) const { return ReadCount[static_cast<std::size_t>(program)]; }
    // The names as the replies of the last recall, and of the last read of
    // program 0..5, carried them (the decoder shows bytes above ASCII as
    // spaces; these keep them).
    const ReceivedNames& RecalledNames() const { return Recalled; }
    const ReceivedNames& ReadNames(int program) const { return Read[static_cast<std::size_t>(program)]; }

    // Used by read-all: where SaveProgramSet writes.
    void SetProgramSetPath(std::string path) {
        SetPath = std::move(path);
        SetSaved = FileError = false;
    }
    bool ProgramSetSaved() const { return SetSaved; }
    bool FileFailed() const { return FileError; }
    // monitor: print every status reply (as JSON objects with `json`) and
    // every program change at the device, which it follows. It fails with
    // the link's message if its last status reply is older than the link's
    // give-up time when its time is up.
    void SetMonitor(bool on, bool json = false);

    // The line a failure after the link opened adds before its message;
    // asked once, with how far the run got.
    void SetFailureNote(std::function<std::string(const RunProgress&)> note) { Note = std::move(note); }
    // From here on, frames of these types that the device acknowledges are
    // the work's own (RunProgress::Acknowledged). `start` calls it just
    // before it queues the work.
    void CountWork(std::vector<std::uint8_t> types);
    // set, eq-import: the parameter frames that the changes now marked in
    // the device image will take; their acknowledgements count from here.
    int CountChanges();
    // Ticks from opening to the end of the synchronisation.
    long long SyncTicks() const { return SyncAtTick; }

    // SessionHost
    void NamesArrived(const std::array<std::string, NameCount>& names) override;
    void ProgramRecalled(int program) override;
    void ProgramUploaded(int program) override;
    bool SaveProgramSet() override;
    void StatusArrived(const std::array<int, LevelCount>& levels, int currentProgram) override;
    void ProgramChangedAtDevice(int deviceProgram) override;
    void ShowNotice(NoticeKind kind) override;
    void ShowMessage(SessionMessage message, std::string_view text) override;
    void LinkClosed() override;

private:
    void MakeDriver(const NetworkSettings& network);
    bool Settled() const;
    void Check();
    bool StartStep();
    void End(int status);
    ReceivedNames TakeNames(int type, int program) const;
    void Fail(const std::string& message, int status = ExitDevice);
    long long Answered(const std::vector<std::uint8_t>& types) const;
    RunProgress Progress() const;
    bool StatusOverdue() const;
    void GiveUpSilentMonitor();
    void PrintProgramChange(int from, int to);

    DeviceTarget Target;
    CtlIo& Io;
    bool Trace = false;
    AppState St;
    CAudio_Data Image;
    ProgramImages Programs;
    std::unique_ptr<Session> S;
    std::unique_ptr<SessionDriver> Drv;
    std::unique_ptr<class DemoDevice> Demo;

    std::vector<RunStep> Steps;
    std::size_t StepAt = 0;
    bool StepStarted = false;
    bool Synchronised = false;
    bool Done = false;
    bool Closing = false;
    int Status = ExitOk;
    bool NamesIn = false;
    bool ProgramIn = false;
    long long SyncAtTick = -1;
    bool Monitor = false;
    bool MonitorJson = false;
    long long LastStatusTick = 0;
    double SilentSeconds = -1; // a monitor given up for silence: for how long
    bool LinkOpened = false;
    std::function<std::string(const RunProgress&)> Note;
    std::vector<std::uint8_t> WorkTypes;
    long long WorkBase = 0;
    int RecallCount = 0;
    std::array<int, ProgramCount> ReadCount{};
    ReceivedNames Recalled;
    std::array<ReceivedNames, ProgramCount> Read;
    std::string SetPath;
    bool SetSaved = false;
    bool FileError = false;
    std::function<void()> Quit;
};
