// Arbitrary bytes from a client, as the service's connections read them: the
// first byte gives the size of the pieces they arrive in. Read in pieces or
// all at once, they give the same requests and the same refusal; a refusal
// has a status and a reason; every request keeps within the limits; and each
// request passes the checks and reaches the body readers of its route as
// the service would hand it on.

#include <cstdint>
#include <string>
#include <vector>

#include "ApiBodies.h"
#include "ApiRoutes.h"
#include "ApiSecurity.h"
#include "FuzzCheck.h"
#include "HttpRequest.h"

namespace {

struct Outcome {
    std::vector<HttpRequest> Requests;
    RequestReader::State End = RequestReader::State::Idle;
    HttpRefusal Refusal;
};

Outcome ReadAll(std::string_view bytes, std::size_t piece) {
    Outcome out;
    RequestReader reader;
    while (!bytes.empty()) {
        std::string_view now = bytes.substr(0, piece);
        bytes.remove_prefix(now.size());
        while (!now.empty()) {
            const std::size_t n = reader.Read(now);
            if (n > now.size())
                FuzzFail("the reader took more than it was given");
            now.remove_prefix(n);
            const RequestReader::State s = reader.Current();
            if (s == RequestReader::State::Done) {
                out.Requests.push_back(reader.Take());
            } else if (s == RequestReader::State::Failed) {
                if (reader.Read("GET / HTTP/1.1\r\n\r\n") != 0)
                    FuzzFail("a refused reader read on");
                out.End = s;
                out.Refusal = reader.Refusal();
                return out;
            } else if (n == 0) {
                FuzzFail("the reader took nothing while it waited for more");
            }
        }
    }
    out.End = reader.Current();
    return out;
}

bool Same(const HttpRequest& a, const HttpRequest& b) {
    if (a.Headers.size() != b.Headers.size())
        return false;
    for (std::size_t i = 0; i < a.Headers.size(); ++i)
        if (a.Headers[i].Name != b.Headers[i].Name || a.Headers[i].Value != b.Headers[i].Value)
            return false;
    return a.Method == b.Method && a.Target == b.Target && a.Path == b.Path && a.Query == b.Query &&
           a.Minor == b.Minor && a.Body == b.Body && a.Host == b.Host && a.Close == b.Close &&
           a.ExpectContinue == b.ExpectContinue;
}

void Check(const HttpRequest& r) {
    if (r.Body.size() > HttpLimits::MaxBodyBytes || r.Headers.size() > HttpLimits::MaxHeaderLines)
        FuzzFail("a request beyond the limits");
    if (r.Method.empty() || r.Path.empty() || (r.Path.front() != '/' && r.Path != "*") || r.Minor < 0 ||
        r.Minor > 1)
        FuzzFail("a request without a method, a path or a version", r.Target);
    for (const HttpHeader& h : r.Headers)
        for (char c : h.Name)
            if (c >= 'A' && c <= 'Z')
                FuzzFail("a header name not in lower case", h.Name);

    // As the service hands it on.
    static const std::vector<std::string> allowed{"127.0.0.1:8760", "localhost:8760"};
    (void)HostAllowed(r.Host, allowed);
    (void)CrossOrigin(r.Header("origin"), r.Header("sec-fetch-site"), r.Host);
    (void)BearerToken(r.Header("authorization"));
    (void)CookieValue(r.Header("cookie"), "qb760_login");
    (void)QueryValue(r.Query, "size");
    (void)QueryValue(r.Body, "token");
    (void)HasToken(r.Header("upgrade"), "websocket");
    const Route route = MatchRoute(r.Method, r.Path);
    if (route.Target != Endpoint::NotFound && route.Allow)
        FuzzFail("a route both found and refused");
    std::string error;
    std::vector<SetRequest> sets;
    VolumeRequest volume;
    ProgramRequest program;
    bool ok = true;
    switch (route.Target) {
    case Endpoint::Set:
        ok = ParseSetBody(r.Body, sets, error);
        break;
    case Endpoint::Volume:
    case Endpoint::AllVolume:
        ok = ParseVolumeBody(r.Body, volume, error);
        break;
    case Endpoint::Recall:
    case Endpoint::AllRecall:
        ok = ParseRecallBody(r.Body, program, error);
        break;
    case Endpoint::Store:
        ok = ParseStoreBody(r.Body, program, error);
        break;
    default:
        break;
    }
    if (!ok && error.empty())
        FuzzFail("a body refused without a reason");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 32;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const Outcome whole = ReadAll(bytes, bytes.size() + 1);
    const Outcome pieces = ReadAll(bytes, piece);
    if (whole.End != pieces.End || whole.Requests.size() != pieces.Requests.size() ||
        whole.Refusal.Status != pieces.Refusal.Status || whole.Refusal.Message != pieces.Refusal.Message)
        FuzzFail("the pieces are read otherwise than the whole");
    for (std::size_t i = 0; i < whole.Requests.size(); ++i)
        if (!Same(whole.Requests[i], pieces.Requests[i]))
            FuzzFail("a request read otherwise in pieces", whole.Requests[i].Target);
    if (whole.End == RequestReader::State::Failed) {
        const int s = whole.Refusal.Status;
        if ((s != 400 && s != 413 && s != 414 && s != 431 && s != 501 && s != 505) ||
            whole.Refusal.Message.empty())
            FuzzFail("a refusal without a known status or a reason", whole.Refusal.Message);
    }
    for (const HttpRequest& r : whole.Requests)
        Check(r);
    return 0;
}
