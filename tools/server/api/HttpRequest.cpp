#include "HttpRequest.h"

#include <algorithm>

namespace {

// The characters of a method or a header name (RFC 9110's tchar).
bool TokenChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool Token(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return TokenChar(c); });
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A line without its CR; false when a CR stands anywhere else in it.
bool LineOf(std::string_view raw, std::string_view& line) {
    if (!raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    if (raw.find('\r') != std::string_view::npos)
        return false;
    line = raw;
    return true;
}

// %-escapes decoded; an escape that is no escape stays as it was sent.
std::string LenientDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int hi = s[i] == '%' && i + 2 < s.size() ? HexValue(s[i + 1]) : -1;
        const int lo = hi >= 0 ? HexValue(s[i + 2]) : -1;
        if (lo >= 0) {
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string TooLarge() {
    return "the body is larger than " + std::to_string(HttpLimits::MaxBodyBytes) + " bytes";
}

constexpr std::string_view BadRequestLine = "the request line is not METHOD PATH HTTP/1.1";

} // namespace

std::string_view HttpRequest::Header(std::string_view name) const {
    for (const HttpHeader& h : Headers)
        if (h.Name == name)
            return h.Value;
    return {};
}

bool HasToken(std::string_view value, std::string_view token) {
    while (true) {
        const std::size_t comma = value.find(',');
        if (SameText(Trimmed(value.substr(0, comma)), token))
            return true;
        if (comma == std::string_view::npos)
            return false;
        value.remove_prefix(comma + 1);
    }
}

bool DecodePath(std::string_view raw, std::string& out) {
    std::string path;
    path.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path.push_back(raw[i]);
            continue;
        }
        const int hi = i + 1 < raw.size() ? HexValue(raw[i + 1]) : -1;
        const int lo = i + 2 < raw.size() ? HexValue(raw[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '/')
            path += "%2F";
        else
            path.push_back(c);
        i += 2;
    }
    out = std::move(path);
    return true;
}

