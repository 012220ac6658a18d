// Reading one stored program back and checking it against what was stored.

#include <gtest/gtest.h>

#include <functional>

#include "SessionRig.h"
#include "StoreCheck.h"

namespace {

class StoreCheckTest : public testing::TestWithParam<LinkKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Rig.Open(GetParam()));
        Rig.Settle();
        Rig.S.NoticeClosed(true);
        FirstFrame = Rig.SentFrames.size();
        FirstEvent = static_cast<int>(Rig.Host.Events.size());
    }
    std::vector<Wire> SentSinceSetUp() const {
        std::vector<Wire> out;
        for (std::size_t i = FirstFrame; i < Rig.SentFrames.size(); ++i)
            if (Rig.SentFrames[i].Type != TypeStatus)
                out.push_back(Rig.SentFrames[i]);
        return out;
    }
    // An image unlike the device's programs in every channel.
    static CAudio_Data Edited() {
        CAudio_Data image;
        image.SetProgramName("Live");
        for (int c = 0; c < CAudio_Data::ChannelCount; ++c) {
            CAudio_Channel& ch = image.Channel(c);
            ch.SetName("Ch" + std::to_string(c));
            ch.SetDelay(200 + c);
            ch.Eq().Filter(c).SetFreq(500 + 100 * c);
            ch.Eq().Filter(c).SetGainCode(280 + c);
            ch.Eq().Filter(c).SetBandwidthCode(40 + c);
        }
        image.Output(3).Eq().Filter(1).SetType(CFilter::HighShelf);
        image.Output(3).Eq().Filter(1).SetSlope(1);
        image.Output(0).SetLimThreshold(222);
        image.Input(1).SetGateAttack(12);
        image.ClearAllMarks();
        return image;
    }

    SessionRig Rig;
    std::size_t FirstFrame = 0;
    int FirstEvent = 0;
};

TEST_P(StoreCheckTest, ReadProgramAsksForOneProgramAndSwitchesNothing) {
    // The last program is where read-all writes its file and shows its notice.
    Rig.S.ReadProgram(5);
    Rig.Settle();
    std::vector<Wire> expected{{TypeNameRequest, 0, 5}};
    for (int c = 0; c < CAudio_Data::ChannelCount; ++c)
        expected.push_back({TypeUpload, c, 5});
    EXPECT_EQ(SentSinceSetUp(), expected);
    EXPECT_EQ(Rig.Host.Count("uploaded 5"), 1);
    EXPECT_EQ(Rig.Host.SaveCalls, 0);
    EXPECT_EQ(Rig.Find("notice up", FirstEvent), -1);
    EXPECT_TRUE(Rig.Host.ProgressPositions.empty());
    EXPECT_EQ(Rig.Dev.CurrentProgram(), 0);
    EXPECT_EQ(Rig.State.CurrentProgram, 0);
    EXPECT_EQ(Rig.Programs[5].ProgramName(), "Prog5");
    EXPECT_EQ(Rig.Programs[5].Output(3).Gain(), GainFor(5, 5));
    EXPECT_EQ(Rig.Device.Output(3).Gain(), GainFor(0, 5)); // what plays stays shown
    EXPECT_TRUE(Rig.S.IsOpen());
}

