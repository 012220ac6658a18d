// Decoding the replies of a read-all: the names, then for each of the six
// programs six channels, each an acknowledgement and a 90-byte channel reply,
// arriving in 64-byte pieces as from USB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <vector>

#include "FrameBuilders.h"
#include "ReplyDecoder.h"
#include "SimDevice.h"

namespace {

// A queue whose head is always an upload request, as during a read-all.
class UploadQueue : public ReplySink {
public:
    int HeadKind() const override { return TypeUpload; }
    void AnswerHead() override { ++Answered; }
    void FrameDone() override {}
    void SetCurrentProgram(int) override {}
    void ProgramRecalled(int) override {}
    void ProgramUploaded(int) override { ++Programs; }
    void NamesArrived() override {}
    void StatusArrived() override {}
    int Answered = 0;
    int Programs = 0;
};

std::vector<std::uint8_t> ReadAllReplies() {
    CSimDevice device;
    for (int index : {0, 1, 2, 3, 4, 5, 7})
        device.Receive(BuildNameRequest(index));
    for (int program = 0; program < 6; ++program)
        for (int channel = 0; channel < 6; ++channel)
            device.Receive(BuildChannelRequest(program, channel, TypeUpload));
    return device.TakeOutput();
}

void BM_DecodeReadAll(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = ReadAllReplies();
    const std::span<const std::uint8_t> all(stream);
    for (auto _ : state) {
        UploadQueue queue;
        CReplyDecoder decoder(&queue);
        for (std::size_t at = 0; at < all.size(); at += 64)
            decoder.ReceiveBytes(all.subspan(at, std::min<std::size_t>(64, all.size() - at)));
        if (queue.Programs != 6)
            state.SkipWithError("a program was lost");
        benchmark::DoNotOptimize(decoder.ReceiveImage());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_DecodeReadAll);

} // namespace