std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const std::size_t eq = item.find('=');
        if (LenientDecode(item.substr(0, eq)) == name)
            return eq == std::string_view::npos ? std::string() : LenientDecode(item.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

bool RequestReader::Fail(int status, std::string message) {
    Now = State::Failed;
    Refused = {status, std::move(message)};
    return false;
}

std::size_t RequestReader::Refuse(int status, std::string message, std::size_t used) {
    Fail(status, std::move(message));
    return used;
}

void RequestReader::Finish() {
    Now = State::Done;
}

HttpRequest RequestReader::Take() {
    HttpRequest done = std::move(Request);
    Request = HttpRequest();
    // A head as large as the limit is not kept for every connection.
    if (HeadBytes.capacity() > 4096)
        HeadBytes = std::string();
    HeadBytes.clear();
    Scanned = 0;
    MethodRead = false;
    Remaining = 0;
    Chunked = false;
    ChunkStep = Chunk::Size;
    Line.clear();
    TrailerBytes = 0;
    Now = State::Idle;
    return done;
}

std::size_t RequestReader::Read(std::string_view bytes) {
    switch (Now) {
    case State::Idle:
    case State::Head:
        return ReadHead(bytes);
    case State::Body:
        return Chunked ? ReadChunked(bytes) : ReadBody(bytes);
    default:
        return 0;
    }
}

std::size_t RequestReader::ReadHead(std::string_view bytes) {
    std::size_t i = 0;
    if (Now == State::Idle) {
        // Empty lines before a request are allowed, and not part of it.
        while (i < bytes.size() && (bytes[i] == '\r' || bytes[i] == '\n'))
            ++i;
        if (i == bytes.size())
            return i;
        Now = State::Head;
    }
    while (i < bytes.size()) {
        const char c = bytes[i++];
        const bool lineSeen = Scanned > 0;
        if (!MethodRead) {
            MethodRead = c == ' ';
            // Not even a method: no need to wait for more of it (TLS, binary noise).
            if (!MethodRead && !TokenChar(static_cast<unsigned char>(c)))
                return Refuse(400, std::string(BadRequestLine), i);
        }
        if (HeadBytes.size() >= HttpLimits::MaxHeadBytes) {
            const std::string limit = std::to_string(HttpLimits::MaxHeadBytes);
            return lineSeen ? Refuse(431, "the request's headers are larger than " + limit + " bytes", i)
                            : Refuse(414, "the request line is longer than " + limit + " bytes", i);
        }
        HeadBytes.push_back(c);
        if (c != '\n')
            continue;
        if (!lineSeen) {
            // The request line is judged as soon as it is there.
            Scanned = HeadBytes.size();
            std::string_view line;
            if (!LineOf(std::string_view(HeadBytes).substr(0, Scanned - 1), line) || !ParseRequestLine(line))
                return Now == State::Failed ? i : Refuse(400, std::string(BadRequestLine), i);
            continue;
        }
        const std::size_t n = HeadBytes.size();
        const bool end = (n >= 2 && HeadBytes[n - 2] == '\n') ||
                         (n >= 3 && HeadBytes[n - 2] == '\r' && HeadBytes[n - 3] == '\n');
        if (end) {
            if (ParseHeaders(std::string_view(HeadBytes).substr(Scanned)))
                TakeFraming();
            return i;
        }
    }
    return i;
}

bool RequestReader::ParseRequestLine(std::string_view line) {
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos)
        return false;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!Token(method) || target.empty() ||
        !std::all_of(target.begin(), target.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; }))
        return false;
    const bool digits = version.size() == 8 && version.starts_with("HTTP/") && version[5] >= '0' &&
                        version[5] <= '9' && version[6] == '.' && version[7] >= '0' && version[7] <= '9';
    if (!digits)
        return false;
    if (version[5] != '1' || version[7] > '1')
        return Fail(505,
                    "this service speaks HTTP/1.1 and HTTP/1.0, not " + std::string(version.substr(0, 8)));
    Request.Method = std::string(method);
    Request.Target = std::string(target);
    Request.Minor = version[7] - '0';

    std::string_view path = target;
    if (target == "*") {
        Request.Path = "*";
        return true;
    }
    if (target.front() != '/') {
        // The absolute form, http://HOST/PATH: the name it gives is the Host.
        const std::size_t scheme = target.find("://");
        const std::string_view name = scheme == std::string_view::npos ? target : target.substr(0, scheme);
        if (scheme == std::string_view::npos || (!SameText(name, "http") && !SameText(name, "https")))
            return Fail(400, "the request's target is not a path");
        const std::string_view rest = target.substr(scheme + 3);
        const std::size_t end = rest.find_first_of("/?");
        Request.Host = std::string(rest.substr(0, end));
        if (Request.Host.empty())
            return Fail(400, "the request's target names no host");
        path = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
    }
    const std::size_t query = path.find('?');
    if (query != std::string_view::npos)
        Request.Query = std::string(path.substr(query + 1));
    std::string_view rawPath = path.substr(0, query);
    if (rawPath.empty())
        rawPath = "/";
    if (!DecodePath(rawPath, Request.Path))
        return Fail(400, "the path holds a % that is not followed by two hex digits");
    return true;
}

bool RequestReader::ParseHeaders(std::string_view lines) {
    while (!lines.empty()) {
        const std::size_t nl = lines.find('\n');
        std::string_view line;
        if (!LineOf(lines.substr(0, nl), line))
            return Fail(400, "a header line holds a CR of its own");
        lines.remove_prefix(nl + 1);
        if (line.empty())
            break;
        if (line.front() == ' ' || line.front() == '\t')
            return Fail(400, "a header line is folded onto the next");
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !Token(line.substr(0, colon)))
            return Fail(400, "a header line is not NAME: VALUE");
        if (Request.Headers.size() >= HttpLimits::MaxHeaderLines)
            return Fail(431, "the request has more than " + std::to_string(HttpLimits::MaxHeaderLines) +
                                 " header lines");
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (!std::all_of(value.begin(), value.end(),
                         [](unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }))
            return Fail(400, "a header value holds a control character");
        HttpHeader h;
        h.Name.resize(colon);
        std::transform(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), h.Name.begin(),
                       Lower);
        h.Value = std::string(value);
        Request.Headers.push_back(std::move(h));
    }
    return true;
}

