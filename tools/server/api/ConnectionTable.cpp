#include "ConnectionTable.h"

#include <algorithm>
#include <map>

int ConnectionTable::Unfinished(std::string_view address) const {
    return static_cast<int>(std::count_if(Entries.begin(), Entries.end(), [&](const Entry& e) {
        return e.Unfinished && e.Address == address;
    }));
}

const ConnectionTable::Entry* ConnectionTable::Oldest(std::string_view address, long long nowMs) const {
    const Entry* oldest = nullptr;
    for (const Entry& e : Entries)
        if (e.Unfinished && e.Address == address && nowMs - e.SinceMs >= EvictAfterMs &&
            (!oldest || e.SinceMs < oldest->SinceMs))
            oldest = &e;
    return oldest;
}

ConnectionTable::Decision ConnectionTable::Arrive(std::string_view address, bool loopback,
                                                  long long nowMs) const {
    const int room = loopback ? MaxConnections : MaxConnections - LoopbackReserve;
    const Entry* victim = nullptr;
    if (Unfinished(address) >= MaxUnfinishedPerAddress)
        victim = Oldest(address, nowMs);
    if (Open() - (victim ? 1 : 0) < room)
        return {true, victim ? std::optional<Id>(victim->Key) : std::nullopt};
    if (!victim) {
        // Full: the address that holds the most unfinished connections gives way.
        std::map<std::string_view, int> unfinished;
        for (const Entry& e : Entries)
            if (e.Unfinished)
                ++unfinished[e.Address];
        int most = 0;
        for (const auto& [a, count] : unfinished) {
            const Entry* oldest = count > most ? Oldest(a, nowMs) : nullptr;
            if (oldest) {
                victim = oldest;
                most = count;
            }
        }
    }
    // Closing one makes room for one.
    if (!victim || Open() - 1 >= room)
        return {};
    return {true, victim->Key};
}

void ConnectionTable::Add(Id id, std::string address, long long nowMs) {
    Entries.push_back({id, std::move(address), true, nowMs});
}

void ConnectionTable::SetUnfinished(Id id, bool unfinished, long long nowMs) {
    for (Entry& e : Entries) {
        if (e.Key == id && e.Unfinished != unfinished) {
            e.Unfinished = unfinished;
            e.SinceMs = nowMs;
        }
    }
}

void ConnectionTable::Remove(Id id) {
    Entries.erase(
        std::remove_if(Entries.begin(), Entries.end(), [id](const Entry& e) { return e.Key == id; }),
        Entries.end());
}
