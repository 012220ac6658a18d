#include "ProgramDiff.h"

#include "ChannelEdit.h"
#include "StoreCheck.h"

namespace {

const int ZeroDbGainCode = EqGainCodeOf(0.0);

// A band's gain and bypass as a store sends them: the wire has no bypass,
// a bypassed band goes as 0.0 dB and a band at 0.0 dB comes back bypassed.
int ComparedCode(const CAudio_Data& image, const ParamKey& key) {
    if (key.Id != Param::BandGain && key.Id != Param::BandBypass)
        return GetCode(image, key);
    const CFilter& band = image.Channel(key.Channel).Eq().Filter(key.Filter);
    const bool bypassed = band.Bypass() != 0 || band.GainCode() == ZeroDbGainCode;
    if (key.Id == Param::BandBypass)
        return bypassed ? 1 : 0;
    return bypassed ? ZeroDbGainCode : band.GainCode();
}

ProgramDifference NameDifference(const std::string& channel, const std::string& a, const std::string& b) {
    return {channel, "name", a, b, QuotedName(a), QuotedName(b)};
}

} // namespace

std::string NameAsStored(std::string_view name) {
    std::string text(name.substr(0, NameTextLength));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string HeldName(std::span<const std::uint8_t, NameTextLength> received, const std::string& shown) {
    if (ReadName(received) != shown)
        return shown;
    return NameAsStored(std::string_view(reinterpret_cast<const char*>(received.data()), received.size()));
}

std::vector<ProgramDifference> ComparePrograms(const CAudio_Data& a, const CAudio_Data& b, bool programName) {
    std::vector<ProgramDifference> out;
    if (programName) {
        const std::string na = NameAsStored(a.ProgramName());
        const std::string nb = NameAsStored(b.ProgramName());
        if (na != nb)
            out.push_back(NameDifference("program", na, nb));
    }
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire) {
        const std::string channel = ChannelNames::Of(wire);
        const std::string na = NameAsStored(a.Channel(wire).Name());
        const std::string nb = NameAsStored(b.Channel(wire).Name());
        if (na != nb)
            out.push_back(NameDifference(channel, na, nb));
        for (const ParamKey& key : ChannelKeys(wire)) {
            const int ca = ComparedCode(a, key);
            const int cb = ComparedCode(b, key);
            if (ca != cb)
                out.push_back({channel, SetWord(key), CodeText(key.Id, ca), CodeText(key.Id, cb),
                               ShownText(key.Id, ca), ShownText(key.Id, cb)});
        }
    }
    return out;
}

bool SameChannels(const CAudio_Data& a, const CAudio_Data& b) {
    for (int wire = 0; wire < CAudio_Data::ChannelCount; ++wire) {
        if (NameAsStored(a.Channel(wire).Name()) != NameAsStored(b.Channel(wire).Name()))
            return false;
        for (const ParamKey& key : ChannelKeys(wire)) {
            if (ComparedCode(a, key) != ComparedCode(b, key))
                return false;
        }
    }
    return true;
}

std::string DifferenceText(const ProgramDifference& d) {
    return d.Channel + " " + d.Param + ": " + d.ShownA + " -> " + d.ShownB;
}
