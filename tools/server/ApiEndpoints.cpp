// The endpoints that act on devices: a body read into a request, the request
// handed to one device or to every one, the picture of a channel.

#include <algorithm>
#include <charconv>

#include "ApiJson.h"
#include "ApiServer.h"
#include "ChannelParams.h"
#include "GraphPlot.h"
#include "HttpAnswer.h"
#include "SetWords.h"

namespace {

constexpr int MinWidth = 200, MinHeight = 100, MaxWidth = 2560, MaxHeight = 1600;

bool Whole(std::string_view text, int& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

bool ParseSize(const std::string& text, QSize& size) {
    const std::size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !Whole(std::string_view(text).substr(0, x), w) ||
        !Whole(std::string_view(text).substr(x + 1), h))
        return false;
    if (w < MinWidth || h < MinHeight || w > MaxWidth || h > MaxHeight)
        return false;
    size = QSize(w, h);
    return true;
}

} // namespace

void ApiServer::OnDevice(const Route& route, RemoteDevice& device, const std::string& body,
                         const Reply& done) {
    std::string error;
    switch (route.Target) {
    case Endpoint::Set: {
        std::vector<SetRequest> sets;
        if (!ParseSetBody(body, sets, error))
            return done(400, ErrorJson(error));
        return device.Set(std::move(sets), done);
    }
    case Endpoint::Volume: {
        VolumeRequest volume;
        if (!ParseVolumeBody(body, volume, error))
            return done(400, ErrorJson(error));
        return device.Volume(volume, done);
    }
    case Endpoint::Recall: {
        ProgramRequest recall;
        if (!ParseRecallBody(body, recall, error))
            return done(400, ErrorJson(error));
        return device.Recall(std::move(recall), done);
    }
    case Endpoint::Store: {
        ProgramRequest store;
        if (!ParseStoreBody(body, store, error))
            return done(400, ErrorJson(error));
        return device.Store(std::move(store), done);
    }
    default:
        return done(404, ErrorJson("no such path"));
    }
}

// The same request on every device; one answer with each device's outcome
// once all have answered. Devices that are offline answer at once.
void ApiServer::OnAll(const Route& route, const std::string& body, const std::shared_ptr<HttpAnswer>& out) {
    std::string error;
    ProgramRequest recall;
    VolumeRequest volume;
    const bool isRecall = route.Target == Endpoint::AllRecall;
    if (isRecall ? !ParseRecallBody(body, recall, error) : !ParseVolumeBody(body, volume, error)) {
        out->Json(400, ErrorJson(error));
        return;
    }
    if (std::none_of(Devices.begin(), Devices.end(), [](const auto& d) { return d->Online(); })) {
        out->Json(503, ErrorJson("no device is online"));
        return;
    }
    struct Gather {
        std::vector<DeviceOutcome> Outcomes;
        std::size_t Left = 0;
    };
    auto gather = std::make_shared<Gather>();
    gather->Outcomes.resize(Devices.size());
    gather->Left = Devices.size();
    for (std::size_t i = 0; i < Devices.size(); ++i) {
        gather->Outcomes[i].Device = Devices[i]->Name();
        Reply done = [gather, out, i](int status, const std::string& json) {
            gather->Outcomes[i].Status = status;
            gather->Outcomes[i].Json = json;
            if (--gather->Left == 0)
                out->Json(200, AllJson(gather->Outcomes));
        };
        if (isRecall)
            Devices[i]->Recall(recall, std::move(done));
        else
            Devices[i]->Volume(volume, std::move(done));
    }
}

void ApiServer::Graph(RemoteDevice& device, const HttpRequest& request,
                      const std::shared_ptr<HttpAnswer>& out) {
    GraphRenderer::Key key{device.Image().Stored(), -1, DefaultPlotSize()};
    if (const auto size = QueryValue(request.Query, "size"); size && !ParseSize(*size, key.Size)) {
        out->Json(400, ErrorJson("size takes WIDTHxHEIGHT, from " + std::to_string(MinWidth) + "x" +
                                 std::to_string(MinHeight) + " to " + std::to_string(MaxWidth) + "x" +
                                 std::to_string(MaxHeight) + " pixels"));
        return;
    }
    if (const auto name = QueryValue(request.Query, "channel")) {
        key.Channel = ChannelNames::Find(*name);
        if (key.Channel < 0) {
            out->Json(400, ErrorJson("no channel " + Excerpt(*name) + " (CHA, CHB, Out1 .. Out4)"));
            return;
        }
    }
    // Drawn from a copy: the device's image goes on changing meanwhile.
    std::function<QImage()> draw;
    if (key.Channel < 0)
        draw = [image = key.Image, size = key.Size] { return RenderOverview(image, size); };
    else
        draw = [image = device.Image(), wire = key.Channel, size = key.Size] {
            return RenderChannel(image, wire, size);
        };
    const bool taken = Graphs.Picture(key, std::move(draw), [out](const QByteArray& png) {
        if (png.isEmpty())
            out->Json(500, ErrorJson("the picture could not be drawn"));
        else
            out->Send(200, "image/png", png);
    });
    if (!taken)
        out->Json(503, ErrorJson("too many pictures are being drawn: ask again in a second"),
                  {{"Retry-After", "1"}});
}
