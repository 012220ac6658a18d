#pragma once

#include <string>
#include <string_view>
#include <vector>

// The checks a request passes before it reaches an endpoint, as plain
// functions of header texts.

// Whether two secrets are the same, in a time that depends on their lengths
// only, not on where they first differ.
bool SameSecret(std::string_view a, std::string_view b);

// The Host header names the service as it listens: one of `allowed`
// ("name:port" in lower case), compared without regard to case; a Host
// without a port stands for port 80. Anything else (another name that
// resolves here: DNS rebinding) is refused.
bool HostAllowed(std::string_view host, const std::vector<std::string>& allowed);

// A request that changes something comes from a page of the service itself,
// or from no page at all (curl, scripts): refused when its Origin is not
// http://HOST for the request's own Host, or its Sec-Fetch-Site says another
// site or origin. Empty texts stand for absent headers.
bool CrossOrigin(std::string_view origin, std::string_view fetchSite, std::string_view host);

// The token of an "Authorization: Bearer TOKEN" header, or empty.
std::string_view BearerToken(std::string_view authorization);
// The value of cookie `name` in a Cookie header, or empty.
std::string_view CookieValue(std::string_view cookieHeader, std::string_view name);
