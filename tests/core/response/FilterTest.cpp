// CFilter and CEQ: setters, the octave send step, handles and drag steps.
#include <gtest/gtest.h>

#include <vector>

#include "EQ.h"
#include "GraphDrag.h"

namespace {

constexpr int W = 900; // 300 pixels a decade
constexpr int H = 240; // 4 pixels a dB
const GRect Plot{35, 10, 35 + W, 10 + H};

bool AllZero(const ResponseArray& r) {
    for (double v : r)
        if (v != 0.0)
            return false;
    return true;
}

TEST(FilterTest, SendStepMovesACrossoverOneOctaveAFrame) {
    struct Case {
        int Type, Freq, SentFreq;
        std::vector<int> Steps;
    };
    const Case cases[] = {
        {CFilter::HighPass, 8000, 20, {40, 80, 160, 320, 640, 1280, 2560, 5120, 8000}},
        {CFilter::LowPass, 20, 20000, {10000, 5000, 2500, 1250, 625, 312, 156, 78, 39, 20}},
    };
    for (const Case& c : cases) {
        CEQ eq;
        CFilter& f = c.Type == CFilter::HighPass ? eq.HighPass() : eq.LowPass();
        f.AssignFields({c.Type, c.Freq, c.SentFreq, 0.0, 1, 0.05, 2, 0, 6});
        f.SetDirty(1);
        for (int expected : c.Steps) {
            f.StepSentFreq(0);
            EXPECT_EQ(f.SentFreq(), expected);
            EXPECT_EQ(f.Dirty(), 1) << "still on its way at " << expected;
        }
        f.StepSentFreq(0);
        EXPECT_EQ(f.Dirty(), 0);
        EXPECT_EQ(f.SentFreq(), c.Freq);
    }
    CFilter band;
    band.SetFreq(5000);
    band.StepSentFreq(0);
    EXPECT_EQ(band.Dirty(), 0) << "a band is clean after one frame";
}

// The design waits until the response is asked for; a type without a design
// (a damaged file) still keeps the curve of the last fields that had one,
// however many changes came between, and never the curve of older fields.
TEST(FilterTest, ATypeWithoutADesignKeepsTheLastDesignedCurve) {
    const FilterFields first{CFilter::Peaking, 100, 100, 6.0, 0, 1.0, 2, 0, 0};
    const FilterFields last{CFilter::Peaking, 5000, 5000, -9.0, 0, 0.5, 2, 0, 0};
    FilterFields damaged = last;
    damaged.Type = 7;

    CFilter eager, deferred, expected;
    expected.AssignFields(last);
    eager.AssignFields(first);
    (void)eager.Response(); // the first curve drawn
    eager.AssignFields(last);
    eager.AssignFields(damaged);
    deferred.AssignFields(first);
    deferred.AssignFields(last);
    deferred.AssignFields(damaged); // nothing drawn in between
    EXPECT_FALSE(AllZero(expected.Response()));
    EXPECT_EQ(eager.Response(), expected.Response());
    EXPECT_EQ(deferred.Response(), expected.Response());
}

// A band from a reply is set in one step; it must leave the filter exactly
// as the five setters one after another do: fields, curve, mark, handles.
TEST(FilterTest, SetBandEqualsTheSettersInTurn) {
    struct Case {
        const char* Name;
        FilterFields Before;
        int EqBand;
        int Hz, GainCode, BandwidthCode, Slope, Type;
    };
    const int zeroDb = EqGainCodeOf(0.0);
    const Case cases[] = {
        {"peaking to a low shelf above 2 kHz",
         {CFilter::Peaking, 100, 100, 6.0, 0, 1.0, 2, 0, 1},
         1,
         8000,
         420,
         40,
         1,
         CFilter::LowShelf},
        {"high shelf to one below 2 kHz",
         {CFilter::HighShelf, 4000, 4000, -3.0, 0, 0.5, 2, 1, 2},
         1,
         500,
         100,
         200,
         0,
         CFilter::HighShelf},
        {"a gain of 0 dB bypasses",
         {CFilter::Peaking, 1000, 1000, 6.0, 0, 1.0, 2, 0, 3},
         1,
         1000,
         zeroDb,
         0,
         0,
         CFilter::Peaking},
        {"from a type with no design",
         {7, 300, 300, 4.0, 0, 2.0, 2, 0, 4},
         1,
         20000,
         EqGainMaxCode,
         BandwidthMaxCode,
         1,
         CFilter::Peaking},
        {"a crossover slot given a band",
         {CFilter::HighPass, 80, 80, 0.0, 1, 0.05, 1, 2, 6},
         0,
         20,
         0,
         0,
         0,
         CFilter::Peaking},
    };
    for (const Case& c : cases) {
        CFilter stepwise, together;
        for (CFilter* f : {&stepwise, &together}) {
            f->SetEqBand(c.EqBand);
            f->SetGraphRect(Plot);
            f->AssignFields(c.Before);
        }
        stepwise.SetFreq(c.Hz);
        stepwise.SetGainCode(c.GainCode);
        stepwise.SetBandwidthCode(c.BandwidthCode);
        stepwise.SetSlope(c.Slope);
        stepwise.SetType(c.Type);
        together.SetBand(c.Hz, c.GainCode, c.BandwidthCode, c.Slope, c.Type);
        EXPECT_EQ(together.Fields(), stepwise.Fields()) << c.Name;
        EXPECT_EQ(together.Dirty(), stepwise.Dirty()) << c.Name;
        EXPECT_EQ(together.MainHandle(), stepwise.MainHandle()) << c.Name;
        EXPECT_EQ(together.LowerBwHandle(), stepwise.LowerBwHandle()) << c.Name;
        EXPECT_EQ(together.UpperBwHandle(), stepwise.UpperBwHandle()) << c.Name;
        EXPECT_EQ(together.Response(), stepwise.Response()) << c.Name;
    }
}

TEST(FilterTest, TypeChangesHoldShelvesOnTheirSideOf2kHz) {
    struct Case {
        int From, Type, Expected;
    };
    const Case cases[] = {{5000, CFilter::LowShelf, 2000}, {100, CFilter::HighShelf, 2000},
                          {100, CFilter::LowShelf, 100},   {5000, CFilter::HighShelf, 5000},
                          {5000, CFilter::Peaking, 5000},  {100, CFilter::Peaking, 100}};
    for (const Case& c : cases) {
        CFilter f;
        f.SetFreq(c.From);
        f.SetType(c.Type);
        EXPECT_EQ(f.Freq(), c.Expected) << c.From << " type " << c.Type;
    }
}

TEST(FilterTest, GainCodeDecidesBypassAndCodesReadBack) {
    CFilter f;
    f.SetFreq(1000);
    f.SetGainCode(300);
    EXPECT_EQ(f.Gain(), 0.0);
    EXPECT_EQ(f.Bypass(), 1);
    EXPECT_TRUE(AllZero(f.Response()));
    f.SetGainCode(301);
    EXPECT_EQ(f.Bypass(), 0);
    EXPECT_NEAR(f.Response()[136], 0.1, 1e-9);
    EXPECT_EQ(f.Dirty(), 1);

    FilterFields fields = f.Fields();
    fields.Gain = -0.5;
    fields.Bandwidth = 0.35;
    f.AssignFields(fields);
    EXPECT_EQ(f.GainCode(), 295);
    EXPECT_EQ(f.BandwidthCode(), 30);
    for (int code = 0; code <= 450; ++code) {
        f.SetGainCode(code);
        ASSERT_EQ(f.GainCode(), code);
    }
    for (int code = 0; code <= 295; ++code) {
        f.SetBandwidthCode(code);
        ASSERT_EQ(f.BandwidthCode(), code);
    }
}

TEST(FilterTest, FreshCrossoversAreFlatAndMarked) {
    CEQ eq;
    EXPECT_TRUE(AllZero(eq.HighPass().Response()));
    EXPECT_TRUE(AllZero(eq.LowPass().Response()));
    EXPECT_EQ(eq.HighPass().Dirty(), 1);
    EXPECT_EQ(eq.LowPass().SentFreq(), 20000);
    EXPECT_EQ(eq.LowPass().BandIndex(), 6);
    eq.LowPass().SetFreq(19999);
    EXPECT_FALSE(AllZero(eq.LowPass().Response()));
}

TEST(FilterTest, CopyFromTakesParametersAndSendsTheNewFrequency) {
    CEQ a, b;
    a.Filter(1).SetType(CFilter::LowShelf);
    a.Filter(1).SetGainCode(330);
    a.HighPass().SetFreq(150);
    b.CopyFrom(a);
    EXPECT_EQ(b.Filter(1).Type(), CFilter::LowShelf);
    EXPECT_EQ(b.Filter(1).GainCode(), 330);
    EXPECT_EQ(b.HighPass().Freq(), 150);
    EXPECT_EQ(b.HighPass().SentFreq(), 150);
    EXPECT_EQ(b.Filter(1).Response(), a.Filter(1).Response());
}

// --- handles ----------------------------------------------------------------

TEST(FilterTest, BandHandlesStayInsideThePlotBounds) {
    struct Case {
        int Freq, GainCode, Bypass;
        GRect Main;
    };
    const Case cases[] = {
        // 1 kHz at 0 dB: x = 509, y = 80.
        {1000, 300, 1, {35 + 509 - 8, 10 + 80 - 8, 35 + 509 + 8, 10 + 80 + 8}},
        // +15 dB is 20 pixels from the top: the handle's top stays at the plot's top edge.
        {1000, 450, 0, {35 + 509 - 8, 10 + 12, 35 + 509 + 8, 10 + 28}},
        // 20 Hz: the handle may hang 8 pixels out on the left.
        {20, 150, 0, {35 - 8, 10 + 140 - 8, 35 + 8, 10 + 140 + 8}},
        // 20 kHz: the right edge stops 8 pixels past the plot.
        {20000, 300, 1, {35 + W + 8 - 16, 10 + 80 - 8, 35 + W + 8, 10 + 80 + 8}},
    };
    for (const Case& c : cases) {
        CFilter f;
        f.SetGraphRect(Plot);
        f.SetFreq(c.Freq);
        f.SetGainCode(c.GainCode);
        f.SetBypass(c.Bypass);
        EXPECT_EQ(f.MainHandle(), c.Main) << c.Freq << " Hz code " << c.GainCode;
        EXPECT_GE(f.MainHandle().Top, Plot.Top);
    }
}

TEST(FilterTest, BandwidthHandlesSitAtTheBandEdges) {
    CFilter f;
    f.SetGraphRect(Plot);
    f.SetFreq(1000);
    f.SetGainCode(360);     // +6 dB: handles 10 pixels below the centre
    f.SetBandwidthCode(95); // 1 octave
    const GPoint c = f.MainHandle().Centre();
    EXPECT_EQ(f.UpperBwHandle().Centre(), (GPoint{FreqToX(2000, W) + 35, c.Y + 10}));
    EXPECT_EQ(f.LowerBwHandle().Centre(), (GPoint{FreqToX(500, W) + 35, c.Y + 10}));
    f.SetGainCode(250);
    EXPECT_EQ(f.UpperBwHandle().Centre().Y, f.MainHandle().Centre().Y - 10);
}

TEST(FilterTest, CrossoverHandleRowsAreFixed) {
    CEQ eq;
    eq.SetGraphRect(Plot);
    EXPECT_EQ(eq.HighPass().MainHandle().Top, DbToY(5.0, H) + 10);
    EXPECT_EQ(eq.LowPass().MainHandle().Top, DbToY(-1.0, H) + 10);
    EXPECT_EQ(eq.LowPass().MainHandle().Right, 35 + W + 8);
}

// --- drags --------------------------------------------------------------------

GPoint At(int plotX, int plotY) {
    return {plotX + 35, plotY + 10};
}

// A band's main handle dragged from its centre.
int Drag(CFilter& f, GPoint cursor) {
    return GraphDrag::DragEq(f, cursor, {});
}

TEST(FilterTest, DraggingABandToTheZeroRowBypassesIt) {
    CFilter f;
    f.SetGraphRect(Plot);
    f.SetFreq(1000);
    f.SetGainCode(360);
    f.SetDirty(0);
    EXPECT_EQ(Drag(f, At(510, 80)), 1);
    EXPECT_EQ(f.Gain(), 0.0);
    EXPECT_EQ(f.Bypass(), 1);
    EXPECT_EQ(f.Dirty(), 1);
    EXPECT_TRUE(AllZero(f.Response()));
    EXPECT_EQ(Drag(f, At(510, 84)), 1); // one dB row lower
    EXPECT_EQ(f.Gain(), -1.0);
    EXPECT_EQ(f.Bypass(), 0);
    EXPECT_EQ(Drag(f, At(510, 84)), 0) << "no change, no notification";
    // The drag keeps to row H div 11 at the top (+14.75 dB here, rounded to 15) and -30 dB at the bottom.
    Drag(f, At(510, 0));
    EXPECT_EQ(f.Gain(), 15.0);
    Drag(f, At(510, H + 50));
    EXPECT_EQ(f.Gain(), -30.0);
}

TEST(FilterTest, DraggedShelvesStayOnTheirSide) {
    struct Case {
        int Type, PlotX;
    };
    const Case cases[] = {{CFilter::LowShelf, FreqToX(5000, W)}, {CFilter::HighShelf, FreqToX(100, W)}};
    for (const Case& c : cases) {
        CFilter f;
        f.SetGraphRect(Plot);
        f.SetType(c.Type);
        Drag(f, At(c.PlotX, 40));
        EXPECT_EQ(f.Freq(), 2000) << c.Type;
    }
}

TEST(FilterTest, BandwidthDragIsClampedAndSnapped) {
    CFilter f;
    f.SetGraphRect(Plot);
    f.SetFreq(1000);
    f.SetGainCode(360);
    using Edge = GraphDrag::Handle;
    EXPECT_EQ(GraphDrag::DragBandwidth(f, At(FreqToX(500, W), 0), Edge::Upper), 1); // past the centre
    EXPECT_EQ(f.BandwidthCode(), 0);
    EXPECT_DOUBLE_EQ(f.Bandwidth(), 0.05);
    GraphDrag::DragBandwidth(f, At(W, 0), Edge::Upper); // far out
    EXPECT_EQ(f.BandwidthCode(), 295);
    GraphDrag::DragBandwidth(f, At(FreqToX(250, W), 0), Edge::Lower);
    EXPECT_NEAR(f.Bandwidth(), 2.0, 0.011);
}

TEST(FilterTest, CrossoverDragsStopAtThePartner) {
    CEQ eq;
    eq.SetGraphRect(Plot);
    CFilter& hp = eq.HighPass();
    CFilter& lp = eq.LowPass();
    lp.SetFreq(2000);
    hp.SetFreq(200);
    // High-pass dragged past the low-pass stops there.
    EXPECT_EQ(GraphDrag::DragXover(hp, At(FreqToX(8000, W), 0), {}, lp.Freq()), 1);
    EXPECT_EQ(hp.Freq(), 2000);
    // Dragged to the left edge it switches off.
    EXPECT_EQ(GraphDrag::DragXover(hp, At(-5, 0), {}, lp.Freq()), 1);
    EXPECT_EQ(hp.Freq(), 20);
    EXPECT_TRUE(AllZero(hp.Response()));
    // Low-pass dragged below the high-pass stops there.
    hp.SetFreq(500);
    EXPECT_EQ(GraphDrag::DragXover(lp, At(FreqToX(100, W), 0), {}, hp.Freq()), 1);
    EXPECT_EQ(lp.Freq(), 500);
    EXPECT_EQ(GraphDrag::DragXover(lp, At(FreqToX(100, W), 0), {}, hp.Freq()), 1)
        << "the cursor frequency still differs";
    EXPECT_EQ(GraphDrag::DragXover(lp, At(W + 40, 0), {}, hp.Freq()), 1);
    EXPECT_EQ(lp.Freq(), 20000);
    EXPECT_TRUE(AllZero(lp.Response()));
}

} // namespace
