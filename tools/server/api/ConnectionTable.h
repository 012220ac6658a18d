#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Who gets a connection to the service when connections run short. A
// connection is unfinished while it has no request being answered: just
// opened, idle between requests, or with a request still arriving. Slow and
// silent clients are unfinished, so they are the ones that give way:
// - the service keeps at most MaxConnections, the last LoopbackReserve of
//   them for clients on the loopback, so that the machine's own user always
//   gets in;
// - when it is full, a new connection closes the oldest unfinished
//   connection of the address (an IPv6 client's /64) that holds the most,
//   or is refused when there is none;
// - an address that holds MaxUnfinishedPerAddress unfinished connections
//   has its oldest closed for each new one it opens.
// Only a connection unfinished for EvictAfterMs or longer is closed, so that
// a burst of new clients (a page's, a script's) does not close its own
// members: within that time an address may hold more.
// Times are milliseconds of any clock the caller keeps.
class ConnectionTable {
public:
    static constexpr int MaxConnections = 512;
    static constexpr int LoopbackReserve = 8;
    static constexpr int MaxUnfinishedPerAddress = 256;
    static constexpr long long EvictAfterMs = 1000;

    using Id = std::uint64_t;
    struct Decision {
        bool Admit = false;
        std::optional<Id> Close; // to be closed first, to make room
    };

    Decision Arrive(std::string_view address, bool loopback, long long nowMs) const;
    // A connection admitted: unfinished from now.
    void Add(Id id, std::string address, long long nowMs);
    void SetUnfinished(Id id, bool unfinished, long long nowMs);
    void Remove(Id id);

    int Open() const { return static_cast<int>(Entries.size()); }
    int Unfinished(std::string_view address) const;

private:
    struct Entry {
        Id Key = 0;
        std::string Address;
        bool Unfinished = true;
        long long SinceMs = 0;
    };
    // The oldest unfinished connection of `address` that may be closed.
    const Entry* Oldest(std::string_view address, long long nowMs) const;

    std::vector<Entry> Entries;
};
