// eq-import: a measurement program's filter list into one channel's EQ
// bands and crossovers, written into a program file or sent to a device live.

#include <memory>

#include "CtlCommon.h"
#include "DeviceArgs.h"
#include "DeviceRun.h"
#include "DeviceSet.h"
#include "DeviceSteps.h"
#include "EqArgs.h"
#include "EqImport.h"
#include "ProgramFiles.h"
#include "ProgramSource.h"
#include "TextInput.h"

namespace {

// Filter lists are a few hundred bytes; anything this long is not one.
constexpr std::size_t MaxListBytes = 1 << 20;

int Usage(CtlIo& io, const std::string& error) {
    io.Err += "qb760ctl: " + error + "\n";
    return ExitUsage;
}

bool ReadList(const std::string& path, std::string& text, CtlIo& io) {
    return ReadTextInput(path, MaxListBytes, "a filter list", text, io);
}

void PrintImport(const EqImport& import, CtlIo& io) {
    for (const std::string& line : EqImportReport(import))
        io.Out += line + "\n";
}

// Program N of a program-set file, or the program file itself; written whole
// to a temporary file that replaces FILE only when complete.
int IntoFile(const EqArgs& a, int program, int channel, const EqImport& import, CtlIo& io) {
    ProgramSetStored set{};
    bool isSet = false;
    if (const int status = ReadEitherProgramFile(a.Into, set, isSet, io); status != ExitOk)
        return status;
    ImageStored& one = set[0];
    if (isSet && program == 0)
        return Usage(io, a.Into + " holds six programs: give --program N (1..6)");
    if (!isSet && program != 0)
        return Usage(io, a.Into + " holds one program; --program applies to program-set files");

    ImageStored& target = isSet ? set[static_cast<std::size_t>(program - 1)] : one;
    CAudio_Data image;
    image.AssignStored(target);
    std::string error;
    if (!CheckEqImport(image, channel, import, error))
        return Usage(io, error);
    ApplyEqImport(image, AppState{}, channel, import);
    target = image.Stored();
    const FileResult written =
        WriteFileAtomically(a.Into, isSet ? EncodeProgramSet(set) : EncodeProgram(one));
    if (!written.Ok) {
        io.Err += "qb760ctl: " + written.Error + "\n";
        return ExitFile;
    }
    PrintImport(import, io);
    return ExitOk;
}

// The bands go to the device as edits of the image it is showing, as `set`
// sends its changes; the list was checked whole before connecting, and the
// crossover order against the device's channel before the first edit, so
// nothing can stop it half-way. Into a file, no device is needed.
class EqImportStep final : public DeviceStep {
public:
    EqImportStep(EqArgs a, std::string path, int channel, int program, bool link)
        : A(std::move(a)), Path(std::move(path)), Channel(channel), Program(program), Link(link) {}

    bool NeedsLink() const override { return Link; }

    int Prepare(CtlIo& io) override {
        std::string text;
        std::string error;
        if (!ReadList(Path, text, io))
            return ExitFile;
        if (!ReadEqImport(text, Channel < CAudio_Data::InputCount(), Import, error, A.Rate))
            return Usage(io, Path + ": " + error);
        if (A.HasTolerance && Import.Deviation > A.Tolerance) {
            PrintImport(Import, io);
            return Usage(io, Path + ": max deviation " + DeviationText(Import.Deviation, 3) +
                                 " dB is above the tolerance " + A.ToleranceText + " dB: nothing imported");
        }
        return ExitOk;
    }

    int Start(DeviceRun* run, CtlIo& io) override {
        if (!run)
            return IntoFile(A, Program, Channel, Import, io);
        CAudio_Data& image = run->Sess().DeviceImage();
        std::string refused;
        if (!CheckEqImport(image, Channel, Import, refused)) {
            io.Err += "qb760ctl: " + refused + "\n";
            return ExitUsage;
        }
        ApplyEqImport(image, run->State(), Channel, Import);
        Frames = run->CountChanges();
        return ExitOk;
    }

    int Report(DeviceRun* run, CtlIo& io) override {
        if (run)
            PrintImport(Import, io);
        return ExitOk;
    }

    std::string Note(const RunProgress& p) const override { return ChangesNote("eq-import", Frames, p); }

private:
    EqArgs A;
    std::string Path;
    int Channel;
    int Program;
    bool Link;
    EqImport Import;
    int Frames = 0;
};

} // namespace

std::unique_ptr<DeviceStep> MakeEqImportStep(const std::vector<std::string>& words, bool link,
                                             DeviceArgs& args, std::string& error) {
    const char* const form = "eq-import TEXT --channel CH (--into FILE [--program N] | with a LINK) "
                             "[--rate HZ] [--tolerance DB]";
    std::vector<std::string> rest = words;
    args = DeviceArgs{};
    EqArgs a;
    if (!TakeEqArgs(rest, {"--channel", "--into", "--rate", "--tolerance"}, a, error) ||
        !ParseDeviceArgs(rest, args, error))
        return nullptr;
    if (args.Positional.size() != 1 || a.Channel.empty()) {
        error = std::string("eq-import wants ") + form;
        return nullptr;
    }
    const int channel = ChannelNumberOf(a.Channel);
    if (channel < 0) {
        error = "no channel " + a.Channel + " (CHA, CHB, Out1 .. Out4)";
        return nullptr;
    }
    if (link == !a.Into.empty()) {
        error = a.Into.empty() ? "eq-import wants --into FILE or a LINK"
                               : "eq-import takes --into FILE or a LINK, not both";
        return nullptr;
    }
    if (link && args.Program != 0) {
        error = "--program goes with --into FILE";
        return nullptr;
    }
    const std::string path = args.Positional[0];
    return std::make_unique<EqImportStep>(std::move(a), path, channel, args.Program, link);
}

bool IsEqImportCommand(const std::string& command) {
    return command == "eq-import";
}

int RunEqImportCommand(const CtlOptions& options, CtlIo& io) {
    const bool link = !options.Tcp.empty() || !options.Serial.empty() || options.Usb || options.Demo;
    DeviceArgs args;
    std::string error;
    const std::unique_ptr<DeviceStep> step = MakeEqImportStep(options.Args, link, args, error);
    if (!step)
        return Usage(io, error);
    // The list is read and judged before anything is connected.
    const int prepared = step->Prepare(io);
    if (prepared != ExitOk)
        return prepared;
    return RunStepAlone(options, args, *step, io, true);
}
