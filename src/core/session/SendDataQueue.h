#pragma once

#include <deque>

#include "SendData.h"

// First in, first out; the head is element 0. Owns its frames.
class CSendDataQueue {
public:
    // Returns the appended frame so the caller can set its marks. It gets the
    // next sequence number.
    CSendData& Append(CSendData frame) {
        frame.Seq = ++LastSeq;
        return Frames.emplace_back(std::move(frame));
    }
    int Count() const { return static_cast<int>(Frames.size()); }
    bool Empty() const { return Frames.empty(); }
    // The queue must not be empty.
    CSendData& Head() { return Frames.front(); }
    const CSendData& Head() const { return Frames.front(); }
    CSendData& At(int i) { return Frames[static_cast<std::size_t>(i)]; }
    const CSendData& At(int i) const { return Frames[static_cast<std::size_t>(i)]; }
    void RemoveHead() { Frames.pop_front(); }
    // Drops every frame `drop` picks.
    template <typename Pred> void RemoveIf(Pred drop) { std::erase_if(Frames, drop); }
    void Clear() { Frames.clear(); }

private:
    std::deque<CSendData> Frames;
    long long LastSeq = 0;
};
