// GraphDrag: picking, hovering, holding and releasing handles; the filters
// change only through a drag step.
#include <gtest/gtest.h>

#include "GraphDrag.h"

namespace {

using Handle = GraphDrag::Handle;
using Step = GraphDrag::Step;

constexpr int W = 900;
constexpr int H = 240;

class GraphDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        Set.SetGraphRect({35, 10, 35 + W, 10 + H});
        const int freqs[CEQ::BandCount] = {50, 150, 500, 1500, 5000, 15000};
        for (int k = 0; k < CEQ::BandCount; ++k) {
            Set.Filter(k).SetFreq(freqs[k]);
            Set.Filter(k).SetBandwidthCode(95); // 1 octave: the edge handles sit clear of the main one
            Set.Filter(k).SetGainCode(360);
        }
        Set.HighPass().SetFreq(100);
        Set.LowPass().SetFreq(10000);
        Before = Set.Stored();
    }

    GPoint MainOf(int k) const { return Set.Filter(k).MainHandle().Centre(); }
    bool Untouched() const { return Set.Stored() == Before; }

    CEQ Set;
    CEQ::StoredFilters Before{};
    GraphDrag Drag;
};

TEST_F(GraphDragTest, HoverPressAndReleaseLeaveTheFiltersAlone) {
    const GPoint at = MainOf(2);
    auto m = Drag.MoveEq(Set, at);
    EXPECT_EQ(Drag.Picked(), 2);
    EXPECT_TRUE(Drag.Hovering());
    EXPECT_TRUE(Drag.Hovers(Handle::Main));
    EXPECT_EQ(m.Run, Step::None);
    EXPECT_TRUE(m.Redraw) << "a new pick is drawn";

    const GPoint grabbed{at.X + 3, at.Y - 2};
    ASSERT_TRUE(Drag.PressEq(Set, grabbed));
    EXPECT_TRUE(Drag.Holds(Handle::Main));
    EXPECT_EQ(Drag.Grab(), (GPoint{3, -2}));

    // Over its own handle the held band asks for a step; nothing runs it here.
    m = Drag.MoveEq(Set, grabbed);
    EXPECT_EQ(m.Run, Step::Eq);
    EXPECT_FALSE(m.Redraw);

    Drag.ReleaseEq(Set);
    EXPECT_FALSE(Drag.Holds(Handle::Main));
    EXPECT_EQ(Drag.Picked(), 2) << "the band stays selected in an EQ view";
    EXPECT_TRUE(Untouched());
}

TEST_F(GraphDragTest, HeldHandleKeepsDraggingOffItself) {
    const GPoint at = MainOf(2);
    Drag.MoveEq(Set, at);
    Drag.PressEq(Set, at);
    const GPoint away{at.X + 60, at.Y + 20};
    const auto m = Drag.MoveEq(Set, away);
    EXPECT_EQ(m.Run, Step::Eq);
    EXPECT_TRUE(m.Redraw);
    EXPECT_FALSE(Drag.Hovering());

    CFilter probe = Set.Filter(2);
    EXPECT_EQ(Drag.Run(m.Run, probe, away, 0), 1);
    EXPECT_GT(probe.Freq(), Set.Filter(2).Freq());
    EXPECT_LT(probe.Gain(), Set.Filter(2).Gain());
    EXPECT_TRUE(Untouched()) << "the step ran on a copy";
}

