// Response curves: a whole image's filters recomputed and its six curves
// summed, one band dragged, and single cascades. scripts/bench-scipy.py times
// scipy on the same 48 sections (keep MakeImage and that script in step).
#include <benchmark/benchmark.h>

#include "Audio_Data.h"
#include "FilterMath.h"

namespace {

// The graph's plotting area in the main window.
const GRect Plot{35, 10, 35 + 747, 10 + 221};

// Six channels with every band active (peaking, non-zero gains, spread
// frequencies and bandwidths) and both crossovers on at 12 dB, one section
// per filter: 48 sections in all.
void MakeImage(CAudio_Data& image) {
    const int bandHz[CEQ::BandCount] = {40, 120, 400, 1200, 4000, 12000};
    image.SetGraphRect(Plot);
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        CEQ& eq = image.Channel(n).Eq();
        for (int k = 0; k < CEQ::BandCount; ++k) {
            CFilter& band = eq.Filter(k);
            band.SetType(CFilter::Peaking);
            band.SetFreq(bandHz[k] * (10 + n) / 10);
            band.SetBandwidthCode(20 + 40 * k + 5 * n);
            band.SetGainCode(300 + ((k + n) % 2 ? -1 : 1) * (20 + 15 * k));
        }
        eq.HighPass().SetFreq(30 + 15 * n);
        eq.HighPass().SetXoverType(n % 3);
        eq.HighPass().SetSlope(0);
        eq.LowPass().SetFreq(16000 - 1500 * n);
        eq.LowPass().SetXoverType((n + 1) % 3);
        eq.LowPass().SetSlope(0);
    }
}

FilterParams ParamsOf(const CFilter& f) {
    return {f.Type(), f.Freq(), f.Gain(), f.Bypass(), f.Bandwidth(), f.XoverType(), f.Slope()};
}

int SectionCount(const CAudio_Data& image) {
    int sections = 0;
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        for (int k = 0; k < CEQ::FilterCount; ++k) {
            SectionCascade c;
            if (DesignFilter(ParamsOf(image.Channel(n).Eq().Filter(k)), c) == ResponseKind::Cascade) {
                sections += c.Count;
            }
        }
    }
    return sections;
}

void BM_FullImageResponse(benchmark::State& state) {
    CAudio_Data image;
    MakeImage(image);
    if (SectionCount(image) != 48) {
        state.SkipWithError("the image does not have 48 sections");
        return;
    }
    for (auto _ : state) {
        for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
            CAudio_Channel& ch = image.Channel(n);
            for (int k = 0; k < CEQ::FilterCount; ++k) {
                ch.Eq().Filter(k).Recompute();
            }
            ch.ComputeCurve();
            benchmark::DoNotOptimize(ch.CurvePoints().data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullImageResponse);

// The same work with the plain per-section formula (one log10 and the
// trigonometry per section and point), for scale.
void BM_FullImagePlainFormula(benchmark::State& state) {
    CAudio_Data image;
    MakeImage(image);
    const auto& grid = FreqGrid();
    for (auto _ : state) {
        for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
            ResponseArray sum{};
            for (int k = 0; k < CEQ::FilterCount; ++k) {
                SectionCascade c;
                if (DesignFilter(ParamsOf(image.Channel(n).Eq().Filter(k)), c) != ResponseKind::Cascade) {
                    continue;
                }
                for (int i = 0; i < GridPoints; ++i) {
                    double level = 0.0;
                    for (int s = 0; s < c.Count; ++s) {
                        level += SectionLevelPlain(c.Sections[s], grid[i]);
                    }
                    sum[i] += level;
                }
            }
            benchmark::DoNotOptimize(sum.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullImagePlainFormula);

// One band moved back and forth, as a drag does, and its channel's curve
// brought up to date.
void BM_DragOneBand(benchmark::State& state) {
    CAudio_Data image;
    MakeImage(image);
    CAudio_Channel& ch = image.Output(0);
    CFilter& band = ch.Eq().Filter(2);
    int step = 0;
    for (auto _ : state) {
        band.SetFreq(++step % 2 ? 1000 : 1100);
        ch.ComputeCurve();
        benchmark::DoNotOptimize(ch.CurvePoints().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DragOneBand);

// One filter's response alone, by its number of sections (L-R 12, 24, 48 dB).
void BM_CrossoverResponse(benchmark::State& state) {
    FilterParams p;
    p.Type = 3;
    p.Freq = 1000;
    p.XoverType = 0;
    p.Slope = static_cast<int>(state.range(0));
    ResponseArray r{};
    for (auto _ : state) {
        ComputeResponse(p, r);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_CrossoverResponse)->Arg(0)->Arg(2)->Arg(3);

} // namespace
