// Filter response math: section design, dispatch and the fast evaluation
// against the plain per-section formula.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "FilterMath.h"

namespace {

// Codes for FilterParams Type and XoverType, and grid indices for 500, 1000 and 2000 Hz, 24 grid
// points (one octave) apart.
constexpr int Peaking = 0, LowShelf = 1, HighShelf = 2, HighPass = 3, LowPass = 4;
constexpr int LinkwitzRiley = 0, Bessel = 1, Butterworth = 2;
constexpr int Idx500 = 112, Idx1000 = 136, Idx2000 = 160;

// An EQ band with bypass off; XoverType is left at its default.
FilterParams Band(int type, int freq, double gain, double bandwidth = 1.0, int slope = 0) {
    FilterParams p;
    p.Type = type;
    p.Freq = freq;
    p.Gain = gain;
    p.Bandwidth = bandwidth;
    p.Slope = slope;
    p.Bypass = 0;
    return p;
}

// A crossover with bypass off; Gain and Bandwidth are left at their defaults.
FilterParams Xover(int type, int freq, int xoverType, int slope) {
    FilterParams p;
    p.Type = type;
    p.Freq = freq;
    p.XoverType = xoverType;
    p.Slope = slope;
    p.Bypass = 0;
    return p;
}

// Names every field in failure messages, so a failing random case can be rebuilt by hand.
std::string Describe(const FilterParams& p) {
    return "type " + std::to_string(p.Type) + " freq " + std::to_string(p.Freq) + " gain " +
           std::to_string(p.Gain) + " bw " + std::to_string(p.Bandwidth) + " xover " +
           std::to_string(p.XoverType) + " slope " + std::to_string(p.Slope) + " bypass " +
           std::to_string(p.Bypass);
}

// Sums the per-section dB levels at grid point i, since dB levels of cascaded sections add.
double PlainLevel(const SectionCascade& c, int i) {
    double sum = 0.0;
    for (int k = 0; k < c.Count; ++k) {
        sum += SectionLevelPlain(c.Sections[k], FreqGrid()[i]);
    }
    return sum;
}

// The fast evaluation against the plain formula at every grid point; infinite
// plain values (a zero on the unit circle) must come out identical.
void ExpectMatchesPlain(const SectionCascade& c, const std::string& what) {
    // The fast path must agree within 1e-9 dB at each of the GridPoints points.
    ResponseArray fast;
    EvaluateCascade(c, fast);
    for (int i = 0; i < GridPoints; ++i) {
        const double plain = PlainLevel(c, i);
        if (std::isfinite(plain)) {
            ASSERT_NEAR(fast[i], plain, 1e-9) << what << " at grid index " << i;
        } else {
            ASSERT_EQ(fast[i], plain) << what << " at grid index " << i;
        }
    }
}

TEST(FilterMathTest, ReadingsAtGridPoints) {
    struct Case {
        const char* What;
        FilterParams P;
        int Index;
        double Db;
        double Tolerance;
    };
    const Case cases[] = {
        {"12 dB L-R high-pass at its corner", Xover(HighPass, 1000, LinkwitzRiley, 0), Idx1000, -6.02, 0.005},
        {"24 dB L-R high-pass at its corner (two Q 0.71 sections)", Xover(HighPass, 1000, LinkwitzRiley, 2),
         Idx1000, -5.95, 0.005},
        {"12 dB Butterworth high-pass at its corner", Xover(HighPass, 1000, Butterworth, 0), Idx1000, -2.97,
         0.01},
        {"12 dB Bessel low-pass, designed at 1000 / 1.3616541287", Xover(LowPass, 1000, Bessel, 0), Idx1000,
         -3.01, 0.005},
        {"peaking +6 dB at its centre", Band(Peaking, 1000, 6.0, 1.00), Idx1000, 6.0, 0.001},
        {"peaking +6 dB one octave below: the bandwidth is centre to edge", Band(Peaking, 1000, 6.0, 1.00),
         Idx500, 3.0, 0.01},
        {"peaking +6 dB one octave above", Band(Peaking, 1000, 6.0, 1.00), Idx2000, 3.0, 0.01},
        {"peaking cut", Band(Peaking, 1000, -12.0, 0.5), Idx1000, -12.0, 0.001},
        {"low shelf, well below its corner: the full gain", Band(LowShelf, 200, 6.0, 1.0, 1), 0, 6.0, 0.05},
        {"low shelf, well above its corner: nothing", Band(LowShelf, 200, 6.0, 1.0, 1), 240, 0.0, 0.01},
        {"high shelf, well above its corner: the full gain", Band(HighShelf, 5000, -9.0, 1.0, 1), 240, -9.0,
         0.1},
        {"high shelf, well below its corner: nothing", Band(HighShelf, 5000, -9.0, 1.0, 1), 0, 0.0, 0.01},
        {"low-pass moved off 20 kHz is a real filter", Xover(LowPass, 19999, Butterworth, 0), 240, -2.98,
         0.01},
    };
    for (const Case& c : cases) {
        ResponseArray r;
        // Filled with 99 first, so a grid point the computation never wrote cannot pass by chance.
        r.fill(99.0);
        ComputeResponse(c.P, r);
        EXPECT_NEAR(r[c.Index], c.Db, c.Tolerance) << c.What;
    }
}

// Far from the corner every alignment falls at its nominal order, which
// catches a missing, extra or wrong-order section; at the corner each
// alignment reads its characteristic level. High-passes at 1000 Hz, low-passes
// at 250 Hz so that the octave measured stays clear of the top of the band.
TEST(FilterMathTest, CrossoversFallAtTheirOrderAndReadTheirCornerLevel) {
    // Slope index 0 to 3 stands for 12, 18, 24 and 48 dB an octave.
    const double dbPerOctave[4] = {12, 18, 24, 48};
    for (int type : {HighPass, LowPass}) {
        // The low-pass corner sits two octaves (48 points) below 1000 Hz, i.e. at 250 Hz, matching
        // the 250 Hz design below.
        const int corner = type == HighPass ? Idx1000 : Idx1000 - 48;
        for (int xoverType : {LinkwitzRiley, Bessel, Butterworth}) {
            for (int slope = 0; slope < 4; ++slope) {
                const FilterParams p = Xover(type, type == HighPass ? 1000 : 250, xoverType, slope);
                ResponseArray r;
                ComputeResponse(p, r);
                // The octave from three to four octaves away (24 grid points an octave).
                const double fall =
                    type == HighPass ? r[corner - 72] - r[corner - 96] : r[corner + 72] - r[corner + 96];
                EXPECT_NEAR(fall, dbPerOctave[slope], 1.0) << Describe(p);
                if (xoverType == LinkwitzRiley) {
                    EXPECT_NEAR(r[corner], -6.0, 0.5) << Describe(p);
                } else if (xoverType == Butterworth || type == LowPass) {
                    EXPECT_NEAR(r[corner], -3.0, 0.1) << Describe(p);
                }
                // The far pass-band end must read 0 dB: the top of the grid for a high-pass, the
                // bottom for a low-pass.
                EXPECT_NEAR(type == HighPass ? r[240] : r[0], 0.0, 0.1) << "pass band of " << Describe(p);
            }
        }
    }
}

// The slot parameter d of each designed section, read back from its
// coefficients: a second-order slot has A2 = (1 - s0 d) / (1 + s0 d); the
// first-order slot of an 18 dB filter has A2 = 0 and its pole at -A1.
struct Slot {
    bool FirstOrder;
    double D;
};

std::vector<Slot> ReadBackSlots(const FilterParams& p, const SectionCascade& c, double divisor) {
    // The divisor undoes the lowered design frequency that the Bessel cases use, so d is read at
    // the frequency the section was built for.
    const double w0 = p.Freq / divisor * 6.544985e-05;
    const double t = std::tan(w0 / 2);
    std::vector<Slot> slots;
    for (int k = 0; k < c.Count; ++k) {
        const Section& s = c.Sections[k];
        // A section with both A2 and B2 zero is taken as first order; its d is recovered from A1
        // and t = tan(w0/2), with different formulas for high- and low-pass.
        if (s.A2 == 0.0 && s.B2 == 0.0) {
            const double d = p.Type == HighPass ? (1 + s.A1) / ((1 - s.A1) * t) : t * (1 - s.A1) / (1 + s.A1);
            slots.push_back({true, d});
        } else {
            // Solving A2 = (1 - s0 d) / (1 + s0 d) for d, with s0 = sin(w0), gives d = (1 - A2) /
            // (1 + A2) / s0.
            slots.push_back({false, (1 - s.A2) / (1 + s.A2) / std::sin(w0)});
        }
    }
    return slots;
}

TEST(FilterMathTest, CrossoverSectionsComeFromTheirSlots) {
    struct Case {
        const char* What;
        FilterParams P;
        double Divisor;
        std::vector<Slot> Slots;
    };
    // Each case lists its slots in cascade order; d must match within 1e-10.
    const Case cases[] = {
        {"18 dB Butterworth low-pass: first-order slot and one section",
         Xover(LowPass, 1000, Butterworth, 1),
         1.0,
         {{true, 1.0}, {false, 0.5}}},
        {"18 dB Butterworth high-pass",
         Xover(HighPass, 1000, Butterworth, 1),
         1.0,
         {{true, 1.0}, {false, 0.5}}},
        {"18 dB L-R high-pass",
         Xover(HighPass, 250, LinkwitzRiley, 1),
         1.0,
         {{true, 1.0}, {false, 0.70422535211}}},
        {"18 dB Bessel high-pass, first order too, with its divisor",
         Xover(HighPass, 3000, Bessel, 1),
         1.2854981442,
         {{true, 0.756}, {false, 0.72463768}}},
        {"12 dB Bessel high-pass: the Butterworth slot at a divided frequency",
         Xover(HighPass, 1000, Bessel, 0),
         1.2683112435,
         {{false, 0.70422535}}},
        {"48 dB Butterworth high-pass starts with 0.98039126",
         Xover(HighPass, 1000, Butterworth, 3),
         1.0,
         {{false, 0.98039126}, {false, 0.83333333}, {false, 0.55555556}, {false, 0.1953125}}},
        {"48 dB Butterworth low-pass starts with 0.98039216",
         Xover(LowPass, 1000, Butterworth, 3),
         1.0,
         {{false, 0.98039216}, {false, 0.83333333}, {false, 0.55555556}, {false, 0.1953125}}},
        {"24 dB Butterworth differs from L-R",
         Xover(LowPass, 500, Butterworth, 2),
         1.0,
         {{false, 0.92592593}, {false, 0.38167939}}},
    };
    for (const Case& c : cases) {
        SectionCascade sc;
        ASSERT_EQ(DesignFilter(c.P, sc), ResponseKind::Cascade) << c.What;
        const std::vector<Slot> got = ReadBackSlots(c.P, sc, c.Divisor);
        ASSERT_EQ(got.size(), c.Slots.size()) << c.What;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].FirstOrder, c.Slots[k].FirstOrder) << c.What << ", slot " << k;
            EXPECT_NEAR(got[k].D, c.Slots[k].D, 1e-10) << c.What << ", slot " << k;
        }
    }
}

