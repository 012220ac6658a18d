#include "DemoDevice.h"

#include "SimDevice.h"
#include "SimServer.h"

namespace {
struct BandSetting {
    int Band;
    int Freq;
    double GainDb;
    int BandwidthCode;
};

struct OutputSetting {
    const char* Name;
    int HighPass;
    int LowPass;
    BandSetting Band;
};

struct ProgramSetting {
    const char* Name;
    const char* Inputs[2];
    OutputSetting Outputs[4];
    BandSetting InputBand;
};

// Mains and subs in different set-ups, so switching programs shows
// different curves.
constexpr ProgramSetting Programs[] = {
    {"Speech",
     {"Mic", "Line"},
     {{"Main L", 100, 16000, {2, 2500, 4, 80}},
      {"Main R", 100, 16000, {2, 2500, 4, 80}},
      {"Sub L", 30, 100, {0, 60, 3, 120}},
      {"Sub R", 30, 100, {0, 60, 3, 120}}},
     {1, 250, -3, 100}},
    {"Music",
     {"Left", "Right"},
     {{"Main L", 80, 20000, {4, 8000, 3, 150}},
      {"Main R", 80, 20000, {4, 8000, 3, 150}},
      {"Sub L", 25, 80, {0, 45, 6, 100}},
      {"Sub R", 25, 80, {0, 45, 6, 100}}},
     {0, 60, 2, 120}},
    {"Live",
     {"Desk L", "Desk R"},
     {{"Main L", 120, 18000, {3, 3150, -4, 60}},
      {"Main R", 120, 18000, {3, 3150, -4, 60}},
      {"Fill", 200, 12000, {2, 1000, -6, 200}},
      {"Sub", 35, 120, {1, 80, 4, 90}}},
     {2, 800, -2, 150}},
    {"Club",
     {"DJ L", "DJ R"},
     {{"Top L", 150, 20000, {5, 12000, 5, 120}},
      {"Top R", 150, 20000, {5, 12000, 5, 120}},
      {"Sub L", 30, 150, {0, 50, 8, 80}},
      {"Sub R", 30, 150, {0, 50, 8, 80}}},
     {0, 40, 4, 100}},
    {"Flat",
     {"CHA", "CHB"},
     {{"Out1", 20, 20000, {0, 1000, 0, 100}},
      {"Out2", 20, 20000, {0, 1000, 0, 100}},
      {"Out3", 20, 20000, {0, 1000, 0, 100}},
      {"Out4", 20, 20000, {0, 1000, 0, 100}}},
     {0, 1000, 0, 100}},
    {"Church",
     {"Lectern", "Organ"},
     {{"Nave L", 90, 14000, {3, 2000, 3, 100}},
      {"Nave R", 90, 14000, {3, 2000, 3, 100}},
      {"Choir", 150, 15000, {1, 300, -5, 150}},
      {"Delay", 110, 12000, {4, 5000, -3, 100}}},
     {1, 180, -4, 120}},
};

// `shift` tells the second channel of a pair from the first, so that no
// curve hides another in the overview.
void Apply(CFilter& band, const BandSetting& b, int shift) {
    if (b.GainDb == 0)
        shift = 0;
    band.SetFreq(b.Freq + b.Freq * shift / 4);
    band.SetBandwidthCode(b.BandwidthCode);
    band.SetGainCode(EqGainCodeOf(b.GainDb + (b.GainDb < 0 ? -shift : shift)));
}
} // namespace

DemoDevice::DemoDevice() : Sim(std::make_unique<CSimDevice>()) {
    Sim->RecordReceivedFrames(false); // runs as long as the window or a monitor: keep no log of every poll
    SeedPrograms(*Sim);
}

DemoDevice::~DemoDevice() = default;

bool DemoDevice::Start(QString& error) {
    SimOptions options;
    options.TcpPort = 0; // any free port
    options.ReconnectPort = 0;
    Server = std::make_unique<CSimServer>(*Sim, options);
    return Server->Start(error);
}

NetworkSettings DemoDevice::Network() const {
    NetworkSettings n;
    if (Server) {
        n.Port = Server->TcpPort();
        n.ReconnectPort = Server->ReconnectPort();
    }
    return n;
}

void DemoDevice::SeedPrograms(CSimDevice& device) {
    device.SetName(DeviceNameIndex, "QB760Sim"); // names hold 8 characters
    for (int p = 0; p < ProgramCount; ++p) {
        const ProgramSetting& s = Programs[p];
        CAudio_Data& image = device.Program(p);
        device.SetName(p, s.Name);
        for (int i = 0; i < CAudio_Data::InputCount(); ++i) {
            image.Input(i).SetName(s.Inputs[i]);
            Apply(image.Input(i).Eq().Filter(s.InputBand.Band), s.InputBand, i);
        }
        for (int o = 0; o < CAudio_Data::OutputCount(); ++o) {
            const OutputSetting& out = s.Outputs[o];
            CAudio_OutData& rec = image.Output(o);
            rec.SetName(out.Name);
            rec.SetSource(o % 2 == 0 ? 0 : 1);
            const int shift = o % 2;
            rec.Eq().HighPass().SetFreq(out.HighPass > 20 ? out.HighPass + out.HighPass * shift / 5 : 20);
            rec.Eq().LowPass().SetFreq(out.LowPass < 20000 ? out.LowPass - out.LowPass * shift / 10 : 20000);
            Apply(rec.Eq().Filter(out.Band.Band), out.Band, shift);
        }
        image.ClearAllMarks();
    }
}
