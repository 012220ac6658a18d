#include "Audio_InData.h"

#include <algorithm>

#include "DataDefine.h"

void CAudio_InData::SetDeviceFlag(int flag) {
    DevFlag = static_cast<std::uint8_t>(flag);
    SetBasicDirty(1);
}

void CAudio_InData::SetDeviceByte(int value) {
    DevByte = value & 0xFF;
}

void CAudio_InData::SetGateThreshold(int code) {
    GateThresholdCode = static_cast<std::uint8_t>(code);
    SetDynamicsDirty(1);
}

void CAudio_InData::SetGateAttack(int code) {
    GateAttackCode = static_cast<std::uint8_t>(code);
    SetDynamicsDirty(1);
}

void CAudio_InData::SetGateRelease(int code) {
    GateReleaseCode = static_cast<std::uint8_t>(code);
    SetDynamicsDirty(1);
}

void CAudio_InData::CopySettings(const CAudio_InData& src) {
    CopyCommon(src);
    DevFlag = src.DevFlag;
    DevByte = src.DevByte;
    GateThresholdCode = src.GateThresholdCode;
    GateAttackCode = src.GateAttackCode;
    GateReleaseCode = src.GateReleaseCode;
}

void CAudio_InData::CopyAll(const CAudio_InData& src) {
    CopySettings(src);
    NameBytes = src.NameBytes;
    OnFlag = src.OnFlag;
}

InStored CAudio_InData::Stored() const {
    InStored s;
    StoreInto(s);
    return s;
}

void CAudio_InData::StoreInto(InStored& s) const {
    s.Name = NameView();
    s.ReservedA = ReservedAValue;
    s.On = OnFlag;
    s.Polarity = Pol;
    s.Delay = DelayCode;
    s.Gain = GainCode;
    s.DeviceFlag = DevFlag;
    s.DeviceByte = DevByte;
    s.BasicGroup = BasicGroupCode;
    s.ReservedB = ReservedBValue;
    s.ChannelNumber = ChannelNo;
    s.GateThreshold = GateThresholdCode;
    s.GateAttack = GateAttackCode;
    s.GateRelease = GateReleaseCode;
    for (int k = 0; k < CEQ::FilterCount; ++k)
        s.Eq[static_cast<std::size_t>(k)] = Eq().Filter(k).Fields();
}

void CAudio_InData::AssignStored(const InStored& s) {
    StoreName(s.Name);
    ReservedAValue = s.ReservedA;
    OnFlag = s.On != 0 ? 1 : 0;
    Pol = s.Polarity != 0 ? 1 : 0;
    DelayCode = std::clamp(s.Delay, 0, DelayMaxCode);
    GainCode = std::clamp(s.Gain, 0, GainScale.Max);
    DevFlag = s.DeviceFlag != 0 ? 1 : 0;
    DevByte = s.DeviceByte & 0xFF;
    ReservedBValue = s.ReservedB;
    GateThresholdCode = static_cast<std::uint8_t>(std::clamp(s.GateThreshold, 0, GateThresholdScale.Max));
    GateAttackCode = static_cast<std::uint8_t>(std::clamp(s.GateAttack, 0, AttackMaxCode));
    GateReleaseCode = static_cast<std::uint8_t>(std::clamp(s.GateRelease, 0, ReleaseMaxCode));
    Eq().AssignStored(s.Eq);
}

namespace {
std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(v);
}
} // namespace

void CAudio_InData::Write(ArchiveWriter& ar, const InStored& s) {
    ar.WriteString(s.Name);
    ar.WriteFixed(s.ReservedA, Byte(s.On), Byte(s.Polarity), s.Delay, s.Gain, Byte(s.DeviceFlag),
                  s.DeviceByte, Byte(s.BasicGroup), s.ReservedB, Byte(s.ChannelNumber), Byte(s.GateThreshold),
                  Byte(s.GateAttack), Byte(s.GateRelease));
    CEQ::Write(ar, s.Eq);
}

void CAudio_InData::Write(ArchiveWriter& ar) const {
    ar.WriteString(NameView());
    ar.WriteFixed(ReservedAValue, OnFlag, Pol, DelayCode, GainCode, DevFlag, DevByte, BasicGroupCode,
                  ReservedBValue, ChannelNo, GateThresholdCode, GateAttackCode, GateReleaseCode);
    Eq().Write(ar);
}

void CAudio_InData::Read(ArchiveReader& ar, InStored& s) {
    ar.ReadString(s.Name);
    if (s.Name.size() > NameLength)
        s.Name.resize(NameLength);
    s.ReservedA = ar.ReadI32();
    s.On = ar.ReadU8();
    s.Polarity = ar.ReadU8();
    s.Delay = ar.ReadI32();
    s.Gain = ar.ReadI32();
    s.DeviceFlag = ar.ReadU8();
    s.DeviceByte = ar.ReadI32();
    s.BasicGroup = ar.ReadU8();
    s.ReservedB = ar.ReadI32();
    s.ChannelNumber = ar.ReadU8();
    s.GateThreshold = ar.ReadU8();
    s.GateAttack = ar.ReadU8();
    s.GateRelease = ar.ReadU8();
    CEQ::Read(ar, s.Eq);
}
