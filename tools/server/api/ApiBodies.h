#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SetWords.h"

// The bodies of the remote-control API's requests, read into requests. No Qt
// here: the fuzz targets build without it. A refused body gives one sentence
// saying why, in the words of qb760ctl, and no request.

// POST .../volume: {"step_db": D}, {"db": D} or {"mute": true|false}.
struct VolumeRequest {
    enum class Kind { Step, Level, Mute };
    Kind Type = Kind::Step;
    int Steps = 0;     // Step: gain steps (0.1 dB each) to move by, signed
    int LevelCode = 0; // Level: the gain code the loudest output is to take
    bool Mute = false;
};

// POST .../recall {"program": N} and .../store {"program": N, "verify": B, "name": T}.
struct ProgramRequest {
    int Program = 0; // 0..5; the body counts 1..6 as the user does
    bool Verify = false;
    std::optional<std::string> Name; // store: the name to store it under
};

// {"CH": {"PARAM": VALUE, ...}, ...}: channels and parameters in the order of
// the text. A value is the text typed in the box ("-3.0", "on", "Bessel"); a
// number stands for its decimal text, true and false for on and off. Whether
// a value is taken is for the edit layer to judge (ApplySets).
bool ParseSetBody(const std::string& body, std::vector<SetRequest>& out, std::string& error);
bool ParseVolumeBody(const std::string& body, VolumeRequest& out, std::string& error);
bool ParseRecallBody(const std::string& body, ProgramRequest& out, std::string& error);
bool ParseStoreBody(const std::string& body, ProgramRequest& out, std::string& error);

// Gain steps of a master volume move in dB: on a step it is that step, in
// between it truncates toward zero, as the entry boxes read typed gains.
int GainStepsOf(double db);
