#include "StoredPrograms.h"

#include "ProgramDiff.h"

namespace {
bool Valid(int program) {
    return program >= 0 && program < ProgramCount;
}
} // namespace

void StoredPrograms::Remember(int program, const CAudio_Data& image) {
    // Only the stored fields: the copy need not carry the curves of a drawn image.
    Remember(program, image.Stored());
}

void StoredPrograms::Remember(int program, const ImageStored& image) {
    if (!Valid(program))
        return;
    auto held = std::make_unique<CAudio_Data>();
    held->AssignStored(image);
    Held[static_cast<std::size_t>(program)] = std::move(held);
}

void StoredPrograms::Forget(int program) {
    if (Valid(program))
        Held[static_cast<std::size_t>(program)].reset();
}

void StoredPrograms::ForgetAll() {
    for (auto& held : Held)
        held.reset();
}

const CAudio_Data* StoredPrograms::Image(int program) const {
    return Valid(program) ? Held[static_cast<std::size_t>(program)].get() : nullptr;
}

StoredState StoredPrograms::Compare(int program, const CAudio_Data& image) const {
    const CAudio_Data* held = Image(program);
    if (!held)
        return StoredState::Unknown;
    return SameChannels(*held, image) ? StoredState::Same : StoredState::Changed;
}
