#include "ApiSecurity.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool SameSecret(std::string_view a, std::string_view b) {
    // Every byte of the longer one is looked at, whatever the contents.
    const std::size_t n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

bool HostAllowed(std::string_view host, const std::vector<std::string>& allowed) {
    host = Trimmed(host);
    if (host.empty())
        return false;
    std::string withPort(host);
    // The port follows the last colon unless that colon is inside an IPv6 address's brackets.
    const std::size_t colon = host.rfind(':');
    const std::size_t bracket = host.rfind(']');
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
        withPort += ":80";
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const std::string& a) { return SameText(a, withPort); });
}

bool CrossOrigin(std::string_view origin, std::string_view fetchSite, std::string_view host) {
    fetchSite = Trimmed(fetchSite);
    if (!fetchSite.empty() && !SameText(fetchSite, "same-origin") && !SameText(fetchSite, "none"))
        return true;
    origin = Trimmed(origin);
    if (origin.empty())
        return false;
    constexpr std::string_view scheme = "http://";
    if (origin.size() <= scheme.size() || !SameText(origin.substr(0, scheme.size()), scheme))
        return true; // "null", another scheme
    std::string_view originHost = origin.substr(scheme.size());
    host = Trimmed(host);
    // A default port is left out of an origin.
    if (host.ends_with(":80"))
        host.remove_suffix(3);
    return !SameText(originHost, host);
}

std::string_view BearerToken(std::string_view authorization) {
    authorization = Trimmed(authorization);
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size() || !SameText(authorization.substr(0, scheme.size()), scheme))
        return {};
    return Trimmed(authorization.substr(scheme.size()));
}

std::string_view CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t semi = header.find(';');
        const std::string_view pair = Trimmed(header.substr(0, semi));
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name)
            return Trimmed(pair.substr(eq + 1));
        if (semi == std::string_view::npos)
            break;
        header.remove_prefix(semi + 1);
    }
    return {};
}
