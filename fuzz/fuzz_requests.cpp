// Arbitrary bodies of the remote-control API's set, volume, recall and store
// requests (the first byte says which, by its lowest two bits): refused with
// a reason and no request, or read into requests that the edit layer takes
// whole or not at all, and whose answers are JSON.

#include <cstdint>
#include <string>
#include <vector>

#include "ApiBodies.h"
#include "ApiJson.h"
#include "FuzzCheck.h"
#include "Json.h"
#include "MasterVolume.h"

namespace {

void MustParse(const std::string& json, const char* what) {
    JsonDocument doc;
    std::string error;
    if (!doc.Parse(json, error))
        FuzzFail(what, error + ": " + json);
}

// Whether anything is marked for sending.
bool Marked(const CAudio_Data& image) {
    for (int w = 0; w < CAudio_Data::ChannelCount; ++w) {
        const CAudio_Channel& ch = image.Channel(w);
        if (ch.NameDirty() || ch.BasicDirty() || ch.DynamicsDirty())
            return true;
        for (int f = 0; f < CEQ::FilterCount; ++f)
            if (ch.Eq().Filter(f).Dirty())
                return true;
    }
    return false;
}

void Set(const std::string& body) {
    std::vector<SetRequest> requests;
    std::string error;
    if (!ParseSetBody(body, requests, error)) {
        if (error.empty() || !requests.empty())
            FuzzFail("a set body refused without a reason, or with requests");
        return;
    }
    if (requests.empty())
        FuzzFail("a set body taken without a request");
    for (const SetRequest& r : requests)
        if (r.Channel < 0 || r.Channel >= CAudio_Data::ChannelCount)
            FuzzFail("a channel out of range");
    CAudio_Data image;
    image.ClearAllMarks();
    const ImageStored before = image.Stored();
    std::vector<Change> changes;
    if (!ApplySets(image, requests, error, {}, &changes)) {
        if (error.empty())
            FuzzFail("a set refused without a reason");
        if (image.Stored() != before || Marked(image) || !changes.empty())
            FuzzFail("a refused set changed the image");
        return;
    }
    MustParse(SetJson("d", ChangedTexts(changes), 1), "a set's answer is no JSON");
}

void Volume(const std::string& body) {
    VolumeRequest request;
    std::string error;
    if (!ParseVolumeBody(body, request, error)) {
        if (error.empty())
            FuzzFail("a volume body refused without a reason");
        return;
    }
    CAudio_Data image;
    const int gains[] = {GainScale.Min, 123, 400, GainScale.Max - 7};
    for (int o = 0; o < CAudio_Data::OutputCount(); ++o)
        image.Output(o).SetGain(gains[o]);
    MasterVolume master;
    const MasterVolume::Result r = master.Apply(image, {}, request);
    for (int o = 0; o < CAudio_Data::OutputCount(); ++o) {
        const int gain = image.Output(o).Gain();
        if (gain < GainScale.Min || gain > GainScale.Max)
            FuzzFail("a gain out of its range");
        if (gain - gains[o] != r.Moved)
            FuzzFail("the outputs moved apart");
    }
    MustParse(VolumeJson("d", r, MasterVolume::LevelCode(image), master.Muted(), ChangedTexts(r.Changes), 1),
              "a volume answer is no JSON");
}

void Program(const std::string& body, bool store) {
    ProgramRequest request;
    std::string error;
    if (!(store ? ParseStoreBody(body, request, error) : ParseRecallBody(body, request, error))) {
        if (error.empty())
            FuzzFail("a program body refused without a reason");
        return;
    }
    if (request.Program < 0 || request.Program >= ProgramCount)
        FuzzFail("a program out of range");
    if (request.Name && (request.Name->empty() || request.Name->size() > 8))
        FuzzFail("a program name of the wrong length");
    MustParse(StoreJson("d", request.Program, request.Name.value_or(""), request.Verify),
              "a store answer is no JSON");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] & 3) {
    case 0:
        Set(body);
        break;
    case 1:
        Volume(body);
        break;
    case 2:
        Program(body, false);
        break;
    default:
        Program(body, true);
        break;
    }
    return 0;
}
