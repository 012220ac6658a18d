#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "EQ.h"
#include "Geometry.h"
#include "HeapBox.h"

// What input and output records have in common: name, basic settings, the
// filter set, the addressing bytes, change marks and the channel's curve.
class CAudio_Channel {
public:
    static constexpr int NameLength = 8;

    virtual ~CAudio_Channel() = default;

    std::string Name() const; // the stored bytes up to the first zero, at most 8
    void SetName(const std::string& text);
    int On() const { return OnFlag; }
    int Polarity() const { return Pol; }
    int Delay() const { return DelayCode; }
    int Gain() const { return GainCode; }
    void SetOn(int on);
    void SetPolarity(int polarity);
    void SetDelay(int delay);
    void SetGain(int gain);

    int NameGroup() const { return NameGroupCode; }
    int BasicGroup() const { return BasicGroupCode; }
    int DynamicsGroup() const { return DynamicsGroupCode; }
    int ChannelNumber() const { return ChannelNo; }
    void SetChannelNumber(int number) { ChannelNo = static_cast<std::uint8_t>(number); }
    std::int32_t ReservedA() const { return ReservedAValue; }
    std::int32_t ReservedB() const { return ReservedBValue; }

    int CurveShown() const { return Shown; }
    void SetCurveShown(int shown) { Shown = shown; }
    Colour CurveColour() const { return CurveCol; }
    void SetCurveColour(Colour c) { CurveCol = c; }

    int NameDirty() const { return NameMark; }
    int BasicDirty() const { return BasicMark; }
    int DynamicsDirty() const { return DynamicsMark; }
    void SetNameDirty(int v) { NameMark = v; }
    void SetBasicDirty(int v) { BasicMark = v; }
    void SetDynamicsDirty(int v) { DynamicsMark = v; }

    CEQ& Eq() { return Filters; }
    const CEQ& Eq() const { return Filters; }

    // The channel's curve: the summed filter response shifted by the channel gain.
    void SetGraphRect(const GRect& plot);
    void ComputeCurve();
    const std::array<GPoint, GridPoints>& CurvePoints() const { return Points.Get(); }
    int GainOffsetY() const { return GainOffset; }
    const GRect& Plot() const { return PlotArea; }
    int GraphWidth() const { return PlotArea.Width(); }
    int GraphHeight() const { return PlotArea.Height(); }

protected:
    CAudio_Channel() = default;
    void CopyCommon(const CAudio_Channel& src); // polarity, delay, gain, filter set
    void StoreName(const std::string& text);    // no change mark
    std::string_view NameView() const;          // Name() without a copy

    std::array<char, NameLength> NameBytes{};
    std::uint8_t NameGroupCode = 9;
    std::int32_t ReservedAValue = 0;
    std::uint8_t OnFlag = 1;
    std::uint8_t Pol = 0;
    std::int32_t DelayCode = 0;
    std::int32_t GainCode = 400;
    std::uint8_t BasicGroupCode = 8;
    std::uint8_t DynamicsGroupCode = 7;
    std::int32_t ReservedBValue = 0;
    std::uint8_t ChannelNo = 0;

private:
    CEQ Filters;
    HeapBox<std::array<GPoint, GridPoints>> Points; // zeros until a graph rect is set
    int GainOffset = 0;
    GRect PlotArea;
    int Shown = 0;
    Colour CurveCol = 0;
    int NameMark = 0;
    int BasicMark = 0;
    int DynamicsMark = 0;
};
