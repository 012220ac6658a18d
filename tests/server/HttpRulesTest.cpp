// The HTTP rules that need no network: requests read from bytes in pieces of
// any size, their refusals, and who gets a connection when they run short.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConnectionTable.h"
#include "HttpRequest.h"

namespace {

// Reads `bytes` handed over `step` bytes at a time, taking each whole
// request; the requests and how the reading ended.
struct ReadOutcome {
    std::vector<HttpRequest> Requests;
    RequestReader::State End = RequestReader::State::Idle;
    HttpRefusal Refusal;
    std::size_t Used = 0;
};

ReadOutcome ReadInPieces(const std::string& bytes, std::size_t step) {
    ReadOutcome out;
    RequestReader reader;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t piece = std::min(step, bytes.size() - at);
        std::size_t used = 0;
        // What a piece holds beyond a request's end is handed over again.
        while (used < piece) {
            const std::size_t n = reader.Read(std::string_view(bytes).substr(at + used, piece - used));
            used += n;
            if (reader.Current() == RequestReader::State::Done)
                out.Requests.push_back(reader.Take());
            else if (reader.Current() == RequestReader::State::Failed || n == 0)
                break;
        }
        at += used;
        if (reader.Current() == RequestReader::State::Failed)
            break;
    }
    out.End = reader.Current();
    out.Refusal = reader.Refusal();
    out.Used = at;
    return out;
}

constexpr std::size_t Pieces[] = {1, 2, 7, 64, 100000};

TEST(HttpRequests, AreReadTheSameInPiecesOfAnySize) {
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Method;
        const char* Path;
        const char* Query;
        const char* Host;
        std::string Body;
        bool Close;
    } cases[] = {
        {"a GET", "GET /api/devices HTTP/1.1\r\nHost: venue:8760\r\n\r\n", "GET", "/api/devices", "",
         "venue:8760", "", false},
        {"bare line feeds, and empty lines before it", "\r\n\nGET /?a=1&b HTTP/1.1\nHost: v\n\n", "GET", "/",
         "a=1&b", "v", "", false},
        {"a body by its length",
         "POST /api/devices/hall/set HTTP/1.1\r\nHost: v\r\nContent-Length: 5\r\n\r\n{\"a\"}", "POST",
         "/api/devices/hall/set", "", "v", "{\"a\"}", false},
        {"a chunked body with an extension and a trailer",
         "POST /x HTTP/1.1\r\nHost: v\r\nTransfer-Encoding: Chunked\r\n\r\n5;n=1\r\nhello\r\nA\r\n, "
         "world!!!\r\n"
         "0\r\nX-Sum: 1\r\n\r\n",
         "POST", "/x", "", "v", "hello, world!!!", false},
        {"HTTP/1.0 closes unless kept", "GET / HTTP/1.0\r\n\r\n", "GET", "/", "", "", "", true},
        {"HTTP/1.0 kept", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "GET", "/", "", "", "", false},
        {"a close among other words", "GET / HTTP/1.1\r\nHost: v\r\nConnection: TE, close\r\n\r\n", "GET",
         "/", "", "v", "", true},
        {"the absolute form names the host",
         "GET http://Venue:8760/api/devices?x=%41 HTTP/1.1\r\nHost: v\r\n\r\n", "GET", "/api/devices",
         "x=%41", "Venue:8760", "", false},
        {"escapes are decoded, an escaped slash is not a slash",
         "GET /api/devices/h%61ll%2flevels%20x HTTP/1.1\r\nHost: v\r\n\r\n", "GET",
         "/api/devices/hall%2Flevels x", "", "v", "", false},
        {"any method is read; the routes judge it", "BREW /pot HTTP/1.1\r\nHost: v\r\n\r\n", "BREW", "/pot",
         "", "v", "", false},
    };
    for (const Case& c : cases) {
        // A second request follows: the first ends where it ends.
        const std::string next = "GET /next HTTP/1.1\r\nHost: v\r\n\r\n";
        for (std::size_t step : Pieces) {
            const ReadOutcome r = ReadInPieces(c.Bytes + next, step);
            ASSERT_EQ(r.Requests.size(), 2u) << c.What << ", pieces of " << step << ": " << r.Refusal.Message;
            const HttpRequest& q = r.Requests[0];
            EXPECT_EQ(q.Method, c.Method) << c.What;
            EXPECT_EQ(q.Path, c.Path) << c.What;
            EXPECT_EQ(q.Query, c.Query) << c.What;
            EXPECT_EQ(q.Host, c.Host) << c.What;
            EXPECT_EQ(q.Body, c.Body) << c.What;
            EXPECT_EQ(q.Close, c.Close) << c.What;
            EXPECT_EQ(r.Requests[1].Path, "/next") << c.What;
            EXPECT_EQ(r.End, RequestReader::State::Idle) << c.What;
        }
    }
    RequestReader reader;
    const std::string head = "POST /x HTTP/1.1\r\nHost: v\r\nX-Thing:  a b \t\r\nEXPECT: 100-Continue\r\n"
                             "Content-Length: 2\r\n\r\n";
    EXPECT_EQ(reader.Read(head), head.size());
    ASSERT_EQ(reader.Current(), RequestReader::State::Body);
    EXPECT_TRUE(reader.Pending().ExpectContinue);
    EXPECT_EQ(reader.Pending().Header("x-thing"), "a b");
    EXPECT_EQ(reader.Read("{}GET"), 2u);
    EXPECT_EQ(reader.Take().Body, "{}");
}