TEST(FilterMathTest, BesselLowPassKeepsItsAnalogueSections) {
    // (count, whether the odd order comes from an E = 0 slot rather than a first-order replacement)
    const int counts[4] = {1, 2, 2, 4};
    for (int slope = 0; slope < 4; ++slope) {
        SectionCascade sc;
        ASSERT_EQ(DesignFilter(Xover(LowPass, 1000, Bessel, slope), sc), ResponseKind::Cascade);
        ASSERT_EQ(sc.Count, counts[slope]) << "slope " << slope;
        for (int k = 0; k < sc.Count; ++k) {
            const Section& s = sc.Sections[k];
            // t^2 (1 + z^-1)^2 over a0 in every slot, the E = 0 one included.
            EXPECT_NE(s.A2, 0.0) << "slope " << slope << ", slot " << k;
            // B1 = 2 B0 and B2 = B0 is the (1 + z^-1)^2 numerator shape.
            EXPECT_NEAR(s.B1, 2 * s.B0, 1e-15) << "slope " << slope << ", slot " << k;
            EXPECT_EQ(s.B2, s.B0) << "slope " << slope << ", slot " << k;
        }
    }
}

// A zero-gain shelf must give an exact pass-through section and an exact 0 dB at every point, not
// just a near-zero value.
TEST(FilterMathTest, ShelfWithZeroGainIsAUnitySection) {
    for (int type : {LowShelf, HighShelf}) {
        for (int slope : {0, 1}) {
            SectionCascade sc;
            ASSERT_EQ(DesignFilter(Band(type, 2000, 0.0, 1.0, slope), sc), ResponseKind::Cascade);
            ASSERT_EQ(sc.Count, 1);
            const Section& s = sc.Sections[0];
            EXPECT_EQ(s.B0, 1.0);
            EXPECT_EQ(s.B1, 0.0);
            EXPECT_EQ(s.B2, 0.0);
            EXPECT_EQ(s.A1, 0.0);
            EXPECT_EQ(s.A2, 0.0);
            ResponseArray r;
            r.fill(99.0);
            ComputeResponse(Band(type, 2000, 0.0, 1.0, slope), r);
            for (double v : r) {
                ASSERT_EQ(v, 0.0);
            }
        }
    }
}

