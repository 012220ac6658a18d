#include "Audio_Channel.h"

#include <algorithm>
#include <cstring>

std::string CAudio_Channel::Name() const {
    return std::string(NameView());
}

std::string_view CAudio_Channel::NameView() const {
    const auto end = std::find(NameBytes.begin(), NameBytes.end(), '\0');
    return {NameBytes.data(), static_cast<std::size_t>(end - NameBytes.begin())};
}

void CAudio_Channel::StoreName(const std::string& text) {
    NameBytes.fill('\0');
    std::memcpy(NameBytes.data(), text.data(), std::min(text.size(), NameBytes.size()));
}

void CAudio_Channel::SetName(const std::string& text) {
    StoreName(text);
    NameMark = 1;
}

void CAudio_Channel::SetOn(int on) {
    OnFlag = static_cast<std::uint8_t>(on);
    BasicMark = 1;
}

void CAudio_Channel::SetPolarity(int polarity) {
    Pol = static_cast<std::uint8_t>(polarity);
    BasicMark = 1;
}

void CAudio_Channel::SetDelay(int delay) {
    DelayCode = delay;
    BasicMark = 1;
}

void CAudio_Channel::SetGain(int gain) {
    GainCode = gain;
    BasicMark = 1;
}

void CAudio_Channel::CopyCommon(const CAudio_Channel& src) {
    Pol = src.Pol;
    DelayCode = src.DelayCode;
    GainCode = src.GainCode;
    Filters.CopyFrom(src.Filters);
}

void CAudio_Channel::SetGraphRect(const GRect& plot) {
    PlotArea = plot;
    const auto& grid = FreqGrid();
    auto& points = Points.Edit();
    for (int i = 0; i < GridPoints; ++i)
        points[static_cast<std::size_t>(i)] = {
            FreqToX(grid[static_cast<std::size_t>(i)], plot.Width()) + plot.Left, plot.Height() / 2};
    Filters.SetGraphRect(plot);
    ComputeCurve();
}

void CAudio_Channel::ComputeCurve() {
    GainOffset = DbToY(GainCode * 0.1 - 40.0, PlotArea.Height()) + PlotArea.Top;
    const int zeroY = DbToY(0.0, PlotArea.Height()) + PlotArea.Top;
    Filters.ComputeCurve();
    const auto& set = Filters.CurvePoints();
    auto& points = Points.Edit();
    for (int i = 0; i < GridPoints; ++i)
        points[static_cast<std::size_t>(i)].Y = set[static_cast<std::size_t>(i)].Y + GainOffset - zeroY;
}
