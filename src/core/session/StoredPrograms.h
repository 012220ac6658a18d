#pragma once

#include <array>
#include <memory>

#include "Audio_Data.h"
#include "ProgramFiles.h"

// Whether the settings shown are those of a device program as it was last
// read from or stored to the device.
enum class StoredState {
    Unknown, // nothing read or stored of that program since the link opened
    Same,
    Changed, // "changed since stored"
};

// What the device holds in each of its six programs, as far as this program
// knows: the image last read from it (a recall, a read-all, a single read)
// or stored to it and acknowledged in full. The session keeps it; a window
// compares the live image with it after every change, so the mark follows
// an undo back to equality.
class StoredPrograms {
public:
    // Program 0..5 holds `image` (its channels and names).
    void Remember(int program, const CAudio_Data& image);
    void Remember(int program, const ImageStored& image);
    void Forget(int program);
    void ForgetAll();
    // What program 0..5 holds, or null when not known.
    const CAudio_Data* Image(int program) const;
    // The channels of `image` against program 0..5 as held: a band is
    // compared as a store sends it (ComparePrograms); the program name is the
    // device's name table's, not the settings'.
    StoredState Compare(int program, const CAudio_Data& image) const;

private:
    std::array<std::unique_ptr<CAudio_Data>, ProgramCount> Held;
};