TEST(HttpRequests, WhatBreaksTheGrammarOrTheLimitsIsRefusedWithWhy) {
    const std::string get = "GET / HTTP/1.1\r\nHost: v\r\n";
    std::string lines;
    for (std::size_t i = 0; i <= HttpLimits::MaxHeaderLines; ++i)
        lines += "X-" + std::to_string(i) + ": 1\r\n";
    struct Case {
        const char* What;
        std::string Bytes;
        int Status;
        const char* Message;
    } cases[] = {
        {"no request line", "GARBAGE \x01\x02\r\n\r\n", 400, "the request line is not METHOD PATH HTTP/1.1"},
        {"not even a method", std::string("\x16\x03\x01", 3), 400,
         "the request line is not METHOD PATH HTTP/1.1"},
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n", 400, "the request line is not METHOD PATH HTTP/1.1"},
        {"a CR in the request line", "GET /\r HTTP/1.1\r\n\r\n", 400,
         "the request line is not METHOD PATH HTTP/1.1"},
        {"another version", "GET / HTTP/2.0\r\n\r\n", 505,
         "this service speaks HTTP/1.1 and HTTP/1.0, not HTTP/2.0"},
        {"a target that is no path", "GET api HTTP/1.1\r\nHost: v\r\n\r\n", 400,
         "the request's target is not a path"},
        {"a broken escape", "GET /%4 HTTP/1.1\r\nHost: v\r\n\r\n", 400,
         "the path holds a % that is not followed by two hex digits"},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", 400, "a request of HTTP/1.1 names its Host"},
        {"two Hosts", get + "Host: w\r\n\r\n", 400, "the request names more than one Host"},
        {"a folded line", get + "X-A: 1\r\n 2\r\n\r\n", 400, "a header line is folded onto the next"},
        {"a line without a colon", get + "X-A 1\r\n\r\n", 400, "a header line is not NAME: VALUE"},
        {"a space before the colon", get + "X-A : 1\r\n\r\n", 400, "a header line is not NAME: VALUE"},
        {"a control byte in a value", get + "X-A: 1\x01\r\n\r\n", 400,
         "a header value holds a control character"},
        {"a CR of its own", get + "X-A: 1\r2\r\n\r\n", 400, "a header line holds a CR of its own"},
        {"a length that is no number", get + "Content-Length: 1e3\r\n\r\n", 400,
         "Content-Length is not a number of bytes"},
        {"two lengths", get + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400,
         "the request gives two lengths of its body"},
        {"a length and chunks", get + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         "the request has both Content-Length and Transfer-Encoding"},
        {"another coding", get + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501,
         "of the transfer codings only chunked is taken"},
        {"a body too large", get + "Content-Length: 65537\r\n\r\n", 413,
         "the body is larger than 65536 bytes"},
        {"a chunk too large", get + "Transfer-Encoding: chunked\r\n\r\n10001\r\n", 413,
         "the body is larger than 65536 bytes"},
        {"chunks too large together",
         get + "Transfer-Encoding: chunked\r\n\r\n8000\r\n" + std::string(0x8000, 'a') + "\r\n8001\r\n", 413,
         "the body is larger than 65536 bytes"},
        {"a chunk size that is no number", get + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400,
         "a chunk-size line is not a hex number"},
        {"a chunk longer than it says", get + "Transfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", 400,
         "a chunk does not end where its size says"},
        {"an endless chunk-size line", get + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(300, 'x'),
         400, "a chunk-size line is longer than 256 bytes"},
        {"endless trailers", get + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + std::string(20000, 'x'), 431,
         "the request's trailer headers are larger than 16384 bytes"},
        {"too many header lines", get + lines + "\r\n", 431, "the request has more than 64 header lines"},
        {"headers too large", get + "X-Big: " + std::string(HttpLimits::MaxHeadBytes, 'a'), 431,
         "the request's headers are larger than 16384 bytes"},
        {"a request line too long", "GET /" + std::string(HttpLimits::MaxHeadBytes, 'a'), 414,
         "the request line is longer than 16384 bytes"},
    };
    for (const Case& c : cases) {
        for (std::size_t step : Pieces) {
            const ReadOutcome r = ReadInPieces(c.Bytes + "GET / HTTP/1.1\r\nHost: v\r\n\r\n", step);
            EXPECT_TRUE(r.Requests.empty()) << c.What;
            ASSERT_EQ(r.End, RequestReader::State::Failed) << c.What << ", pieces of " << step;
            EXPECT_EQ(r.Refusal.Status, c.Status) << c.What;
            EXPECT_EQ(r.Refusal.Message, c.Message) << c.What;
        }
    }
    // A refused reader reads nothing more.
    RequestReader reader;
    reader.Read("\x01");
    EXPECT_EQ(reader.Read("GET / HTTP/1.1\r\n\r\n"), 0u);
}

