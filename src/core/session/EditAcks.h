#pragma once

#include <deque>
#include <vector>

#include "PendingScan.h"

// Which edits of the device image the device has acknowledged. An edit only
// marks groups of the image; the link timer turns one mark at a time into a
// frame built from the image as it is then, so one frame may carry several
// edits and one edit may need several frames (a crossover steps an octave a
// frame). An edit is acknowledged once every group marked when it was made
// has gone out in a frame built after it, leaving the group unmarked, and
// the device has answered each of those frames.
//
// Every group marked at the time counts, not only the edit's own: an edit
// is then never acknowledged before one made earlier, and the cost is at
// most the few frames that were due anyway.
class EditAcks {
public:
    using Ticket = long long;

    // An edit was just made; `marked` is every group marked now.
    Ticket Add(const PendingMarks& marked);
    // A scan built frame `seq`; `cleared` are the groups it left unmarked.
    void FrameBuilt(long long seq, const PendingMarks& cleared);
    // The device has answered the frames up to `seq` (frames are answered in
    // the order queued; one dropped unanswered drops the edits with it, see
    // DropAll).
    void Answered(long long seq);
    // The edits acknowledged since the last call, oldest first.
    std::vector<Ticket> TakeAcknowledged();
    // The frames and marks of every waiting edit are gone: each of them, oldest
    // first. None waits any more.
    std::vector<Ticket> DropAll();
    bool Waiting() const { return !Entries.empty(); }

private:
    struct Entry {
        Ticket Id = 0;
        PendingMarks Left;       // groups still to go out after the edit
        long long LastFrame = 0; // the last frame that carried one of them
    };
    void Settle();

    std::deque<Entry> Entries;
    std::vector<Ticket> Done;
    Ticket LastTicket = 0;
    long long AnsweredThrough = 0;
};