TEST(FilterMathTest, DispatchFlatUnchangedOrCascade) {
    // Returns a copy with Bypass set, leaving the original case untouched.
    auto bypassed = [](FilterParams p) {
        p.Bypass = 1;
        return p;
    };
    struct Case {
        const char* What;
        FilterParams P;
        ResponseKind Kind;
    };
    // Flat must write 0 everywhere, Unchanged must leave the array alone, and Cascade must write
    // every point. High-pass at 20 Hz and low-pass at 20 kHz count as off, while one hertz inside
    // is a real filter. Crossovers ignore Bypass, out-of-range slopes or alignments give Flat, and
    // unknown types stay Unchanged even when bypassed.
    const Case cases[] = {
        {"bypassed peaking band", bypassed(Band(Peaking, 1000, 6.0)), ResponseKind::Flat},
        {"bypassed low shelf", bypassed(Band(LowShelf, 100, 6.0)), ResponseKind::Flat},
        {"bypassed high shelf", bypassed(Band(HighShelf, 8000, 6.0)), ResponseKind::Flat},
        {"new high-pass at 20 Hz", Xover(HighPass, 20, Butterworth, 0), ResponseKind::Flat},
        {"new low-pass at 20 kHz", Xover(LowPass, 20000, Butterworth, 0), ResponseKind::Flat},
        {"high-pass at 21 Hz", Xover(HighPass, 21, Butterworth, 0), ResponseKind::Cascade},
        {"low-pass at 19999 Hz", Xover(LowPass, 19999, Butterworth, 0), ResponseKind::Cascade},
        {"crossover ignores Bypass", bypassed(Xover(HighPass, 100, LinkwitzRiley, 2)), ResponseKind::Cascade},
        {"peaking band at 0 dB still evaluates", Band(Peaking, 1000, 0.0), ResponseKind::Cascade},
        {"shelf slope 2", Band(LowShelf, 100, 6.0, 1.0, 2), ResponseKind::Flat},
        {"shelf slope -1", Band(HighShelf, 8000, 6.0, 1.0, -1), ResponseKind::Flat},
        {"crossover slope 4", Xover(HighPass, 100, Butterworth, 4), ResponseKind::Flat},
        {"crossover slope -1", Xover(LowPass, 5000, Butterworth, -1), ResponseKind::Flat},
        {"alignment 3", Xover(LowPass, 5000, 3, 0), ResponseKind::Flat},
        {"alignment -1", Xover(HighPass, 100, -1, 0), ResponseKind::Flat},
        {"type 7", Band(7, 1000, 6.0), ResponseKind::Unchanged},
        {"type -1", Band(-1, 1000, 6.0), ResponseKind::Unchanged},
        {"type 5, bypassed", bypassed(Band(5, 1000, 6.0)), ResponseKind::Unchanged},
    };
    for (const Case& c : cases) {
        SectionCascade sc;
        EXPECT_EQ(DesignFilter(c.P, sc), c.Kind) << c.What;
        ResponseArray r;
        // Filled with 7, which no case computes, so untouched points can be counted.
        r.fill(7.0);
        ComputeResponse(c.P, r);
        int zeros = 0, sevens = 0;
        for (double v : r) {
            zeros += v == 0.0;
            sevens += v == 7.0;
        }
        switch (c.Kind) {
        case ResponseKind::Flat:
            EXPECT_EQ(zeros, GridPoints) << c.What;
            break;
        case ResponseKind::Unchanged:
            EXPECT_EQ(sevens, GridPoints) << c.What;
            break;
        case ResponseKind::Cascade:
            // For a cascade this only checks that every point was written, not the levels.
            EXPECT_EQ(sevens, 0) << c.What;
            break;
        }
    }
}

