// diff A B: two programs compared as a device holds them, each a program
// file, a program of a program-set file, the device's live settings or a
// program read back from the device.

#include <algorithm>
#include <array>
#include <memory>

#include "Command.h"
#include "DeviceSteps.h"
#include "FailureNotes.h"
#include "Frame.h"
#include "Json.h"
#include "ProgramDiff.h"
#include "ProgramSource.h"

namespace {

// One side: a file, "device" (what plays now) or "device:N" (program N as
// the device holds it, read without switching to it).
struct DiffSide {
    std::string Text;
    enum class Kind { File, Live, Stored } Type = Kind::File;
    int Program = 0; // Stored: 0..5
    CAudio_Data Image;
};

DiffSide SideOf(const std::string& text) {
    DiffSide side;
    side.Text = text;
    if (text == "device") {
        side.Type = DiffSide::Kind::Live;
    } else if (text.size() == 8 && text.starts_with("device:") && text[7] >= '1' &&
               text[7] <= '0' + ProgramCount) {
        side.Type = DiffSide::Kind::Stored;
        side.Program = text[7] - '1';
    }
    return side;
}

// The device's names as its replies carried them: the bytes above ASCII that
// the decoder shows as spaces are names too.
void KeepReceivedNames(CAudio_Data& image, const ReceivedNames& names, const std::string& programName) {
    image.SetProgramName(programName);
    if (!names.Valid)
        return;
    image.SetProgramName(HeldName(names.Program, programName));
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c)
        image.Channel(c).SetName(
            HeldName(names.Channels[static_cast<std::size_t>(c)], image.Channel(c).Name()));
}

std::string JsonLine(const std::vector<ProgramDifference>& differences) {
    std::string s = "[";
    for (const ProgramDifference& d : differences) {
        if (s.size() > 1)
            s += ',';
        // A name as it is, not quoted as the line shows it.
        const bool name = d.Param == "name";
        s += "{\"channel\":";
        AppendJsonString(s, d.Channel);
        s += ",\"param\":";
        AppendJsonString(s, d.Param);
        s += ",\"a\":";
        AppendJsonString(s, name ? d.A : d.ShownA);
        s += ",\"b\":";
        AppendJsonString(s, name ? d.B : d.ShownB);
        s += '}';
    }
    return s + "]\n";
}

class DiffStep final : public DeviceStep {
public:
    DiffStep(const std::string& a, const std::string& b, bool json) : Json(json) {
        Sides[0] = SideOf(a);
        Sides[1] = SideOf(b);
    }

    bool UsesDevice() const {
        return std::any_of(Sides.begin(), Sides.end(),
                           [](const DiffSide& s) { return s.Type != DiffSide::Kind::File; });
    }
    bool NeedsLink() const override { return UsesDevice(); }
    // Connecting would otherwise switch the device to program 1 first: that
    // would be what "device" compares, and would be heard.
    bool KeepsProgram() const override { return true; }

    int Prepare(CtlIo& io) override {
        for (DiffSide& side : Sides) {
            if (side.Type != DiffSide::Kind::File)
                continue;
            const int status = ReadProgramSource(side.Text, side.Image, io);
            if (status != ExitOk)
                return status;
        }
        return ExitOk;
    }

    int Start(DeviceRun* run, CtlIo&) override {
        if (!run)
            return ExitOk;
        run->CountWork({TypeNameRequest, TypeUpload});
        for (int p = 0; p < ProgramCount; ++p)
            ReadsBefore[static_cast<std::size_t>(p)] = run->Reads(p);
        for (std::size_t i = 0; i < Sides.size(); ++i)
            if (ReadsSide(i))
                run->Sess().ReadProgram(Sides[i].Program);
        return ExitOk;
    }

    bool Finished(DeviceRun& run) override {
        return std::all_of(Sides.begin(), Sides.end(), [&](const DiffSide& s) {
            return s.Type != DiffSide::Kind::Stored ||
                   run.Reads(s.Program) > ReadsBefore[static_cast<std::size_t>(s.Program)];
        });
    }

    int Report(DeviceRun* run, CtlIo& io) override {
        for (DiffSide& side : Sides) {
            if (side.Type == DiffSide::Kind::Live) {
                const int current = run->State().CurrentProgram;
                side.Image = run->Sess().DeviceImage();
                KeepReceivedNames(side.Image, run->RecalledNames(),
                                  run->Sess().DeviceNames()[static_cast<std::size_t>(current)]);
            } else if (side.Type == DiffSide::Kind::Stored) {
                side.Image = run->Sess().Programs()[static_cast<std::size_t>(side.Program)];
                KeepReceivedNames(side.Image, run->ReadNames(side.Program), side.Image.ProgramName());
            }
        }
        const std::vector<ProgramDifference> differences = ComparePrograms(Sides[0].Image, Sides[1].Image);
        if (Json) {
            io.Out += JsonLine(differences);
        } else {
            for (const ProgramDifference& d : differences)
                io.Out += DifferenceText(d) + "\n";
        }
        return differences.empty() ? ExitOk : ExitDevice;
    }

    std::string Note(const RunProgress& p) const override {
        int reads = 0;
        for (std::size_t i = 0; i < Sides.size(); ++i)
            reads += ReadsSide(i) ? 1 : 0;
        if (reads == 0)
            return {};
        return "diff: " + AcknowledgedText(p.Acknowledged, reads * (1 + CAudio_Data::ChannelCount)) +
               " of the read-back";
    }

    std::string Outcome(int status) const override {
        return status == ExitDevice ? "diff: " + Sides[0].Text + " and " + Sides[1].Text + " differ"
                                    : DeviceStep::Outcome(status);
    }

private:
    // Side i is read from the device at this step: a program named on both
    // sides is read once.
    bool ReadsSide(std::size_t i) const {
        const DiffSide& side = Sides[i];
        return side.Type == DiffSide::Kind::Stored &&
               !(i == 1 && Sides[0].Type == DiffSide::Kind::Stored && Sides[0].Program == side.Program);
    }

    std::array<DiffSide, 2> Sides;
    bool Json;
    std::array<int, ProgramCount> ReadsBefore{};
};

} // namespace

std::unique_ptr<DeviceStep> MakeDiffStep(const DeviceArgs& args, bool link, bool json, std::string& error) {
    if (args.Positional.size() != 2) {
        error = "diff wants A B, each FILE, FILE.dia:N, device or device:N (N 1..6)";
        return nullptr;
    }
    if (args.Program != 0) {
        error = "diff names a program as FILE.dia:N or device:N, not with --program";
        return nullptr;
    }
    for (const std::string& side : args.Positional) {
        if (side.starts_with("device:") && SideOf(side).Type != DiffSide::Kind::Stored) {
            error = "diff: " + side + ": device:N wants N from 1 to " + std::to_string(ProgramCount);
            return nullptr;
        }
    }
    auto step = std::make_unique<DiffStep>(args.Positional[0], args.Positional[1], json);
    if (step->UsesDevice() && !link) {
        error = "diff with device or device:N wants a LINK";
        return nullptr;
    }
    return step;
}