TEST(HttpRequests, PathsAndQueries) {
    std::string path;
    EXPECT_TRUE(DecodePath("/a%2Fb%2f%25%41", path));
    EXPECT_EQ(path, "/a%2Fb%2F%A");
    for (const char* bad : {"/%", "/%4", "/%G1", "/a%%20"})
        EXPECT_FALSE(DecodePath(bad, path)) << bad;
    EXPECT_EQ(QueryValue("channel=Out1&size=800x400", "size"), "800x400");
    EXPECT_EQ(QueryValue("size&channel=Out%31", "channel"), "Out1");
    EXPECT_EQ(QueryValue("size&channel=Out%31", "size"), "");
    EXPECT_EQ(QueryValue("token=a+b%2Bc%zz", "token"), "a+b+c%zz") << "a '+' is a '+'";
    EXPECT_EQ(QueryValue("a=1&a=2", "a"), "1");
    EXPECT_EQ(QueryValue("ab=1", "a"), std::nullopt);
    EXPECT_TRUE(HasToken("keep-alive, Upgrade", "upgrade"));
    EXPECT_FALSE(HasToken("upgrades", "upgrade"));
}

// Who gets in when connections run short: each case fills the table, then
// one more connection arrives.
TEST(ConnectionTableTest, SlowClientsGiveWayToNewOnes) {
    constexpr int PerAddress = ConnectionTable::MaxUnfinishedPerAddress;
    constexpr int Max = ConnectionTable::MaxConnections;
    constexpr long long Old = ConnectionTable::EvictAfterMs;
    struct Group {
        const char* Address;
        int Count;
        bool Unfinished;
        long long AgeMs;
    };
    struct Case {
        const char* What;
        std::vector<Group> Before;
        const char* Address;
        bool Loopback;
        bool Admit;
        const char* Closes; // whose connection is closed first, or null
    } cases[] = {
        {"room for it", {{"a", PerAddress - 1, true, Old}}, "a", false, true, nullptr},
        {"its address at the cap: its oldest unfinished gives way",
         {{"a", PerAddress, true, Old}},
         "a",
         false,
         true,
         "a"},
        {"all of them just came: a burst is let in", {{"a", PerAddress, true, 0}}, "a", false, true, nullptr},
        {"another address is not held up", {{"a", PerAddress, true, 0}}, "b", false, true, nullptr},
        {"connections being answered do not count",
         {{"a", PerAddress, false, Old}, {"a", 1, true, 0}},
         "a",
         false,
         true,
         nullptr},
        {"a full service: the address with the most gives way",
         {{"a", 200, true, Old}, {"b", 100, true, Old}, {"c", Max - 300, false, Old}},
         "d",
         true,
         true,
         "a"},
        {"a full service of connections being answered", {{"a", Max, false, Old}}, "a", true, false, nullptr},
        {"the last slots are for the loopback: not for others",
         {{"a", Max - ConnectionTable::LoopbackReserve, false, Old}},
         "b",
         false,
         false,
         nullptr},
        {"the last slots are for the loopback",
         {{"a", Max - ConnectionTable::LoopbackReserve, false, Old}},
         "127.0.0.1",
         true,
         true,
         nullptr},
        {"a full service but nobody old enough",
         {{"a", 100, true, 0}, {"b", Max - 100, false, Old}},
         "c",
         true,
         false,
         nullptr},
    };
    for (const Case& c : cases) {
        ConnectionTable table;
        std::vector<std::string> owner;
        const long long now = 10 * Old;
        for (const Group& g : c.Before)
            for (int i = 0; i < g.Count; ++i) {
                // Each group's later members came earlier: the last one is its oldest.
                table.Add(owner.size(), g.Address, now - g.AgeMs - i);
                table.SetUnfinished(owner.size(), g.Unfinished, now - g.AgeMs - i);
                owner.emplace_back(g.Address);
            }
        const ConnectionTable::Decision d = table.Arrive(c.Address, c.Loopback, now);
        EXPECT_EQ(d.Admit, c.Admit) << c.What;
        ASSERT_EQ(d.Close.has_value(), c.Closes != nullptr) << c.What;
        if (c.Closes) {
            EXPECT_EQ(owner[*d.Close], c.Closes) << c.What;
            // The oldest: the last member of its group.
            std::size_t end = 0;
            for (const Group& g : c.Before) {
                end += static_cast<std::size_t>(g.Count);
                if (g.Unfinished && std::string(g.Address) == c.Closes)
                    break;
            }
            EXPECT_EQ(*d.Close, end - 1) << c.What;
        }
    }
    ConnectionTable table;
    table.Add(1, "a", 0);
    table.Add(2, "a", 0);
    table.SetUnfinished(2, false, 5);
    EXPECT_EQ(table.Unfinished("a"), 1);
    table.Remove(1);
    EXPECT_EQ(table.Open(), 1);
    EXPECT_EQ(table.Unfinished("a"), 0);
}

} // namespace