bool RequestReader::TakeFraming() {
    int hosts = 0, lengths = 0, codings = 0;
    std::string_view length, coding;
    // A name in the target wins over the Host header, which still must be one.
    const bool named = !Request.Host.empty();
    for (const HttpHeader& h : Request.Headers) {
        if (h.Name == "host") {
            if (++hosts == 1 && !named)
                Request.Host = h.Value;
        } else if (h.Name == "content-length") {
            if (lengths++ > 0 && h.Value != length)
                return Fail(400, "the request gives two lengths of its body");
            length = h.Value;
        } else if (h.Name == "transfer-encoding") {
            ++codings;
            coding = h.Value;
        }
    }
    if (hosts > 1)
        return Fail(400, "the request names more than one Host");
    if (hosts == 0 && Request.Minor == 1 && !named)
        return Fail(400, "a request of HTTP/1.1 names its Host");
    if (codings > 0) {
        if (lengths > 0)
            return Fail(400, "the request has both Content-Length and Transfer-Encoding");
        if (codings > 1 || !SameText(Trimmed(coding), "chunked"))
            return Fail(501, "of the transfer codings only chunked is taken");
        if (Request.Minor == 0)
            return Fail(400, "Transfer-Encoding is not of HTTP/1.0");
        Chunked = true;
    }
    std::size_t size = 0;
    if (lengths > 0) {
        if (length.empty() || length.size() > 18 ||
            !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Fail(400, "Content-Length is not a number of bytes");
        for (char c : length)
            size = size * 10 + static_cast<std::size_t>(c - '0');
    }
    if (size > HttpLimits::MaxBodyBytes)
        return Fail(413, TooLarge());
    const std::string_view connection = Request.Header("connection");
    Request.Close =
        HasToken(connection, "close") || (Request.Minor == 0 && !HasToken(connection, "keep-alive"));
    Request.ExpectContinue =
        Request.Minor == 1 && SameText(Trimmed(Request.Header("expect")), "100-continue");
    if (Chunked) {
        Now = State::Body;
        ChunkStep = Chunk::Size;
    } else if (size > 0) {
        Now = State::Body;
        Remaining = size;
    } else {
        Finish();
    }
    return true;
}

std::size_t RequestReader::ReadBody(std::string_view bytes) {
    const std::size_t n = std::min(Remaining, bytes.size());
    Request.Body.append(bytes.data(), n);
    Remaining -= n;
    if (Remaining == 0)
        Finish();
    return n;
}

std::size_t RequestReader::ReadChunked(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && Now == State::Body) {
        if (ChunkStep == Chunk::Data) {
            const std::size_t n = std::min(Remaining, bytes.size() - i);
            Request.Body.append(bytes.data() + i, n);
            i += n;
            Remaining -= n;
            if (Remaining == 0)
                ChunkStep = Chunk::DataEnd;
            continue;
        }
        // A line: a chunk's size, the line end after its data, or a trailer.
        const char c = bytes[i++];
        if (ChunkStep == Chunk::Trailer && ++TrailerBytes > HttpLimits::MaxHeadBytes)
            return Refuse(431,
                          "the request's trailer headers are larger than " +
                              std::to_string(HttpLimits::MaxHeadBytes) + " bytes",
                          i);
        if (c != '\n') {
            if (Line.size() >= HttpLimits::MaxChunkLineBytes)
                return Refuse(400,
                              "a chunk-size line is longer than " +
                                  std::to_string(HttpLimits::MaxChunkLineBytes) + " bytes",
                              i);
            if (ChunkStep != Chunk::Trailer || Line.size() < 2)
                Line.push_back(c); // of a trailer, only whether it is empty matters
            continue;
        }
        std::string_view line = Line;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (ChunkStep == Chunk::Size) {
            std::size_t size = 0, digits = 0;
            for (; digits < line.size() && HexValue(line[digits]) >= 0; ++digits) {
                size = size * 16 + static_cast<std::size_t>(HexValue(line[digits]));
                if (size > HttpLimits::MaxBodyBytes)
                    return Refuse(413, TooLarge(), i);
            }
            const std::string_view rest = Trimmed(line.substr(digits));
            if (digits == 0 || (!rest.empty() && rest.front() != ';'))
                return Refuse(400, "a chunk-size line is not a hex number", i);
            if (Request.Body.size() + size > HttpLimits::MaxBodyBytes)
                return Refuse(413, TooLarge(), i);
            Remaining = size;
            ChunkStep = size == 0 ? Chunk::Trailer : Chunk::Data;
        } else if (ChunkStep == Chunk::DataEnd) {
            if (!line.empty())
                return Refuse(400, "a chunk does not end where its size says", i);
            ChunkStep = Chunk::Size;
        } else if (line.empty()) {
            Finish(); // trailer lines are ignored; an empty one ends the request
        }
        Line.clear();
    }
    return i;
}