TEST_F(GraphDragTest, BandwidthEdgesDragOnlyPeakingBands) {
    for (const int type : {CFilter::Peaking, CFilter::LowShelf}) {
        Drag.Drop();
        Set.Filter(1).SetType(type);
        Set.Filter(1).SetBandwidthCode(95);
        Drag.MoveEq(Set, MainOf(1));
        const GPoint edge = Set.Filter(1).UpperBwHandle().Centre();
        Drag.MoveEq(Set, edge);
        EXPECT_TRUE(Drag.Hovers(Handle::Upper));
        EXPECT_FALSE(Drag.Hovers(Handle::Main));
        const bool peaking = type == CFilter::Peaking;
        EXPECT_EQ(Drag.PressEq(Set, edge), peaking) << type;
        EXPECT_EQ(Drag.Holds(Handle::Upper), peaking) << type;
        const GPoint out{edge.X + 100, edge.Y};
        const auto m = Drag.MoveEq(Set, out);
        EXPECT_EQ(m.Run, peaking ? Step::Bandwidth : Step::None) << type;
        if (peaking) {
            EXPECT_EQ(Drag.Run(m.Run, Set.Filter(1), out, 0), 1);
            EXPECT_GT(Set.Filter(1).Bandwidth(), 1.0);
            Drag.MoveEq(Set, Set.Filter(1).UpperBwHandle().Centre());
            Drag.ReleaseEq(Set);
            EXPECT_FALSE(Drag.Holds(Handle::Upper));
            EXPECT_FALSE(Drag.Hovering());
        }
    }
}

// An edge hovered during an earlier pick of the same band is forgotten: a
// second press on the main handle without a move starts no bandwidth drag.
TEST_F(GraphDragTest, ANewPickStartsClean) {
    Drag.MoveEq(Set, MainOf(2));
    Drag.MoveEq(Set, Set.Filter(2).LowerBwHandle().Centre());
    ASSERT_TRUE(Drag.Hovers(Handle::Lower));
    Drag.MoveEq(Set, MainOf(4));
    ASSERT_EQ(Drag.Picked(), 4);
    Drag.MoveEq(Set, MainOf(2));
    ASSERT_EQ(Drag.Picked(), 2);
    EXPECT_FALSE(Drag.Hovers(Handle::Lower));

    ASSERT_TRUE(Drag.PressEq(Set, MainOf(2)));
    Drag.ReleaseEq(Set);
    EXPECT_FALSE(Drag.PressEq(Set, MainOf(2)));
    EXPECT_FALSE(Drag.Holds(Handle::Lower));
    EXPECT_EQ(Drag.MoveEq(Set, {MainOf(2).X + 80, MainOf(2).Y}).Run, Step::None);
    EXPECT_TRUE(Untouched());
}

TEST_F(GraphDragTest, CrossoverPickEndsWhenTheCursorLeaves) {
    const GPoint hp = Set.HighPass().MainHandle().Centre();
    auto m = Drag.MoveXover(Set, hp);
    EXPECT_EQ(Drag.Picked(), CEQ::HighPassIndex);
    EXPECT_TRUE(m.Redraw);
    // Leaving without a press drops the pick.
    Drag.MoveXover(Set, {hp.X + 200, hp.Y});
    EXPECT_EQ(Drag.Picked(), GraphDrag::NoFilter);
    EXPECT_FALSE(Drag.Hovering());

    // Held, it drags off its handle and is dropped where the release leaves it.
    Drag.MoveXover(Set, hp);
    ASSERT_TRUE(Drag.PressXover(Set, hp));
    const GPoint away{hp.X + 200, hp.Y};
    m = Drag.MoveXover(Set, away);
    EXPECT_EQ(m.Run, Step::Xover);
    EXPECT_TRUE(Drag.Hovering());
    EXPECT_EQ(Drag.Run(m.Run, Set.HighPass(), away, Set.LowPass().Freq()), 1);
    EXPECT_GT(Set.HighPass().Freq(), 100);
    Drag.ReleaseXover(Set, {away.X + 300, away.Y});
    EXPECT_EQ(Drag.Picked(), GraphDrag::NoFilter);
    EXPECT_FALSE(Drag.Holds(Handle::Main));

    // Released on its handle it stays picked and hovered.
    const GPoint lp = Set.LowPass().MainHandle().Centre();
    Drag.MoveXover(Set, lp);
    Drag.PressXover(Set, lp);
    Drag.ReleaseXover(Set, lp);
    EXPECT_EQ(Drag.Picked(), CEQ::LowPassIndex);
    EXPECT_TRUE(Drag.Hovers(Handle::Main));
    EXPECT_FALSE(Drag.Holds(Handle::Main));
}

} // namespace