TEST(FilterMathTest, FastEvaluationMatchesThePlainFormulaOnRandomFilters) {
    // A fixed seed makes every run test the same 3000 filters.
    std::mt19937 rng(760);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 3000; ++n) {
        FilterParams p;
        p.Type = pick(0, 4);
        // Both ends of the range are where the cancellations are worst.
        const int f = pick(0, 9);
        p.Freq = f == 0 ? pick(20, 40) : f == 1 ? pick(15000, 20000) : pick(20, 20000);
        // Gain runs from -30 to +15 dB in 0.1 dB steps; bandwidth from 0.05 to 3.00 in 0.01 steps.
        p.Gain = pick(0, 450) * 0.1 - 30;
        p.Bypass = 0;
        p.Bandwidth = pick(0, 295) * 0.01 + 0.05;
        p.XoverType = pick(0, 2);
        // Shelves get slope 0 or 1 and other types 0 to 3, the ranges the dispatch test shows as
        // designable.
        p.Slope = p.Type == LowShelf || p.Type == HighShelf ? pick(0, 1) : pick(0, 3);
        SectionCascade c;
        // Draws that design no cascade, such as a 20 Hz high-pass, are skipped.
        if (DesignFilter(p, c) != ResponseKind::Cascade) {
            continue;
        }
        ExpectMatchesPlain(c, Describe(p));
        // Stops at the first failed point instead of reporting for thousands of filters.
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(FilterMathTest, FastEvaluationMatchesThePlainFormulaAtTheExtremes) {
    const FilterParams cases[] = {
        Xover(HighPass, 20000, Butterworth, 3), // some 480 dB down at the bottom of the grid
        Xover(HighPass, 20000, LinkwitzRiley, 3),
        Xover(HighPass, 21, Bessel, 3),
        Xover(LowPass, 21, LinkwitzRiley, 3), // poles next to z = 1
        Xover(LowPass, 21, Bessel, 3),
        Xover(LowPass, 19999, Butterworth, 3),
        Band(Peaking, 20, 15.0, 0.05),
        Band(Peaking, 20, -30.0, 3.0),
        Band(Peaking, 20000, -30.0, 0.05),
        Band(LowShelf, 20, 15.0, 1.0, 1),
        Band(HighShelf, 20000, -30.0, 1.0, 0),
    };
    for (const FilterParams& p : cases) {
        SectionCascade c;
        ASSERT_EQ(DesignFilter(p, c), ResponseKind::Cascade) << Describe(p);
        ExpectMatchesPlain(c, Describe(p));
    }
}

// Sections no designed filter has, whose power products leave the double
// range: the evaluation must still give the plain formula's levels.
TEST(FilterMathTest, ProductsOutsideTheDoubleRangeStillMatchThePlainFormula) {
    // Builds a cascade straight from sections, bypassing DesignFilter.
    auto cascade = [](std::initializer_list<Section> sections) {
        SectionCascade c;
        for (const Section& s : sections) {
            c.Sections[c.Count++] = s;
        }
        return c;
    };
    // The case names use the first coefficient as a numerator scale and the fourth as a
    // denominator term; 1e100 on its own is +2000 dB.
    const Section huge{1e100, 0, 0, 0, 0};  // +2000 dB alone, fine
    const Section tiny{1e-100, 0, 0, 0, 0}; // -2000 dB alone, fine
    struct Case {
        const char* What;
        SectionCascade C;
    };
    const Case cases[] = {
        {"numerator product overflows", cascade({huge, huge})},
        {"numerator product underflows", cascade({tiny, tiny})},
        {"denominator product overflows", cascade({{1, 0, 0, 1e100, 0}, {1, 0, 0, 1e100, 0}})},
        {"a zero everywhere", cascade({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}})},
        {"a pole everywhere", cascade({{1, 0, 0, 0, 0}, {1, 0, 0, 1, 0}})},
        {"undefined coefficients", cascade({{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0}})},
    };
    for (const Case& c : cases) {
        ResponseArray fast;
        EvaluateCascade(c.C, fast);
        for (int i = 0; i < GridPoints; ++i) {
            const double plain = PlainLevel(c.C, i);
            // NaN never equals itself, so NaN points are checked with isnan rather than ASSERT_EQ.
            if (std::isnan(plain)) {
                ASSERT_TRUE(std::isnan(fast[i])) << c.What << " at grid index " << i;
            } else if (std::isinf(plain)) {
                ASSERT_EQ(fast[i], plain) << c.What << " at grid index " << i;
            } else {
                ASSERT_NEAR(fast[i], plain, 1e-9) << c.What << " at grid index " << i;
            }
        }
    }
}

