#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "Audio_Data.h"
#include "Frame.h"
#include "FrameScanner.h"
#include "ProgramFiles.h"

// A QB760 that answers every frame as the command catalogue says: parameter,
// store and name frames are applied and acknowledged; a recall switches the
// current program and answers with the channel; an upload is acknowledged and
// then answered with the channel; a name request with the name; a status poll
// with six levels and the current program. Fault switches make it late,
// choppy, noisy, silent or switch programs by itself.
class CSimDevice {
public:
    static constexpr int NameCount = 8; // 0..5 program names, 7 the device name
    static constexpr int LevelCount = 6;

    CSimDevice();

    // Bytes from the host, in any pieces; whole frames are answered at once.
    void Receive(std::span<const std::uint8_t> bytes);
    // Replies ready to go to the host (at most the split size when split).
    std::vector<std::uint8_t> TakeOutput();
    bool HasOutput() const { return !Ready.empty(); }
    // One tick of time: delayed replies come due and the levels move.
    void OnTick();

    CAudio_Data& Program(int program) { return Programs[static_cast<std::size_t>(program)]; }
    const CAudio_Data& Program(int program) const { return Programs[static_cast<std::size_t>(program)]; }
    ProgramImages& AllPrograms() { return Programs; }
    std::string Name(int index) const; // empty outside 0..7
    void SetName(int index, const std::string& name);
    int CurrentProgram() const { return Current; }
    void SetCurrentProgram(int program);
    std::array<int, LevelCount> Levels() const;

    // The six programs (and their names) from or to a program-set file.
    FileResult LoadState(const std::string& path);
    FileResult SaveState(const std::string& path) const;

    // Fault switches.
    void SetReplyDelay(int ticks) { DelayTicks = ticks < 0 ? 0 : ticks; }
    void SetSplitReplies(int pieceSize) { PieceSize = pieceSize < 0 ? 0 : pieceSize; } // 0: whole
    void SetNoise(bool on) { Noise = on; }
    // Handles `frames` more frames, then only records what arrives, like a
    // device that has hung; negative: always answers.
    void SetSilentAfter(int frames) { AnswersLeft = frames; }
    // Hangs at the next frame of this type byte: it and everything after it
    // are only recorded, until SetSilentAfter(-1). Negative: off.
    void SetSilentFrom(int type) { SilentType = type; }
    // From the next status reply on, `program` is current (as if recalled at
    // the front panel); negative: no change pending.
    void ChangeProgramAtNextStatus(int program) { PendingProgram = program; }
    // Every program stored keeps one byte other than sent: the low bit of
    // Out1's delay code (a change that stays within the code's range, so
    // nothing on the way back can hide it). The store is acknowledged as usual.
    void SetCorruptStore(bool on) { CorruptStore = on; }

    // Every well-framed frame received, answered or not, in order, while
    // recording is on (the tests look at them). A device that runs for hours
    // (qb760-sim, the demo) turns it off, or the list would grow with every
    // status poll.
    const std::vector<FrameBytes>& ReceivedFrames() const { return Received; }
    void ClearReceivedFrames() { Received.clear(); }
    void RecordReceivedFrames(bool on) {
        Recording = on;
        if (!on)
            std::vector<FrameBytes>().swap(Received);
    }
    // Well-framed frames received so far, recorded or not.
    long long ReceivedCount() const { return ReceivedTotal; }
    int RejectedFrames() const { return Rejected; } // bad check byte or end marker

private:
    void TakeByte(std::uint8_t byte);
    void Answer(const FrameBytes& frame);
    void Reply(const FrameBytes& reply);
    void Release();
    FrameBytes ChannelReply(std::uint8_t type, int channel, int program) const;
    void ApplyParameter(int channel, int group, std::span<const std::uint8_t> payload);
    void ApplyStore(int channel, int program, std::span<const std::uint8_t> payload);
    static void SettleCrossovers(CAudio_Channel& ch);

    ProgramImages Programs;
    std::string DeviceName = "QB760";
    std::string SpareName; // index 6, unused by the program
    int Current = 0;
    int TickCount = 0;

    FrameScanner Scanner{FrameDirection::ToDevice};

    struct Delayed {
        int DueTick;
        FrameBytes Bytes;
    };
    std::deque<Delayed> Waiting;
    std::deque<std::uint8_t> Ready;

    int DelayTicks = 0;
    int PieceSize = 0;
    bool Noise = false;
    int NoiseCounter = 0;
    int AnswersLeft = -1;
    int SilentType = -1;
    int PendingProgram = -1;
    bool CorruptStore = false;

    std::vector<FrameBytes> Received;
    bool Recording = true;
    long long ReceivedTotal = 0;
    int Rejected = 0;
};
