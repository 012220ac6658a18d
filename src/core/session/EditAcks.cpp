#include "EditAcks.h"

#include <algorithm>
#include <utility>

EditAcks::Ticket EditAcks::Add(const PendingMarks& marked) {
    Entries.push_back({++LastTicket, marked, 0});
    Settle(); // nothing marked: nothing to wait for
    return LastTicket;
}

void EditAcks::FrameBuilt(long long seq, const PendingMarks& cleared) {
    if (cleared.none())
        return;
    for (Entry& e : Entries) {
        if ((e.Left & cleared).none())
            continue;
        e.Left &= ~cleared;
        e.LastFrame = std::max(e.LastFrame, seq);
    }
}

void EditAcks::Answered(long long seq) {
    AnsweredThrough = std::max(AnsweredThrough, seq);
    Settle();
}

// In order only: a later edit done before an earlier one waits for it.
void EditAcks::Settle() {
    while (!Entries.empty() && Entries.front().Left.none() && Entries.front().LastFrame <= AnsweredThrough) {
        Done.push_back(Entries.front().Id);
        Entries.pop_front();
    }
}

std::vector<EditAcks::Ticket> EditAcks::TakeAcknowledged() {
    return std::exchange(Done, {});
}

std::vector<EditAcks::Ticket> EditAcks::DropAll() {
    std::vector<Ticket> dropped;
    for (const Entry& e : Entries)
        dropped.push_back(e.Id);
    Entries.clear();
    return dropped;
}
