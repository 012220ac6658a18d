#pragma once

#include <string_view>

#include "Audio_Data.h"
#include "Frame.h"

// One outgoing frame each, built from an image; nothing is queued or sent.
// Inputs are addressed by list index 0..1, outputs 0..3, bands 0..5; the
// channel number and group codes on the wire are the records' own.

FrameBytes BuildInputNameFrame(const CAudio_Data& image, int input);
FrameBytes BuildInputBasicFrame(const CAudio_Data& image, int input);
FrameBytes BuildInputBandFrame(const CAudio_Data& image, int input, int band);
FrameBytes BuildInputCrossoverFrame(const CAudio_Data& image, int input); // SentFreq of both filters
FrameBytes BuildInputGateFrame(const CAudio_Data& image, int input);

FrameBytes BuildOutputNameFrame(const CAudio_Data& image, int output);
FrameBytes BuildOutputBasicFrame(const CAudio_Data& image, int output);
FrameBytes BuildOutputBandFrame(const CAudio_Data& image, int output, int band);
FrameBytes BuildOutputCrossoverFrame(const CAudio_Data& image, int output); // SentFreq of both filters
FrameBytes BuildOutputLimiterFrame(const CAudio_Data& image, int output);

// Whole channels into device program `program` (0..5). Input store frames
// carry the crossovers' SentFreq, output store frames their Freq.
FrameBytes BuildInputStoreFrame(const CAudio_Data& image, int program, int input);
FrameBytes BuildOutputStoreFrame(const CAudio_Data& image, int program, int output);

FrameBytes BuildProgramNameFrame(const CAudio_Data& image, int program); // the image's program name
FrameBytes BuildDeviceNameFrame(std::string_view name);
FrameBytes BuildNameRequest(int index); // 0..5 program names, 7 device name
// type is TypeRecall (0x53) or TypeUpload (0x57); the caller tags the queued
// frame with the same kind so an acknowledgement is recognised.
FrameBytes BuildChannelRequest(int program, int channel, int type);
FrameBytes BuildStatusPoll();
