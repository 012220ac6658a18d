#include "ApiRoutes.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t MaxNameLength = 32;

struct AssetRow {
    std::string_view Path;
    std::string_view Resource;
};
constexpr std::array<AssetRow, 4> Assets{{
    {"/", "index.html"},
    {"/app.js", "app.js"},
    {"/style.css", "style.css"},
    {"/icon.svg", "icon.svg"},
}};

struct DeviceRow {
    std::string_view Tail; // after /api/devices/NAME
    Endpoint Target;
    bool Post;
};
constexpr std::array<DeviceRow, 7> DeviceRows{{
    {"", Endpoint::Device, false},
    {"/levels", Endpoint::Levels, false},
    {"/graph.png", Endpoint::Graph, false},
    {"/set", Endpoint::Set, true},
    {"/volume", Endpoint::Volume, true},
    {"/recall", Endpoint::Recall, true},
    {"/store", Endpoint::Store, true},
}};

// HEAD is GET without the body of the answer.
Route Checked(Endpoint target, bool post, std::string_view method) {
    Route r;
    if (post ? method == "POST" : method == "GET" || method == "HEAD")
        r.Target = target;
    else
        r.Allow = post ? "POST" : "GET, HEAD";
    return r;
}

} // namespace

bool ValidDeviceName(std::string_view name) {
    return !name.empty() && name.size() <= MaxNameLength && name != "all" &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

bool Changes(Endpoint target) {
    switch (target) {
    case Endpoint::Login:
    case Endpoint::Set:
    case Endpoint::Volume:
    case Endpoint::Recall:
    case Endpoint::Store:
    case Endpoint::AllRecall:
    case Endpoint::AllVolume:
        return true;
    default:
        return false;
    }
}

Route MatchRoute(std::string_view method, std::string_view path) {
    for (const AssetRow& a : Assets) {
        if (path == a.Path) {
            Route r = Checked(Endpoint::Asset, false, method);
            r.Asset = a.Resource;
            return r;
        }
    }
    if (path == "/login")
        return Checked(Endpoint::Login, true, method);
    if (path == "/api/devices")
        return Checked(Endpoint::Devices, false, method);
    if (path == "/api/events")
        return Checked(Endpoint::Events, false, method);
    if (path == "/api/all/recall")
        return Checked(Endpoint::AllRecall, true, method);
    if (path == "/api/all/volume")
        return Checked(Endpoint::AllVolume, true, method);
    constexpr std::string_view prefix = "/api/devices/";
    if (!path.starts_with(prefix))
        return {};
    const std::string_view rest = path.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    const std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (!ValidDeviceName(name))
        return {};
    for (const DeviceRow& row : DeviceRows) {
        if (tail == row.Tail) {
            Route r = Checked(row.Target, row.Post, method);
            r.Device = std::string(name);
            return r;
        }
    }
    return {};
}
