// Filter lists: reading one and searching the codes of six bands, as
// eq-import and the EQ page's preview do, and writing a channel back out.
#include <benchmark/benchmark.h>

#include "EqExport.h"
#include "EqImport.h"

namespace {

// A room correction as measurement programs export it: peaks low down,
// where the codes are near the plain conversion, and two shelves.
const char* const Room = "Filter Settings file\r\n"
                         "Filter  1: ON  PK       Fc    56.0 Hz  Gain -14.7 dB  Q  2.00\r\n"
                         "Filter  2: ON  PK       Fc   92.5 Hz  Gain  -6.3 dB  Q  6.10\r\n"
                         "Filter  3: ON  PK       Fc  203.0 Hz  Gain   3.5 dB  Q  4.00\r\n"
                         "Filter  4: ON  PK       Fc   1276 Hz  Gain  -2.8 dB  Q  1.41\r\n"
                         "Filter  5: ON  LS 12dB  Fc     80 Hz  Gain   4.0 dB\r\n"
                         "Filter  6: ON  HS       Fc   8000 Hz  Gain  -2.0 dB\r\n"
                         "Preamp: -4.5 dB\r\n";

// Broad bands high up, where the search walks furthest from the start.
const char* const High = "Filter 1: ON PK Fc 3000 Hz Gain 12 dB Q 0.5\n"
                         "Filter 2: ON PK Fc 5000 Hz Gain -12 dB Q 0.7\n"
                         "Filter 3: ON PK Fc 8000 Hz Gain 9 dB Q 1\n"
                         "Filter 4: ON PK Fc 10000 Hz Gain -12 dB Q 0.5\n"
                         "Filter 5: ON HSC Fc 12000 Hz Gain 6 dB Q 1\n"
                         "Filter 6: ON HS 6dB Fc 10000 Hz Gain -3 dB\n";

void Import(benchmark::State& state, const char* list) {
    for (auto _ : state) {
        EqImport import;
        std::string error;
        if (!ReadEqImport(list, false, import, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(import.Deviation);
    }
}

void BM_EqImportSixBands(benchmark::State& state) {
    Import(state, Room);
}
BENCHMARK(BM_EqImportSixBands)->Unit(benchmark::kMillisecond);

void BM_EqImportSixBroadBandsHighUp(benchmark::State& state) {
    Import(state, High);
}
BENCHMARK(BM_EqImportSixBroadBandsHighUp)->Unit(benchmark::kMillisecond);

// The channel the room list leaves, written back out with each band's
// cookbook filter fitted and read back.
void BM_EqExportChannel(benchmark::State& state) {
    EqImport import;
    std::string error;
    if (!ReadEqImport(Room, false, import, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CAudio_Data image;
    ApplyEqImport(image, AppState{}, 2, import);
    for (auto _ : state) {
        const std::string text = ExportEqList(image, 2, {EqListFormat::Apo, DefaultListRate});
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_EqExportChannel)->Unit(benchmark::kMillisecond);

} // namespace
