// The device commands as steps: each queues its work on a synchronised link
// and says what came of it once the device has answered it all.

#include "DeviceSteps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cmath>

#include "Command.h"
#include "DeviceSet.h"
#include "FailureNotes.h"
#include "Frame.h"
#include "Json.h"
#include "ProgramDiff.h"
#include "StoreCheck.h"

namespace {

// With the program in use: whether the live settings are what it holds as
// last read from or stored to the device. A connection reads it, so alone
// info finds them the same; in a script a set before it makes them differ.
void PrintInfo(DeviceRun& run, bool json, CtlIo& io) {
    const auto& names = run.Sess().DeviceNames();
    const int current = run.State().CurrentProgram + 1;
    const StoredState stored = run.Sess().CurrentStoredState();
    if (json) {
        QJsonArray programs;
        for (int p = 0; p < ProgramCount; ++p)
            programs.append(QString::fromStdString(names[static_cast<std::size_t>(p)]));
        QJsonObject info;
        info["device"] = QString::fromStdString(names[DeviceNameIndex]);
        info["programs"] = programs;
        info["currentProgram"] = current;
        info["changedSinceStored"] =
            stored == StoredState::Unknown ? QJsonValue() : QJsonValue(stored == StoredState::Changed);
        io.Out += QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString() + "\n";
        return;
    }
    io.Out += "device: " + names[DeviceNameIndex] + "\n";
    for (int p = 0; p < ProgramCount; ++p)
        io.Out += "program " + std::to_string(p + 1) + ": " + names[static_cast<std::size_t>(p)] + "\n";
    io.Out += "current program: " + std::to_string(current) +
              (stored == StoredState::Changed ? " (changed since stored)" : "") + "\n";
}

// store --verify: "verified", or one line per field the device holds otherwise.
int ReportVerify(const std::vector<StoreDifference>& differences, int program, CtlIo& io) {
    if (differences.empty()) {
        io.Out += "verified\n";
        return ExitOk;
    }
    for (const StoreDifference& d : differences)
        io.Out += DifferenceLine(d) + "\n";
    io.Err += "qb760ctl: program " + std::to_string(program) +
              " on the device differs from what was stored (" + std::to_string(differences.size()) +
              (differences.size() == 1 ? " field" : " fields") + ")\n";
    return ExitDevice;
}

// A program name longer than the device keeps is cut on the way (a channel
// record holds no more than the device does); say so before storing. True
// when it was.
bool WarnOfCutName(const CAudio_Data& image, CtlIo& io) {
    const std::string& name = image.ProgramName();
    if (name.size() <= static_cast<std::size_t>(NameTextLength))
        return false;
    io.Err += "qb760ctl: the program name \"" + name + "\" is longer than " + std::to_string(NameTextLength) +
              " characters; the device gets \"" + name.substr(0, NameTextLength) + "\"\n";
    return true;
}

class InfoStep final : public DeviceStep {
public:
    explicit InfoStep(bool json) : Json(json) {}
    // It tells which program is in use: connecting must not switch it.
    bool KeepsProgram() const override { return true; }
    int Start(DeviceRun*, CtlIo&) override { return ExitOk; }
    int Report(DeviceRun* run, CtlIo& io) override {
        PrintInfo(*run, Json, io);
        return ExitOk;
    }
    std::string Note(const RunProgress& p) const override { return InfoNote(p); }

private:
    bool Json;
};

class ReadAllStep final : public DeviceStep {
public:
    explicit ReadAllStep(std::string path) : Path(std::move(path)) {}
    int Start(DeviceRun* run, CtlIo&) override {
        run->SetProgramSetPath(Path);
        run->CountWork({TypeUpload});
        run->Sess().ReadAllPrograms();
        return ExitOk;
    }
    bool Finished(DeviceRun& run) override { return run.ProgramSetSaved() || run.FileFailed(); }
    std::string Note(const RunProgress& p) const override { return ReadAllNote(Path, p); }

private:
    std::string Path;
};

class StoreStep final : public DeviceStep {
public:
    StoreStep(std::string path, int program, bool verify)
        : Path(std::move(path)), Program(program), Verify(verify) {}
    int Prepare(CtlIo& io) override {
        const FileResult loaded = LoadProgramFile(Path, Image);
        if (!loaded.Ok) {
            io.Err += "qb760ctl: " + Path + ": " + loaded.Error + "\n";
            return ExitFile;
        }
        Cut = WarnOfCutName(Image, io);
        return ExitOk;
    }
    int Start(DeviceRun* run, CtlIo&) override {
        // The file goes to the device as the program asked for. Into the
        // program in use, as after opening a program file in the window: its
        // fields replace the device image's in place, with no change mark (a
        // mark would send them live). Into another, the device image stays
        // what the device plays.
        const int program = Program - 1;
        run->CountWork({TypeName, TypeStore});
        if (program == run->State().CurrentProgram) {
            run->Sess().DeviceImage().AssignStored(Image.Stored());
            run->Sess().StoreProgramToDevice(program);
        } else {
            run->Sess().StoreProgramToDevice(program, Image);
        }
        if (Verify) {
            Sent = StoreBytes(Image, program);
            run->Sess().ReadProgram(program);
        }
        return ExitOk;
    }
    // The step ends once every frame queued, the read too, has its answer; a
    // reply that never came shows in the comparison.
    int Report(DeviceRun* run, CtlIo& io) override {
        if (!Verify)
            return ExitOk;
        if (Cut)
            io.Err += "qb760ctl: the program name was compared as sent, cut to " +
                      std::to_string(NameTextLength) + " characters\n";
        return ReportVerify(CompareStoredProgram(Sent, run->Sess().Command().Decoder()), Program, io);
    }
    std::string Note(const RunProgress& p) const override { return StoreNote(Program, Verify, p); }

private:
    std::string Path;
    int Program; // 1..6
    bool Verify;
    bool Cut = false;
    CAudio_Data Image;
    StoredProgramBytes Sent;
};

class SendSetStep final : public DeviceStep {
public:
    explicit SendSetStep(std::string path) : Path(std::move(path)) {}
    int Prepare(CtlIo& io) override {
        Programs = std::make_unique<ProgramImages>();
        const FileResult loaded = LoadProgramSetFile(Path, *Programs);
        if (!loaded.Ok) {
            io.Err += "qb760ctl: " + Path + ": " + loaded.Error + "\n";
            return ExitFile;
        }
        return ExitOk;
    }
    int Start(DeviceRun* run, CtlIo&) override {
        run->Sess().Programs() = *Programs;
        run->CountWork({TypeName, TypeStore});
        run->Sess().SendProgramSet();
        return ExitOk;
    }
    std::string Note(const RunProgress& p) const override { return SendSetNote(p); }

private:
    std::string Path;
    std::unique_ptr<ProgramImages> Programs;
};

// set --json: each parameter asked for as the device now holds it, one
// object a line ("value" as the entry box shows it, with its unit).
void PrintSets(const CAudio_Data& image, const std::vector<SetRequest>& requests, CtlIo& io) {
    for (const SetRequest& r : requests) {
        ParamKey key;
        if (!FindSetParam(r.Param, key))
            continue; // refused before connecting
        key.Channel = r.Channel;
        std::string line = "{\"channel\":";
        AppendJsonString(line, ChannelNames::Of(key.Channel));
        line += ",\"param\":";
        AppendJsonString(line, SetWord(key));
        line += ",\"value\":";
        AppendJsonString(line, key.Id == Param::Name ? image.Channel(key.Channel).Name()
                                                     : ShownText(key.Id, GetCode(image, key)));
        io.Out += line + "}\n";
    }
}

class SetStep final : public DeviceStep {
public:
    SetStep(std::vector<SetRequest> changes, bool json) : Changes(std::move(changes)), Json(json) {}
    int Start(DeviceRun* run, CtlIo& io) override {
        // Again against what the device holds; one refused change leaves the
        // image, and so the device, as it was.
        std::string why;
        if (!ApplySets(run->Sess().DeviceImage(), Changes, why)) {
            io.Err += "qb760ctl: " + why + "\n";
            return ExitUsage;
        }
        Frames = run->CountChanges();
        return ExitOk;
    }
    int Report(DeviceRun* run, CtlIo& io) override {
        if (Json)
            PrintSets(run->Sess().DeviceImage(), Changes, io);
        return ExitOk;
    }
    std::string Note(const RunProgress& p) const override { return ChangesNote("set", Frames, p); }

private:
    std::vector<SetRequest> Changes;
    bool Json;
    int Frames = 0;
};

// The program becomes current on the device, as its selector would make it:
// the device plays it and its channels are read into the device image.
class RecallStep final : public DeviceStep {
public:
    RecallStep(int program, bool json) : Program(program), Json(json) {}
    // Connecting would switch to program 1 first, and that would be heard.
    bool KeepsProgram() const override { return true; }
    int Start(DeviceRun* run, CtlIo&) override {
        Before = run->Recalls();
        run->CountWork({TypeRecall});
        run->Sess().SwitchProgram(Program - 1);
        return ExitOk;
    }
    bool Finished(DeviceRun& run) override { return run.Recalls() > Before; }
    int Report(DeviceRun* run, CtlIo& io) override {
        const std::size_t index = static_cast<std::size_t>(Program - 1);
        const std::string& shown = run->Sess().DeviceNames()[index];
        const std::string name =
            run->RecalledNames().Valid ? HeldName(run->RecalledNames().Program, shown) : shown;
        if (Json) {
            std::string line = "{\"program\":" + std::to_string(Program) + ",\"name\":";
            AppendJsonString(line, name);
            io.Out += line + "}\n";
            return ExitOk;
        }
        io.Out += "program " + std::to_string(Program) + ": " + name + "\n";
        return ExitOk;
    }
    std::string Note(const RunProgress& p) const override {
        return "recall " + std::to_string(Program) + ": " +
               AcknowledgedText(p.Acknowledged, CAudio_Data::ChannelCount);
    }

private:
    int Program; // 1..6
    bool Json;
    int Before = 0;
};

class CopyStep final : public DeviceStep {
public:
    CopyStep(int from, int to) : From(from), To(to) {}
    int Start(DeviceRun* run, CtlIo&) override {
        CopyOnDevice(run->Sess(), From, To);
        return ExitOk;
    }

private:
    int From;
    int To;
};

class MonitorStep final : public DeviceStep {
public:
    MonitorStep(double seconds, bool json) : Seconds(seconds), Json(json) {
        Clock.setSingleShot(true);
        QObject::connect(&Clock, &QTimer::timeout, [this] { Over = true; });
    }
    void BeforeRun(DeviceRun& run) override { run.SetMonitor(true, Json); }
    int Start(DeviceRun*, CtlIo&) override {
        Clock.start(static_cast<int>(std::lround(Seconds * 1000)));
        return ExitOk;
    }
    bool Finished(DeviceRun&) override { return Over; }

private:
    double Seconds;
    bool Json;
    bool Over = false;
    QTimer Clock;
};

int Usage(CtlIo& io, const std::string& error) {
    io.Err += "qb760ctl: " + error + "\n";
    return ExitUsage;
}

} // namespace

