#include "Audio_OutData.h"

#include <algorithm>

#include "DataDefine.h"

void CAudio_OutData::SetSource(int source) {
    SourceCode = static_cast<std::uint8_t>(source);
    SetBasicDirty(1);
}

void CAudio_OutData::SetLimThreshold(int code) {
    LimThresholdCode = code;
    SetDynamicsDirty(1);
}

void CAudio_OutData::SetLimAttack(int code) {
    LimAttackCode = static_cast<std::uint8_t>(code);
    SetDynamicsDirty(1);
}

void CAudio_OutData::SetLimRelease(int code) {
    LimReleaseCode = static_cast<std::uint8_t>(code);
    SetDynamicsDirty(1);
}

void CAudio_OutData::MarkAll() {
    SetNameDirty(1);
    SetBasicDirty(1);
    SetDynamicsDirty(1);
    for (int i = 0; i < CEQ::FilterCount; ++i)
        Eq().Filter(i).StepSentFreq(1);
}

void CAudio_OutData::CopySettings(const CAudio_OutData& src) {
    CopyCommon(src);
    LimThresholdCode = src.LimThresholdCode;
    LimAttackCode = src.LimAttackCode;
    LimReleaseCode = src.LimReleaseCode;
}

void CAudio_OutData::CopyAll(const CAudio_OutData& src) {
    CopySettings(src);
    ReservedAValue = src.ReservedAValue;
    NameBytes = src.NameBytes;
    OnFlag = src.OnFlag;
    SourceCode = src.SourceCode;
}

OutStored CAudio_OutData::Stored() const {
    OutStored s;
    StoreInto(s);
    return s;
}

void CAudio_OutData::StoreInto(OutStored& s) const {
    s.Name = NameView();
    s.ReservedA = ReservedAValue;
    s.NameGroup = NameGroupCode;
    s.On = OnFlag;
    s.Gain = GainCode;
    s.Polarity = Pol;
    s.Source = SourceCode;
    s.Delay = DelayCode;
    s.BasicGroup = BasicGroupCode;
    s.ReservedB = ReservedBValue;
    s.LimThreshold = LimThresholdCode;
    s.LimAttack = LimAttackCode;
    s.LimRelease = LimReleaseCode;
    s.DynamicsGroup = DynamicsGroupCode;
    s.ChannelNumber = ChannelNo;
    for (int k = 0; k < CEQ::FilterCount; ++k)
        s.Eq[static_cast<std::size_t>(k)] = Eq().Filter(k).Fields();
}

void CAudio_OutData::AssignStored(const OutStored& s) {
    StoreName(s.Name);
    ReservedAValue = s.ReservedA;
    OnFlag = s.On != 0 ? 1 : 0;
    GainCode = std::clamp(s.Gain, 0, GainScale.Max);
    Pol = s.Polarity != 0 ? 1 : 0;
    SourceCode = static_cast<std::uint8_t>(std::clamp(s.Source, 0, 2));
    DelayCode = std::clamp(s.Delay, 0, DelayMaxCode);
    ReservedBValue = s.ReservedB;
    LimThresholdCode = std::clamp(s.LimThreshold, 0, LimThresholdScale.Max);
    LimAttackCode = static_cast<std::uint8_t>(std::clamp(s.LimAttack, 0, AttackMaxCode));
    LimReleaseCode = static_cast<std::uint8_t>(std::clamp(s.LimRelease, 0, ReleaseMaxCode));
    Eq().AssignStored(s.Eq);
}

namespace {
std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(v);
}
} // namespace

void CAudio_OutData::Write(ArchiveWriter& ar, const OutStored& s) {
    ar.WriteString(s.Name);
    ar.WriteFixed(s.ReservedA, Byte(s.NameGroup), Byte(s.On), s.Gain, Byte(s.Polarity), Byte(s.Source),
                  s.Delay, Byte(s.BasicGroup), s.ReservedB, s.LimThreshold, Byte(s.LimAttack),
                  Byte(s.LimRelease), Byte(s.DynamicsGroup), Byte(s.ChannelNumber));
    CEQ::Write(ar, s.Eq);
}

void CAudio_OutData::Write(ArchiveWriter& ar) const {
    ar.WriteString(NameView());
    ar.WriteFixed(ReservedAValue, NameGroupCode, OnFlag, GainCode, Pol, SourceCode, DelayCode, BasicGroupCode,
                  ReservedBValue, LimThresholdCode, LimAttackCode, LimReleaseCode, DynamicsGroupCode,
                  ChannelNo);
    Eq().Write(ar);
}

void CAudio_OutData::Read(ArchiveReader& ar, OutStored& s) {
    ar.ReadString(s.Name);
    if (s.Name.size() > NameLength)
        s.Name.resize(NameLength);
    s.ReservedA = ar.ReadI32();
    s.NameGroup = ar.ReadU8();
    s.On = ar.ReadU8();
    s.Gain = ar.ReadI32();
    s.Polarity = ar.ReadU8();
    s.Source = ar.ReadU8();
    s.Delay = ar.ReadI32();
    s.BasicGroup = ar.ReadU8();
    s.ReservedB = ar.ReadI32();
    s.LimThreshold = ar.ReadI32();
    s.LimAttack = ar.ReadU8();
    s.LimRelease = ar.ReadU8();
    s.DynamicsGroup = ar.ReadU8();
    s.ChannelNumber = ar.ReadU8();
    CEQ::Read(ar, s.Eq);
}
