// Two programs compared as a device holds them, in the words of the boxes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ProgramDiff.h"

namespace {

std::vector<std::string> Lines(const CAudio_Data& a, const CAudio_Data& b) {
    std::vector<std::string> lines;
    for (const ProgramDifference& d : ComparePrograms(a, b))
        lines.push_back(DifferenceText(d));
    return lines;
}

using Change = std::function<void(CAudio_Data&)>;

struct DiffCase {
    const char* Name;
    Change ToA; // applied to a fresh image to make A
    Change ToB; // applied to a fresh image to make B
    std::vector<std::string> Expected;
};

// A field only the stored form reaches.
Change Stored(const std::function<void(ImageStored&)>& edit) {
    return [edit](CAudio_Data& image) {
        ImageStored s = image.Stored();
        edit(s);
        image.AssignStored(s);
    };
}

const Change Nothing = [](CAudio_Data&) {};

TEST(ProgramDiff, SaysEachDifferenceInTheWordsOfTheBoxesGroupedByChannel) {
    const DiffCase cases[] = {
        {"Equal", Nothing, Nothing, {}},
        {"Delay",
         Nothing,
         [](CAudio_Data& d) { d.Output(0).SetDelay(102); },
         {"Out1 delay: 0.00 ms -> 1.02 ms"}},
        {"BandGain",
         [](CAudio_Data& d) { d.Input(0).Eq().Filter(2).SetGainCode(360); },
         [](CAudio_Data& d) { d.Input(0).Eq().Filter(2).SetGainCode(345); },
         {"CHA eq3-gain: +6.0 dB -> +4.5 dB"}},
        {"BandGainOutOfBypass",
         Nothing,
         [](CAudio_Data& d) { d.Output(3).Eq().Filter(5).SetGainCode(270); },
         {"Out4 eq6-gain: 0.0 dB -> -3.0 dB", "Out4 eq6-bypass: on -> off"}},
        {"WordsAndUnits",
         Nothing,
         [](CAudio_Data& d) {
             d.Output(1).SetOn(0);
             d.Output(1).SetSource(2);
             d.Output(1).SetLimThreshold(350);
             d.Input(1).SetGateRelease(3);
             d.Input(1).Eq().Filter(0).SetBandwidthCode(45);
             d.Output(1).Eq().HighPass().SetFreq(80);
             d.Output(1).Eq().LowPass().SetSlope(2);
         },
         {"CHB gate-release: 2X -> 8X", "CHB eq1-bw: 0.05 oct -> 0.50 oct", "Out2 mute: off -> on",
          "Out2 source: A -> AB", "Out2 limit-threshold: +10.0 dBu -> +15.0 dBu",
          "Out2 hp-freq: 20 Hz -> 80 Hz", "Out2 lp-slope: 12dB -> 24dB"}},
        {"NamesWithHighBytes",
         [](CAudio_Data& d) {
             d.SetProgramName("Hall\xB0");
             d.Input(0).SetName("B\xFChne");
         },
         [](CAudio_Data& d) {
             d.SetProgramName("Hall");
             d.Input(0).SetName("Buehne");
         },
         {"program name: \"Hall\\xB0\" -> \"Hall\"", "CHA name: \"B\\xFChne\" -> \"Buehne\""}},
        {"EqualHighBytes",
         [](CAudio_Data& d) { d.Output(2).SetName("\xC9\xF9\xB5\xC0"); },
         [](CAudio_Data& d) { d.Output(2).SetName("\xC9\xF9\xB5\xC0"); },
         {}},
        // A device keeps 8 bytes padded with spaces.
        {"NamesAsTheDeviceKeepsThem",
         [](CAudio_Data& d) {
             d.SetProgramName("New Program");
             d.Output(0).SetName("Main  ");
         },
         [](CAudio_Data& d) {
             d.SetProgramName("New Prog");
             d.Output(0).SetName("Main");
         },
         {}},
        // What a store never sets.
        {"BytesNoStoreSets",
         Nothing,
         Stored([](ImageStored& s) {
             s.ImageTag = 7;
             s.Inputs[0].ReservedA = 5;
             s.Inputs[1].ReservedB = 6;
             s.Inputs[0].DeviceByte = 0x5A;
             s.Inputs[1].DeviceFlag = 1;
             s.Outputs[2].ReservedA = -1;
             s.Outputs[3].Eq[CEQ::HighPassIndex].SentFreq = 640;
             s.Outputs[0].Eq[2].BandIndex = 4;
         }),
         {}},
        // A store sends a bypassed band as 0.0 dB; one at 0.0 dB comes back bypassed.
        {"BypassedBandsGainIsNotStored",
         [](CAudio_Data& d) {
             d.Output(0).Eq().Filter(1).SetGainCode(360);
             d.Output(0).Eq().Filter(1).SetBypass(1);
         },
         [](CAudio_Data& d) {
             d.Output(0).Eq().Filter(1).SetGainCode(390);
             d.Output(0).Eq().Filter(1).SetBypass(1);
         },
         {}},
        {"ZeroDbBandIsBypassed", [](CAudio_Data& d) { d.Input(1).Eq().Filter(4).SetBypass(0); }, Nothing, {}},
    };
    for (const DiffCase& c : cases) {
        CAudio_Data a;
        CAudio_Data b;
        c.ToA(a);
        c.ToB(b);
        EXPECT_EQ(Lines(a, b), c.Expected) << c.Name;
        EXPECT_EQ(SameChannels(a, b), ComparePrograms(a, b, false).empty()) << c.Name;
    }
}

// The reply decoder reads bytes outside printable ASCII as spaces; the
// name a device holds keeps them, unless the program has changed the name since.
TEST(ProgramDiff, HeldNamesKeepTheBytesTheDeviceSent) {
    const auto bytes = [](const char(&text)[NameTextLength + 1]) {
        std::array<std::uint8_t, NameTextLength> b{};
        for (std::size_t i = 0; i < NameTextLength; ++i)
            b[i] = static_cast<std::uint8_t>(text[i]);
        return b;
    };
    EXPECT_EQ(HeldName(bytes("B\xFChne   "), "B hne"), "B\xFChne");
    EXPECT_EQ(HeldName(bytes("B\xFChne   "), "Stage"), "Stage");
    EXPECT_EQ(HeldName(bytes("Main\tA  "), "Main A"), "Main A");
    EXPECT_EQ(HeldName(bytes("        "), ""), "");
}

} // namespace