std::string DeviceStep::Outcome(int status) const {
    return "ended with exit status " + std::to_string(status);
}

std::unique_ptr<DeviceStep> MakeDeviceStep(const std::string& command, const std::vector<std::string>& words,
                                           bool link, bool json, DeviceArgs& args, std::string& error) {
    args = DeviceArgs{};
    if (command == "eq-import")
        return MakeEqImportStep(words, link, args, error);
    if (!ParseDeviceArgs(words, args, error))
        return nullptr;
    const auto wantPositional = [&](std::size_t n, const char* form) {
        if (args.Positional.size() == n)
            return true;
        error = command + " wants " + form;
        return false;
    };
    if (args.Verify && command != "store") {
        error = "--verify goes with store";
        return nullptr;
    }
    if (command == "info") {
        if (!wantPositional(0, "no arguments"))
            return nullptr;
        return std::make_unique<InfoStep>(json);
    }
    if (command == "read-all") {
        if (!wantPositional(1, "OUT.dia"))
            return nullptr;
        return std::make_unique<ReadAllStep>(args.Positional[0]);
    }
    if (command == "store") {
        if (!wantPositional(1, "FILE.dat --program N [--verify]"))
            return nullptr;
        if (args.Program == 0) {
            error = "store wants --program N (1..6)";
            return nullptr;
        }
        return std::make_unique<StoreStep>(args.Positional[0], args.Program, args.Verify);
    }
    if (command == "send-set") {
        if (!wantPositional(1, "FILE.dia"))
            return nullptr;
        return std::make_unique<SendSetStep>(args.Positional[0]);
    }
    if (command == "set") {
        std::vector<SetRequest> changes;
        if (!ParseSetArgs(args.Positional, changes, error) || !CheckSets(changes, error))
            return nullptr;
        return std::make_unique<SetStep>(std::move(changes), json);
    }
    if (command == "recall") {
        if (args.Positional.size() != 1 || args.Program != 0) {
            error = "recall wants N (1..6)";
            return nullptr;
        }
        const std::string& n = args.Positional[0];
        if (n.size() != 1 || n[0] < '1' || n[0] > '0' + ProgramCount) {
            error = OutOfRange("recall", 1, ProgramCount, n);
            return nullptr;
        }
        return std::make_unique<RecallStep>(n[0] - '0', json);
    }
    if (command == "diff")
        return MakeDiffStep(args, link, json, error);
    if (command == "copy") {
        int from = 0;
        int to = 0;
        if (!ParseCopyArgs(args.Positional, from, to, error))
            return nullptr;
        return std::make_unique<CopyStep>(from, to);
    }
    if (command == "monitor") {
        if (!wantPositional(0, "[--seconds S]"))
            return nullptr;
        return std::make_unique<MonitorStep>(args.Seconds, json);
    }
    error = "unknown command " + command;
    return nullptr;
}

