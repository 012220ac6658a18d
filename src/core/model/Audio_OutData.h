#pragma once

#include "Archive.h"
#include "Audio_Channel.h"

// Every field an output record keeps in a program file, in file order.
struct OutStored {
    std::string Name;
    std::int32_t ReservedA = 0;
    int NameGroup = 9;
    int On = 1;
    std::int32_t Gain = 400;
    int Polarity = 0;
    int Source = 0;
    std::int32_t Delay = 0;
    int BasicGroup = 8;
    std::int32_t ReservedB = 0;
    std::int32_t LimThreshold = 300;
    int LimAttack = 7;
    int LimRelease = 0;
    int DynamicsGroup = 7;
    int ChannelNumber = 2;
    CEQ::StoredFilters Eq{};
    friend bool operator==(const OutStored&, const OutStored&) = default;
};

// One output (Out1 .. Out4).
class CAudio_OutData : public CAudio_Channel {
public:
    int Source() const { return SourceCode; }
    int LimThreshold() const { return LimThresholdCode; }
    int LimAttack() const { return LimAttackCode; }
    int LimRelease() const { return LimReleaseCode; }
    // All filters; callers that mean the bands subtract the two crossovers.
    int FilterCount() const { return CEQ::FilterCount; }

    void SetSource(int source);
    void SetLimThreshold(int code);
    void SetLimAttack(int code);
    void SetLimRelease(int code);
    void MarkAll(); // every group and filter is sent again

    void CopyAll(const CAudio_OutData& src);
    void CopySettings(const CAudio_OutData& src);

    OutStored Stored() const;
    void StoreInto(OutStored& s) const;    // the same, into fields that may keep their memory
    void AssignStored(const OutStored& s); // as for inputs
    static void Write(ArchiveWriter& ar, const OutStored& s);
    void Write(ArchiveWriter& ar) const; // the same bytes as Write(ar, Stored())
    // In place; a reader that fails part way leaves `s` half read.
    static void Read(ArchiveReader& ar, OutStored& s);
    // What a record takes after its name.
    static constexpr std::size_t FixedBytes = 5 * 4 + 9 * 1 + CEQ::StoredBytes;

private:
    std::uint8_t SourceCode = 0;
    std::int32_t LimThresholdCode = 300;
    std::uint8_t LimAttackCode = 7;
    std::uint8_t LimReleaseCode = 0;
};
