#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// HTTP/1.1 requests read from a connection's bytes, without Qt: the
// service's own reader, so that its limits are ours and the fuzz targets
// reach it. What a client may send, and for how long, is bounded here and in
// HttpConnection; docs/api.md lists the figures.
struct HttpLimits {
    // A body larger than this is refused (413) before it is read.
    static constexpr std::size_t MaxBodyBytes = 64 * 1024;
    // The request line and the header lines together (431 beyond).
    static constexpr std::size_t MaxHeadBytes = 16 * 1024;
    static constexpr std::size_t MaxHeaderLines = 64;
    // A chunk-size line of a chunked body.
    static constexpr std::size_t MaxChunkLineBytes = 256;
};

struct HttpHeader {
    std::string Name; // in lower case
    std::string Value;
};

struct HttpRequest {
    std::string Method; // as sent, e.g. "GET"
    std::string Target; // as sent
    // The path with its %-escapes decoded, segment by segment: an escaped
    // '/' stays "%2F", so that it never separates segments.
    std::string Path;
    std::string Query; // after the '?', as sent
    int Minor = 1;     // HTTP/1.Minor
    std::vector<HttpHeader> Headers;
    std::string Body;
    // The name the request was sent to: the Host header, or the authority
    // of a target in the absolute form (http://HOST/PATH).
    std::string Host;
    bool Close = false;          // the connection ends after the answer
    bool ExpectContinue = false; // the client waits for "100 Continue" before its body

    // The first header of that name (lower case), or empty.
    std::string_view Header(std::string_view name) const;
    bool IsHead() const { return Method == "HEAD"; }
};

// Why a request was refused: an HTTP status and a sentence.
struct HttpRefusal {
    int Status = 0;
    std::string Message;
};

// Reads one request after another from the bytes of a connection, handed to
// it as they arrive, in pieces of any size. Memory is bounded by the limits
// above, whatever is sent; a request that breaks them or the grammar ends
// the reading with a refusal.
class RequestReader {
public:
    enum class State {
        Idle,   // between requests: nothing of the next one yet
        Head,   // the request line and headers are arriving
        Body,   // the head is read; its body is arriving
        Done,   // a whole request waits to be taken
        Failed, // refused: nothing more is read
    };

    // Reads what belongs to the request in progress and returns how many
    // bytes it took: all of them, or fewer once a request is whole (the
    // rest is the next request's) or refused.
    std::size_t Read(std::string_view bytes);
    State Current() const { return Now; }
    // The request once it is whole; reading goes on with the next one.
    HttpRequest Take();
    // The head of the request whose body is arriving.
    const HttpRequest& Pending() const { return Request; }
    const HttpRefusal& Refusal() const { return Refused; }

private:
    enum class Chunk { Size, Data, DataEnd, Trailer };

    std::size_t ReadHead(std::string_view bytes);
    std::size_t ReadBody(std::string_view bytes);
    std::size_t ReadChunked(std::string_view bytes);
    bool ParseHead();
    bool ParseRequestLine(std::string_view line);
    bool ParseHeaders(std::string_view lines);
    bool TakeFraming();
    bool Fail(int status, std::string message);
    std::size_t Refuse(int status, std::string message, std::size_t used);
    void Finish();

    State Now = State::Idle;
    HttpRequest Request;
    HttpRefusal Refused;
    std::string HeadBytes;
    std::size_t Scanned = 0; // the request line's length, once it is read
    bool MethodRead = false;
    // Length-framed bodies: the bytes still to come.
    std::size_t Remaining = 0;
    bool Chunked = false;
    Chunk ChunkStep = Chunk::Size;
    std::string Line; // a chunk-size or trailer line in progress
    std::size_t TrailerBytes = 0;
};

// Decodes the %-escapes of a path (without its query), leaving an escaped
// '/' as "%2F"; false for an escape that is not '%' and two hex digits.
bool DecodePath(std::string_view raw, std::string& out);

// The value of `name` in a query or a form body (a=1&b=2), %-escapes
// decoded; '+' stays a '+'. nullopt when it is not there.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

// Whether a comma-separated header value holds `token` (compared without case).
bool HasToken(std::string_view value, std::string_view token);
