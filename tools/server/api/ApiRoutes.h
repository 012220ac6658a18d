#pragma once

#include <string>
#include <string_view>

// Which endpoint a request's method and path name. The paths are fixed: no
// path of a request ever names a file. What GET takes, HEAD takes too.
enum class Endpoint {
    NotFound,
    Asset,     // GET /, /app.js, /style.css, /icon.svg: the page, from the program's resources
    Login,     // POST /login: the page's login form
    Devices,   // GET /api/devices
    Device,    // GET /api/devices/NAME
    Levels,    // GET /api/devices/NAME/levels
    Graph,     // GET /api/devices/NAME/graph.png
    Set,       // POST /api/devices/NAME/set
    Volume,    // POST /api/devices/NAME/volume
    Recall,    // POST /api/devices/NAME/recall
    Store,     // POST /api/devices/NAME/store
    AllRecall, // POST /api/all/recall
    AllVolume, // POST /api/all/volume
    Events,    // GET /api/events
};

struct Route {
    Endpoint Target = Endpoint::NotFound;
    std::string Device;     // the NAME in the path
    std::string_view Asset; // Asset: the resource, e.g. "index.html"
    // The path names an endpoint that takes another method: the answer is
    // 405 with these in its Allow header.
    const char* Allow = nullptr;
};

Route MatchRoute(std::string_view method, std::string_view path);
// Whether the endpoint changes anything (the cross-origin refusal applies).
bool Changes(Endpoint target);

// A device's name on the command line and in the paths: letters, digits,
// '-' and '_', at most 32; "all" is the path of every device.
bool ValidDeviceName(std::string_view name);
