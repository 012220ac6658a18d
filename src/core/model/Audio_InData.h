#pragma once

#include "Archive.h"
#include "Audio_Channel.h"

// Every field an input record keeps in a program file, in file order.
struct InStored {
    std::string Name;
    std::int32_t ReservedA = 0;
    int On = 1;
    int Polarity = 0;
    std::int32_t Delay = 0;
    std::int32_t Gain = 400;
    int DeviceFlag = 0;
    std::int32_t DeviceByte = 0;
    int BasicGroup = 8;
    std::int32_t ReservedB = 0;
    int ChannelNumber = 0;
    int GateThreshold = 0;
    int GateAttack = 0;
    int GateRelease = 0;
    CEQ::StoredFilters Eq{};
    friend bool operator==(const InStored&, const InStored&) = default;
};

// One analogue input (CHA or CHB).
class CAudio_InData : public CAudio_Channel {
public:
    static constexpr int BandCount = 6;

    int DeviceFlag() const { return DevFlag; }
    std::int32_t DeviceByte() const { return DevByte; }
    int GateThreshold() const { return GateThresholdCode; }
    int GateAttack() const { return GateAttackCode; }
    int GateRelease() const { return GateReleaseCode; }

    void SetDeviceFlag(int flag);
    void SetDeviceByte(int value); // low 8 bits; no change mark
    void SetGateThreshold(int code);
    void SetGateAttack(int code);
    void SetGateRelease(int code);

    void CopyAll(const CAudio_InData& src);      // a whole channel
    void CopySettings(const CAudio_InData& src); // processing settings only

    InStored Stored() const;
    void StoreInto(InStored& s) const; // the same, into fields that may keep their memory
    // Replaces the stored fields without change marks. Codes a file cannot
    // hold are brought into range; the channel number and group codes are
    // the record's own and stay as they are.
    void AssignStored(const InStored& s);
    static void Write(ArchiveWriter& ar, const InStored& s);
    void Write(ArchiveWriter& ar) const; // the same bytes as Write(ar, Stored())
    // In place; a reader that fails part way leaves `s` half read.
    static void Read(ArchiveReader& ar, InStored& s);
    // What a record takes after its name.
    static constexpr std::size_t FixedBytes = 5 * 4 + 8 * 1 + CEQ::StoredBytes;

private:
    std::uint8_t DevFlag = 0;
    std::int32_t DevByte = 0;
    std::uint8_t GateThresholdCode = 0;
    std::uint8_t GateAttackCode = 0;
    std::uint8_t GateReleaseCode = 0;
};