TEST_P(StoreCheckTest, EveryFieldTheDeviceHoldsOtherThanStoredIsNamed) {
    const struct {
        const char* Name;
        bool Corrupt;
        std::function<void(CSimDevice&)> Meddle; // between the store and the read
        std::vector<StoreDifference> Expected;
    } cases[] = {
        {"faithful", false, {}, {}},
        {"corrupting", true, {}, {{"Out1", "delay", "202", "203"}}},
        {"renamed",
         false,
         [](CSimDevice& d) { d.SetName(2, "Liv"); },
         {{"program", "name", "\"Live    \"", "\"Liv     \""}}},
        {"meddled",
         false,
         [](CSimDevice& d) {
             d.Program(2).Input(1).SetGateAttack(13);
             d.Program(2).Output(3).Eq().Filter(1).SetSlope(0);
             d.Program(2).Output(1).SetName("Ch\x01");
             d.Program(2).Input(0).SetDeviceByte(0x55); // the device's own byte, never stored
         },
         {{"CHB", "gate-attack", "12", "13"},
          {"Out2", "name", "\"Ch3     \"", "\"Ch\\x01     \""},
          {"Out4", "eq2-slope", "1", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig.Dev.SetCorruptStore(c.Corrupt);
        Rig.Device = Edited();
        Rig.S.StoreProgramToDevice(2);
        const StoredProgramBytes sent = StoreBytes(Rig.Device, 2);
        Rig.Settle();
        if (c.Meddle)
            c.Meddle(Rig.Dev);
        Rig.S.ReadProgram(2);
        Rig.Settle();
        const std::vector<StoreDifference> got = CompareStoredProgram(sent, Rig.S.Command().Decoder());
        ASSERT_EQ(got.size(), c.Expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Channel, c.Expected[i].Channel);
            EXPECT_EQ(got[i].Field, c.Expected[i].Field);
            EXPECT_EQ(got[i].Sent, c.Expected[i].Sent);
            EXPECT_EQ(got[i].Read, c.Expected[i].Read);
        }
    }
}

// A store that ends in a close (a disconnect, a program change at the
// device) reads its program back first, then closes: the read is not cut off.
TEST_P(StoreCheckTest, AStoreThatEndsInACloseIsReadBackBeforeTheClose) {
    for (bool programChange : {false, true}) {
        SCOPED_TRACE(programChange ? "program change" : "disconnect");
        SessionRig rig;
        ASSERT_TRUE(rig.Open(GetParam()));
        rig.Settle();
        rig.S.NoticeClosed(true);
        if (programChange) {
            rig.Host.OnProgramChange = [&rig](int) {
                rig.S.StoreProgramToDevice(2);
                rig.S.ReadProgram(2);
            };
            rig.Dev.ChangeProgramAtNextStatus(3);
        } else {
            rig.S.StoreProgramToDevice(2);
            rig.S.ReadProgram(2);
            rig.S.CloseAfterStore();
        }
        rig.Drain();
        EXPECT_FALSE(rig.S.IsOpen());
        const int read = rig.Find("uploaded 2");
        ASSERT_GE(read, 0) << "read back";
        EXPECT_GT(rig.Find("link closed"), read) << "then closed";
        EXPECT_EQ(rig.Host.Count("lamp red"), 1);
        EXPECT_FALSE(rig.State.ProgramChangeClose);
    }
}

// A read-back still queued when its link closes belongs to that link: the
// next link, of any kind, neither sends it nor takes a reply for it.
TEST_P(StoreCheckTest, AReadBackCutOffByACloseIsNotLeftForTheNextLink) {
    Rig.S.StoreProgramToDevice(5);
    Rig.S.ReadProgram(5);
    Rig.Ticks(3);
    Rig.S.CloseOpenLink();
    for (int i = 0; i < Rig.S.Command().Queue().Count(); ++i)
        EXPECT_NE(Rig.S.Command().Queue().At(i).Kind, TypeUpload) << i;
    for (LinkKind next : {LinkKind::Serial, LinkKind::Network}) {
        const std::size_t first = Rig.SentFrames.size();
        ASSERT_TRUE(Rig.Open(next));
        Rig.Settle();
        int nameRequests = 0; // for program 5: the connect's own, not the read-back's
        for (std::size_t i = first; i < Rig.SentFrames.size(); ++i) {
            EXPECT_NE(Rig.SentFrames[i].Type, TypeUpload) << i;
            nameRequests += Rig.SentFrames[i].Type == TypeNameRequest && Rig.SentFrames[i].B == 5;
        }
        EXPECT_EQ(nameRequests, 1);
        EXPECT_EQ(Rig.Host.SaveCalls, 0) << "no program-set file is asked for";
        EXPECT_EQ(Rig.Host.Count("uploaded 5"), 0);
        Rig.S.CloseOpenLink();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, StoreCheckTest,
                         testing::Values(LinkKind::Serial, LinkKind::Network, LinkKind::Usb), KindName);

TEST(StoreCheck, ChannelsWithoutAReplyOfTheProgramAreDifferences) {
    CReplyDecoder decoder;
    const StoredProgramBytes sent = StoreBytes(CAudio_Data{}, 4);
    // A recall reply of the same program is no read of the stored one.
    std::array<std::uint8_t, ChannelBlockSize> block{};
    std::copy(sent.Channels[2].begin(), sent.Channels[2].end(), block.begin());
    decoder.ReceiveBytes(MakeFrame(TypeRecall, 2, 4, block, LongFrameLength));
    decoder.ReceiveBytes(MakeFrame(TypeUpload, 3, 4, sent.Channels[3], LongFrameLength));
    const std::vector<StoreDifference> got = CompareStoredProgram(sent, decoder);
    ASSERT_EQ(got.size(), 6u); // the name, and every channel but Out2
    EXPECT_EQ(got[0].Channel, "program");
    for (const char* channel : {"CHA", "CHB", "Out1", "Out3", "Out4"})
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const StoreDifference& d) {
            return d.Channel == channel && d.Field == "channel" && d.Read == "no reply";
        })) << channel;
}

} // namespace