RunStep AsRunStep(DeviceStep& step, DeviceRun& run, CtlIo& io, bool prepare) {
    RunStep r;
    r.Start = [&step, &run, &io, prepare] {
        if (prepare) {
            const int status = step.Prepare(io);
            if (status != ExitOk)
                return status;
        }
        return step.Start(step.NeedsLink() ? &run : nullptr, io);
    };
    r.Finished = [&step, &run] { return step.Finished(run); };
    r.Report = [&step, &run, &io] { return step.Report(step.NeedsLink() ? &run : nullptr, io); };
    r.Note = [&step](const RunProgress& p) { return step.Note(p); };
    return r;
}

std::unique_ptr<QCoreApplication> EnsureCoreApplication() {
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argc = 1;
    static char name[] = "qb760ctl";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

int RunStepAlone(const CtlOptions& options, const DeviceArgs& args, DeviceStep& step, CtlIo& io,
                 bool prepared) {
    if (!step.NeedsLink()) {
        int status = prepared ? ExitOk : step.Prepare(io);
        if (status == ExitOk)
            status = step.Start(nullptr, io);
        return status == ExitOk ? step.Report(nullptr, io) : status;
    }
    DeviceTarget target;
    std::string error;
    if (!MakeTarget(options, args, target, error))
        return Usage(io, error);
    const int status = prepared ? ExitOk : step.Prepare(io);
    if (status != ExitOk)
        return status;
    const auto app = EnsureCoreApplication();
    DeviceRun run(target, options.Trace, io);
    if (step.KeepsProgram())
        run.SetConnectRead(ConnectRead::ProgramInUse);
    step.BeforeRun(run);
    return run.Run({AsRunStep(step, run, io, false)});
}
