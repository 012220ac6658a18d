#pragma once

#include <memory>

// A value that lives on the heap only once something writes it. Most images
// (the six programs, the decoder's receive image, every loaded file) are
// never drawn, so their curves stay unallocated, and building, copying or
// clearing such an image stays cheap. Until the first write, reading gives
// a value-initialised T (zeros).
template <typename T> class HeapBox {
public:
    HeapBox() = default;
    // Copying an empty box is inline and cheap: that is the common case.
    HeapBox(const HeapBox& o) {
        if (o.P) [[unlikely]]
            Clone(o);
    }
    HeapBox& operator=(const HeapBox& o) {
        if (o.P) [[unlikely]]
            Clone(o);
        else
            P.reset();
        return *this;
    }
    HeapBox(HeapBox&&) noexcept = default;
    HeapBox& operator=(HeapBox&&) noexcept = default;

    const T& Get() const {
        static const T zeros{};
        return P ? *P : zeros;
    }
    T& Edit() {
        if (!P)
            P = std::make_unique<T>();
        return *P;
    }

private:
    [[gnu::noinline]] void Clone(const HeapBox& o) {
        if (this == &o)
            return;
        if (P)
            *P = *o.P;
        else
            P = std::make_unique<T>(*o.P);
    }

    std::unique_ptr<T> P;
};
