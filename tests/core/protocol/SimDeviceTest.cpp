/*
 * Checks a simulated device against the host's reply decoder: frames from the frame builders go
 * into a CSimDevice, its output is fed through a CReplyDecoder, and the decoder reports each event
 * to a RecordingSink. The SimLink fixture gives each test its own sink, decoder and simulator, and
 * SetUp connects the sink to the decoder before any exchange. Tests compare the joined sink calls,
 * the decoder's received image or status, and the simulator's own program state. The fault
 * switches (reply delay, split replies, noise, silence, a deferred program change) are checked for
 * changing only when and how bytes arrive.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "FrameBuilders.h"
#include "ProtocolTestSupport.h"
#include "SimDevice.h"

namespace {

// A short acknowledge frame with all fields zero and no payload; the upload test expects the first
// 18 bytes of an upload reply to equal it.
FrameBytes Ack() {
    return MakeFrame(TypeAck, 0, 0, {}, ShortFrameLength);
}

// A receiving image keeps its own crossover step state; only Freq travels.
ImageStored Settled(ImageStored s) {
    // Takes the image by value, so the caller's copy keeps its own SentFreq values.
    for (auto& in : s.Inputs)
        for (auto& f : in.Eq)
            f.SentFreq = f.Freq;
    for (auto& out : s.Outputs)
        for (auto& f : out.Eq)
            f.SentFreq = f.Freq;
    return s;
}

// The host side of a link to the simulator: frames go in, and whatever comes
// back is decoded as the program would.
class SimLink : public testing::Test {
protected:
    // Connects the sink so that Exchange and Drain find each decoded event in sink.Calls.
    void SetUp() override { decoder.SetSink(&sink); }

    // Sends one frame and decodes all that is ready; returns the sink calls.
    std::string Exchange(const FrameBytes& frame) {
        sim.Receive(frame);
        return Drain();
    }

    std::string Drain() {
        // Cleared first, so the returned string holds only this drain's events.
        sink.Calls.clear();
        // Feeds every chunk the simulator has ready, in order; the guard stops after 1000 takes if
        // HasOutput never turns false.
        for (int guard = 0; guard < 1000 && sim.HasOutput(); ++guard)
            decoder.ReceiveBytes(sim.TakeOutput());
        std::string s;
        // Joins the calls with ", ", giving strings such as "answer, done, status", or "" when
        // nothing was decoded.
        for (const std::string& c : sink.Calls)
            s += (s.empty() ? "" : ", ") + c;
        return s;
    }

    // A program with something in every group.
    static CAudio_Data EditedImage() {
        // Each channel differs a little, e.g. input gains 250 and 251, output On 0,1,0,1 and
        // sources 0,1,2,0, so a swapped or dropped channel shows in a comparison.
        CAudio_Data d;
        d.SetProgramName("Live");
        for (int i = 0; i < 2; ++i) {
            CAudio_InData& in = d.Input(i);
            in.SetName("In" + std::to_string(i));
            in.SetGain(250 + i);
            in.SetDelay(12 + i);
            in.SetPolarity(1);
            in.SetDeviceFlag(1);
            in.SetGateThreshold(90);
            in.SetGateAttack(30);
            in.SetGateRelease(4);
            in.Eq().Filter(2).SetFreq(630);
            in.Eq().Filter(2).SetGainCode(360);
            in.Eq().Filter(2).SetBandwidthCode(120);
        }
        for (int i = 0; i < 4; ++i) {
            CAudio_OutData& out = d.Output(i);
            out.SetName("Spk" + std::to_string(i));
            out.SetOn(i % 2);
            out.SetSource(i % 3);
            out.SetGain(380 - i);
            out.SetLimThreshold(250);
            out.SetLimAttack(40);
            out.SetLimRelease(1);
            out.Eq().Filter(5).SetType(CFilter::HighShelf);
            out.Eq().Filter(5).SetGainCode(280);
            out.Eq().Filter(5).SetSlope(1);
        }
        // Clears the change marks; the repeated calls below let pending crossover steps run out
        // before the image is returned.
        d.ClearAllMarks();
        for (int guard = 0; guard < 40; ++guard) // no crossover steps in flight
            d.ClearAllMarks();
        return d;
    }

    RecordingSink sink;
    CReplyDecoder decoder;
    CSimDevice sim;
};

// Stores to program 3 while program 0 stays current, then uploads program 3 back and compares it
// with what was sent.
TEST_F(SimLink, StoredChannelsReadBackAsSent) {
    CAudio_Data image = EditedImage();
    // Crossover frequencies are set after EditedImage, so the marks are cleared again the same
    // way.
    image.Input(1).Eq().HighPass().SetFreq(100);
    image.Output(2).Eq().LowPass().SetFreq(3000);
    image.ClearAllMarks();
    for (int guard = 0; guard < 40; ++guard)
        image.ClearAllMarks();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Exchange(BuildInputStoreFrame(image, 3, i)), "answer, done");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Exchange(BuildOutputStoreFrame(image, 3, i)), "answer, done");
    EXPECT_EQ(sim.CurrentProgram(), 0);

    // The sink is set to the upload kind before the upload requests.
    sink.Kind = TypeUpload;
    // Six channel requests cover the two inputs and four outputs; only the last (channel 5) also
    // reports "uploaded 3".
    for (int ch = 0; ch < 6; ++ch)
        EXPECT_EQ(Exchange(BuildChannelRequest(3, ch, TypeUpload)),
                  ch == 5 ? "answer, done, uploaded 3" : "answer, done");
    // Both images are settled, so differing crossover step state cannot fail the comparison.
    const ImageStored sent = Settled(image.Stored());
    const ImageStored back = Settled(decoder.ReceiveImage().Stored());
    EXPECT_EQ(back.Inputs, sent.Inputs);
    EXPECT_EQ(back.Outputs, sent.Outputs);
    EXPECT_EQ(Settled(sim.Program(3).Stored()).Outputs, sent.Outputs);
    // Program 0 must still equal a fresh simulator's program 0: storing to program 3 left it
    // alone.
    EXPECT_EQ(sim.Program(0).Stored(), CSimDevice().Program(0).Stored());
}

TEST_F(SimLink, ParameterFramesChangeTheCurrentProgramOnly) {
    // The recall makes program 2 current, so the parameter frames below must land in program 2.
    ASSERT_EQ(Exchange(BuildChannelRequest(2, 0, TypeRecall)), "program 2, answer, done");
    CAudio_Data image;
    image.Output(3).SetGain(370);
    image.Input(0).SetGateAttack(77);
    image.Input(0).Eq().HighPass().SetFreq(40);
    // Steps the sent frequency before the crossover frame is built; the simulator must end with
    // both Freq and SentFreq at 40.
    image.Input(0).Eq().HighPass().StepSentFreq(0);
    EXPECT_EQ(Exchange(BuildOutputBasicFrame(image, 3)), "answer, done");
    EXPECT_EQ(Exchange(BuildInputGateFrame(image, 0)), "answer, done");
    EXPECT_EQ(Exchange(BuildInputCrossoverFrame(image, 0)), "answer, done");
    EXPECT_EQ(sim.Program(2).Output(3).Gain(), 370);
    EXPECT_EQ(sim.Program(2).Input(0).GateAttack(), 77);
    EXPECT_EQ(sim.Program(2).Input(0).Eq().HighPass().Freq(), 40);
    EXPECT_EQ(sim.Program(2).Input(0).Eq().HighPass().SentFreq(), 40);
    // Every other program is compared with a fresh simulator's to prove nothing leaked.
    for (int p : {0, 1, 3, 4, 5})
        EXPECT_EQ(sim.Program(p).Stored(), CSimDevice().Program(p).Stored()) << p;
}

TEST_F(SimLink, RecallSwitchesProgramAndReturnsTheChannel) {
    // Edits the simulator's program 4 directly, so the recall reply must carry these values.
    sim.Program(4).Output(3).SetName("Fill");
    sim.Program(4).Output(3).SetGain(111);
    EXPECT_EQ(Exchange(BuildChannelRequest(4, 5, TypeRecall)), "program 4, answer, done, recalled 4");
    EXPECT_EQ(sim.CurrentProgram(), 4);
    EXPECT_EQ(decoder.ReceiveImage().Output(3).Name(), "Fill");
    EXPECT_EQ(decoder.ReceiveImage().Output(3).Gain(), 111);
}

TEST_F(SimLink, UploadIsAcknowledgedThenAnsweredAndKeepsTheProgram) {
    sim.Program(1).Input(0).SetDeviceByte(0x5A);
    sink.Kind = TypeUpload;
    // Received directly instead of through Exchange, so the raw reply bytes can be inspected
    // before decoding.
    sim.Receive(BuildChannelRequest(1, 0, TypeUpload));
    const FrameBytes out = sim.TakeOutput();
    // An upload is answered by an 18-byte acknowledge followed by a 90-byte reply.
    ASSERT_EQ(out.size(), 18u + 90u);
    EXPECT_EQ(FrameBytes(out.begin(), out.begin() + 18), Ack());
    // Byte 3 of the reply frame, which starts after the 18-byte acknowledge, carries the frame
    // type.
    EXPECT_EQ(out[18 + 3], TypeUpload);
    decoder.ReceiveBytes(out);
    EXPECT_EQ(decoder.ReceiveImage().Input(0).DeviceByte(), 0x5A);
    // Uploading reads program 1 without making it current.
    EXPECT_EQ(sim.CurrentProgram(), 0);
}

TEST_F(SimLink, NamesAreStoredAndReturned) {
    // The device name is kept in name slot 7.
    EXPECT_EQ(Exchange(BuildDeviceNameFrame("Rack")), "answer, done");
    CAudio_Data image;
    image.SetProgramName("Evening show");
    EXPECT_EQ(Exchange(BuildProgramNameFrame(image, 5)), "answer, done");
    EXPECT_EQ(Exchange(BuildNameRequest(7)), "answer, done");
    // Of the three requests, only the one for slot 5 reports a "names" event.
    EXPECT_EQ(Exchange(BuildNameRequest(5)), "answer, done, names");
    EXPECT_EQ(Exchange(BuildNameRequest(0)), "answer, done");
    EXPECT_EQ(decoder.NameTable(7), "Rack");
    // "Evening show" comes back only as "Evening", both in the decoder and in the simulator's
    // program 5.
    EXPECT_EQ(decoder.NameTable(5), "Evening");
    // An unnamed program slot 0 reads "Program1".
    EXPECT_EQ(decoder.NameTable(0), "Program1");
    EXPECT_EQ(sim.Program(5).ProgramName(), "Evening");
}

TEST_F(SimLink, StatusCarriesMovingLevelsAndTheCurrentProgram) {
    sim.SetCurrentProgram(3);
    std::vector<std::array<int, 8>> seen;
    // Polls twelve times with a tick after each, so the levels can move between polls.
    for (int t = 0; t < 12; ++t) {
        EXPECT_EQ(Exchange(BuildStatusPoll()), "answer, done, status");
        seen.push_back(decoder.StatusValues());
        sim.OnTick();
    }
    for (const auto& s : seen) {
        // Status value 6 is the current program; values 0 to 5 are levels between 0 and 5.
        EXPECT_EQ(s[6], 3);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(s[static_cast<std::size_t>(i)] >= 0 && s[static_cast<std::size_t>(i)] <= 5);
    }
    // Polls 0 and 5 must differ, showing the levels change over ticks.
    EXPECT_NE(seen.front(), seen[5]);
}

TEST_F(SimLink, FramesSplitAnywhereAreEachAnsweredOnce) {
    CAudio_Data image = EditedImage();
    const FrameBytes stream = Concat({BuildOutputStoreFrame(image, 1, 0), BuildStatusPoll(),
                                      BuildInputBandFrame(image, 1, 2), BuildNameRequest(3)});
    // A simulator fed the stream in one piece gives the reference output.
    CSimDevice whole;
    whole.Receive(stream);
    const FrameBytes expected = whole.TakeOutput();
    // Tries every cut from 0 to the full length, both ends included, so a frame can be split at
    // any byte, including between frames.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        CSimDevice split;
        split.Receive(std::span(stream).first(cut));
        split.Receive(std::span(stream).subspan(cut));
        ASSERT_EQ(split.TakeOutput(), expected) << cut;
        // Each cut must still yield exactly four frames, none lost or counted twice.
        ASSERT_EQ(split.ReceivedFrames().size(), 4u);
    }
}

TEST_F(SimLink, BadCheckByteOrNoiseIsNotAnswered) {
    FrameBytes bad = BuildStatusPoll();
    // Flips one bit in byte 16 of the poll so its check fails.
    bad[16] ^= 1;
    // Noise before, between and after the frames; only the corrupted poll counts as rejected, and
    // only the final poll is received and answered.
    sim.Receive(Concat({Hex("00 FF FF 12"), bad, Hex("FF FF FF 99"), BuildStatusPoll()}));
    EXPECT_EQ(sim.RejectedFrames(), 1);
    EXPECT_EQ(sim.ReceivedFrames().size(), 1u);
    EXPECT_EQ(Drain(), "answer, done, status");
}

// Fault switches: each changes the bytes' timing or shape, never what a
// correct host ends up decoding.
TEST_F(SimLink, DelayedRepliesComeDueAfterTheirTicks) {
    // Replies are held for 3 ticks: after each of the first three ticks nothing is ready yet, and
    // the reply is ready once the third tick has passed.
    sim.SetReplyDelay(3);
    sim.Receive(BuildStatusPoll());
    for (int t = 0; t < 3; ++t) {
        EXPECT_FALSE(sim.HasOutput()) << t;
        sim.OnTick();
    }
    EXPECT_EQ(Drain(), "answer, done, status");
}

TEST_F(SimLink, SplitRepliesComeInPiecesThatDecodeOnce) {
    // Replies come in pieces of 7 bytes: the 90-byte recall reply arrives as 12 pieces of 7 plus
    // one of 6, which is 13.
    sim.SetSplitReplies(7);
    sim.Receive(BuildChannelRequest(0, 5, TypeRecall));
    std::vector<std::size_t> sizes;
    FrameBytes all;
    while (sim.HasOutput()) {
        const FrameBytes piece = sim.TakeOutput();
        sizes.push_back(piece.size());
        all.insert(all.end(), piece.begin(), piece.end());
        decoder.ReceiveBytes(piece);
    }
    EXPECT_EQ(all.size(), 90u);
    EXPECT_EQ(sizes.size(), 13u);
    // However the reply was cut, the decoder reports the recall exactly once.
    EXPECT_EQ(sink.Count("recalled 0"), 1);
}

TEST_F(SimLink, NoiseBetweenRepliesCostsNoReply) {
    sim.SetNoise(true);
    int polls = 0;
    FrameBytes all;
    for (int i = 0; i < 12; ++i) {
        sim.Receive(BuildStatusPoll());
        ++polls;
        const FrameBytes out = sim.TakeOutput();
        all.insert(all.end(), out.begin(), out.end());
    }
    // With noise on, the output is longer than twelve bare 18-byte replies, yet each poll still
    // decodes to one status.
    EXPECT_GT(all.size(), 12u * 18u);
    decoder.ReceiveBytes(all);
    EXPECT_EQ(sink.Count("status"), polls);
}

TEST_F(SimLink, FallsSilentAfterNFramesButKeepsListening) {
    // After 2 answered frames the device stops answering; later frames are still counted as
    // received.
    sim.SetSilentAfter(2);
    EXPECT_EQ(Exchange(BuildStatusPoll()), "answer, done, status");
    EXPECT_EQ(Exchange(BuildDeviceNameFrame("X")), "answer, done");
    EXPECT_EQ(Exchange(BuildStatusPoll()), "");
    EXPECT_EQ(Exchange(BuildDeviceNameFrame("Y")), "");
    EXPECT_EQ(sim.ReceivedFrames().size(), 4u);
    // The name sent while silent ("Y") was not applied.
    EXPECT_EQ(sim.Name(7), "X"); // a dead device applies nothing either
    // -1 switches silence off, and the next poll is answered again.
    sim.SetSilentAfter(-1);
    EXPECT_EQ(Exchange(BuildStatusPoll()), "answer, done, status");
}

TEST_F(SimLink, ReportsAnotherProgramFromTheNextStatusOn) {
    sim.SetCurrentProgram(1);
    Exchange(BuildStatusPoll());
    EXPECT_EQ(decoder.StatusValue(6), 1);
    // Only arms the change: the current program stays 1 until a status reply is built.
    sim.ChangeProgramAtNextStatus(4);
    EXPECT_EQ(sim.CurrentProgram(), 1);
    Exchange(BuildStatusPoll());
    EXPECT_EQ(decoder.StatusValue(6), 4);
    // A second poll shows the change persists rather than applying to one reply only.
    Exchange(BuildStatusPoll());
    EXPECT_EQ(decoder.StatusValue(6), 4);
    EXPECT_EQ(sim.CurrentProgram(), 4);
}

TEST_F(SimLink, StateSurvivesAProgramSetFile) {
    sim.Program(2) = EditedImage();
    sim.SetName(4, "Late");
    // The process id in the file name keeps concurrent test runs from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qb760-sim-" + std::to_string(::getpid()) + ".dia"))
            .string();
    ASSERT_TRUE(sim.SaveState(path).Ok);
    CSimDevice other;
    ASSERT_TRUE(other.LoadState(path).Ok);
    std::filesystem::remove(path);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(other.Program(p).Stored(), sim.Program(p).Stored()) << p;
    EXPECT_EQ(other.Name(4), "Late");
    // Loading the removed file fails and leaves the earlier loaded state, such as name 4, in
    // place.
    EXPECT_FALSE(other.LoadState(path).Ok); // gone: state unchanged
    EXPECT_EQ(other.Name(4), "Late");
}

} // namespace
