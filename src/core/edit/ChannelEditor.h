#pragma once

#include <functional>
#include <string>

#include "ChannelEdit.h"

// The edit layer as the windows use it: one object over the device image and
// the link flags, through which every strip, page, graph drag and channel copy
// changes a channel. Whoever shows the image listens for the steps.
class ChannelEditor {
public:
    using Listener = std::function<void(const EditStep&)>;

    ChannelEditor(CAudio_Data& image, AppState& links) : Img(image), Links(links) {}

    const CAudio_Data& Image() const { return Img; }
    const AppState& LinkFlags() const { return Links; }
    int Code(const ParamKey& key) const { return GetCode(Img, key); }

    EditResult Apply(const ParamKey& key, int code) { return Told(ApplyEdit(Img, Links, key, code)); }
    EditResult Apply(bool isInput, int channel, Param id, int code, int filter = 0) {
        return Apply({ChannelNames::Wire(isInput, channel), id, filter}, code);
    }
    EditResult Name(int wire, const std::string& name) { return Told(ApplyName(Img, wire, name)); }
    EditResult Copy(int source, int target, bool isInput) {
        return Told(CopyChannel(Img, source, target, isInput));
    }
    EditResult Link(int pair, bool on) { return Told(SetLink(Img, Links, pair, on)); }

    // Called after every edit that changed something.
    void SetListener(Listener listener) { Listen = std::move(listener); }

private:
    EditResult Told(EditResult r) {
        if (!r.Step.Empty() && Listen)
            Listen(r.Step);
        return r;
    }

    CAudio_Data& Img;
    AppState& Links;
    Listener Listen;
};