TEST(FilterMathTest, EmptyCascadeIsFlat) {
    ResponseArray r;
    r.fill(7.0);
    // A default cascade holds no sections, so every point must be written as exactly 0 dB.
    EvaluateCascade(SectionCascade{}, r);
    for (double v : r) {
        ASSERT_EQ(v, 0.0);
    }
}

// The vectorised log on its own, over the whole normal range, across the
// mantissa boundaries it reduces at, and with lengths that leave a tail.
TEST(FilterMathTest, PowerRatioToDbAcrossTheNormalRange) {
    // The limits of the normal range, and the values 1, 2, sqrt(2) and sqrt(0.5) together with
    // their nearest neighbours on both sides.
    std::vector<double> values = {DBL_MIN,        DBL_MAX,        1.0,    2.0,  0.5,
                                  std::sqrt(2.0), std::sqrt(0.5), 1e-300, 1e300};
    for (double v : {1.0, std::sqrt(2.0), std::sqrt(0.5), 2.0}) {
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, 10.0));
    }
    std::mt19937 rng(96);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-1000, 1000);
    // Random values with exponents from -1000 to 1000 fill the set to 200.
    while (values.size() < 200) {
        values.push_back(std::ldexp(mantissa(rng), exponent(rng)));
    }
    // Lengths around 8 and odd lengths such as 37 and 199 exercise the tail handling.
    for (int n : {1, 7, 8, 9, 37, 199}) {
        std::vector<double> num(values.begin(), values.begin() + n);
        // The denominators run backwards through the same values, so each ratio pairs values from
        // opposite ends, e.g. DBL_MIN over the last random value.
        std::vector<double> den(values.rbegin(), values.rbegin() + n);
        std::vector<double> db(n);
        PowerRatioToDb(num.data(), den.data(), db.data(), n);
        for (int i = 0; i < n; ++i) {
            const double expected = 10 * std::log10(num[i]) - 10 * std::log10(den[i]);
            // The tolerance is 1e-12 dB absolute plus 1e-15 relative, which covers results as
            // large as about 6000 dB.
            ASSERT_NEAR(db[i], expected, 1e-12 + 1e-15 * std::fabs(expected))
                << num[i] << " / " << den[i] << ", length " << n;
        }
    }
}

} // namespace
