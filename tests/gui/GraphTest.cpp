#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "Audio_Data.h"
#include "FStatic.h"
#include "FormFont.h"
#include "GuiTestApp.h"

namespace {
struct Recorder : GraphOwner {
    std::vector<int> Calls;
    void GraphFilterChanged(int index) override { Calls.push_back(index); }
};

QPoint ToQPoint(GPoint p) {
    return {p.X, p.Y};
}

// A graph the size it has in the main window, on a device image whose
// channels have their bands spread out so every handle is separate.
class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Graph.setFont(FormFont());
        Graph.resize(792, 241);
        Graph.Attach(Device);
        Graph.InitGraph();
        for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
            CAudio_Channel& ch = Device.Channel(n);
            ch.SetCurveShown(1);
            for (int k = 0; k < CEQ::BandCount; ++k) {
                CFilter& band = ch.Eq().Filter(k);
                band.SetFreq(40 * (k + 1) * (k + 1) * (k + 1) + 10 * n);
                band.SetBandwidthCode(100);
                band.SetGainCode(300 + 30 * ((k + n) % 3) - 30);
            }
            ch.SetNameDirty(0);
        }
        Graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Graph));
        // The test drives the owner notification tick itself.
        Graph.findChild<QTimer*>(QStringLiteral("notifyTimer"))->stop();
    }

    const GraphLayout& L() const { return Graph.Layout(); }
    int RowOfDb(double db) const { return DbToY(db, L().PlotHeight()) + L().Plot.Top; }
    int ColumnOfFreq(double hz) const { return FreqToX(hz, L().PlotWidth()) + L().Plot.Left; }

    // Hover, press, move (in steps, as a hand does) and release.
    void Drag(QPoint from, QPoint to, int steps = 4) {
        QTest::mouseMove(&Graph, from);
        QTest::mousePress(&Graph, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(&Graph, from + (to - from) * i / steps);
        QTest::mouseRelease(&Graph, Qt::LeftButton, {}, to);
    }

    QApplication& App = GuiTestApp();
    CAudio_Data Device;
    CFStatic Graph;
};

// The composed frame must be what a full redraw gives, after a sequence of
// scenes that leaves old curves and handles behind in it.
struct CacheCase {
    const char* Name;
    int Mode;
    qreal Dpr;
    friend void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.Name; }
};

class GraphCacheTest : public GraphFixture, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(GraphCacheTest, CachedFrameEqualsFullRedrawPixelForPixel) {
    const CacheCase& c = GetParam();
    const QFont font = FormFont();
    GraphFrame frame;
    CFilter& band = Device.Output(0).Eq().Filter(2);
    const GraphScene before[] = {{&Device, ModeOutputEq, 0, 0, &band},
                                 {&Device, ModeOverview, 0, 0, nullptr}};
    for (const GraphScene& s : before)
        frame.Render(L(), font, s, c.Dpr);
    band.SetGainCode(420); // far from where it was
    Device.Input(1).Eq().HighPass().SetFreq(400);
    const GraphScene now{&Device, c.Mode, 1, 0, &band};
    frame.Render(L(), font, now, c.Dpr);
    const QImage full = GraphPaint::Full(L(), font, now, c.Dpr);
    ASSERT_EQ(frame.Image().size(), full.size());
    EXPECT_TRUE(frame.Image() == full) << c.Name;
    EXPECT_EQ(frame.Cache().Builds(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphCacheTest,
                         ::testing::Values(CacheCase{"overview 1x", ModeOverview, 1.0},
                                           CacheCase{"overview 2x", ModeOverview, 2.0},
                                           CacheCase{"output EQ 1x", ModeOutputEq, 1.0},
                                           CacheCase{"output EQ 2x", ModeOutputEq, 2.0},
                                           CacheCase{"input crossover 2x", ModeInputXover, 2.0},
                                           CacheCase{"output curve 1x", ModeOutputCurve, 1.0},
                                           CacheCase{"overview 1.5x", ModeOverview, 1.5},
                                           CacheCase{"output EQ 1.25x", ModeOutputEq, 1.25}),
                         [](const auto& info) {
                             std::string n = info.param.Name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST_F(GraphFixture, WidgetPaintShowsTheComposedFrame) {
    Graph.SetViewMode(ModeOutputEq);
    QTest::mouseMove(&Graph, ToQPoint(Device.Output(0).Eq().Filter(1).MainHandle().Centre()));
    const QImage shown = Graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == GraphPaint::Full(L(), Graph.font(), Graph.Scene(), 1.0));
}

// View 4 (and any unknown view) has no drawing: what was shown stays.
TEST_F(GraphFixture, AViewWithoutADrawingLeavesThePlotAsItWas) {
    Graph.SetViewMode(ModeOutputEq);
    QTest::mouseMove(&Graph, QPoint(2, 2)); // away from every handle
    QCoreApplication::processEvents();
    const QImage before = Graph.grab().toImage();
    for (int mode : {4, 9}) {
        Graph.SetViewMode(mode);
        Device.Output(0).Eq().Filter(1).SetGainCode(420);
        Graph.Redraw();
        EXPECT_TRUE(Graph.grab().toImage() == before) << mode;
    }
}

TEST_F(GraphFixture, StaticLayerIsBuiltOnlyForANewSizeOrRatio) {
    Graph.SetViewMode(ModeOutputEq);
    const QPoint handle = ToQPoint(Device.Output(0).Eq().Filter(3).MainHandle().Centre());
    Drag(handle, handle + QPoint(60, 30), 10);
    Graph.grab();
    const int builds = Graph.StaticLayerBuilds();
    Drag(handle + QPoint(60, 30), handle, 10);
    Graph.SetViewMode(ModeOverview);
    Graph.grab();
    EXPECT_EQ(Graph.StaticLayerBuilds(), builds);

    Graph.resize(700, 200);
    Graph.grab();
    EXPECT_EQ(Graph.StaticLayerBuilds(), builds + 1);
    Graph.setFont(FormFont(14));
    Graph.grab();
    EXPECT_EQ(Graph.StaticLayerBuilds(), builds + 2);
}

// A flat curve must be exactly one device row in every column: a pen that
// scales with the ratio would give two rows at 2x.
TEST_F(GraphFixture, CurveIsOneDevicePixelWide) {
    CAudio_Data flat;
    flat.SetGraphRect(L().Plot);
    const QFont font = FormFont();
    for (qreal dpr : {1.0, 2.0}) {
        const QImage grid = GraphPaint::Full(L(), font, {}, dpr);
        const QImage drawn = GraphPaint::Full(L(), font, {&flat, ModeInputGain, 0, 0, nullptr}, dpr);
        const int left = static_cast<int>((L().Plot.Left + 20) * dpr);
        const int right = static_cast<int>((L().Plot.Right - 20) * dpr);
        for (int x = left; x < right; ++x) {
            int touched = 0;
            for (int y = 0; y < drawn.height(); ++y)
                touched += drawn.pixel(x, y) != grid.pixel(x, y) ? 1 : 0;
            ASSERT_EQ(touched, 1) << "column " << x << " at " << dpr << "x";
        }
    }
}

TEST_F(GraphFixture, BandDragMovesTheBandMarksItAndTellsTheOwnerOncePerTick) {
    Recorder owner;
    Graph.SetOwner(&owner);
    Graph.SetViewMode(ModeOutputEq);
    CFilter& band = Device.Output(0).Eq().Filter(2);
    band.SetDirty(0);
    const QPoint from = ToQPoint(band.MainHandle().Centre());
    const QPoint to(ColumnOfFreq(2500), RowOfDb(-6.0));
    Drag(from, to);

    EXPECT_EQ(band.Freq(), XToFreq(to.x() - L().Plot.Left, L().PlotWidth()));
    EXPECT_DOUBLE_EQ(band.Gain(), -6.0);
    EXPECT_EQ(band.Dirty(), 1);
    EXPECT_TRUE(owner.Calls.empty()) << "the owner hears of drags only on the timer";

    Graph.NotifyTick();
    Graph.NotifyTick();
    EXPECT_EQ(owner.Calls, std::vector<int>{2});

    Drag(to, to + QPoint(40, 0));
    Graph.NotifyTick();
    EXPECT_EQ(owner.Calls, (std::vector<int>{2, 2}));
    Graph.ReleaseOwner(&owner);
}

TEST_F(GraphFixture, ZeroDbRowBypassesTheBandAndOneDbLowerDoesNot) {
    Graph.SetViewMode(ModeOutputEq);
    CFilter& band = Device.Output(0).Eq().Filter(3);
    const QPoint from = ToQPoint(band.MainHandle().Centre());
    const QPoint zero(from.x(), RowOfDb(0.0));
    Drag(from, zero);
    EXPECT_DOUBLE_EQ(band.Gain(), 0.0);
    EXPECT_EQ(band.Bypass(), 1);

    const QPoint lower(zero.x(), RowOfDb(-1.0));
    Drag(ToQPoint(band.MainHandle().Centre()), lower);
    EXPECT_DOUBLE_EQ(band.Gain(), -1.0);
    EXPECT_EQ(band.Bypass(), 0);
}

struct ShelfCase {
    int Type;
    double TargetHz;
    friend void PrintTo(const ShelfCase& c, std::ostream* os) {
        *os << (c.Type == CFilter::LowShelf ? "low shelf to " : "high shelf to ") << c.TargetHz << " Hz";
    }
};

class ShelfDragTest : public GraphFixture, public ::testing::WithParamInterface<ShelfCase> {};

TEST_P(ShelfDragTest, ShelvesStayOnTheirSideOf2000Hz) {
    Graph.SetViewMode(ModeOutputEq);
    CFilter& band = Device.Output(1).Eq().Filter(1);
    Graph.SelectOutput(1);
    band.SetType(GetParam().Type);
    const QPoint from = ToQPoint(band.MainHandle().Centre());
    Drag(from, QPoint(ColumnOfFreq(GetParam().TargetHz), from.y()));
    EXPECT_EQ(band.Freq(), CFilter::ShelfSplitHz);
}

INSTANTIATE_TEST_SUITE_P(Shelves, ShelfDragTest,
                         ::testing::Values(ShelfCase{CFilter::LowShelf, 5000},
                                           ShelfCase{CFilter::HighShelf, 100}));

TEST_F(GraphFixture, BandwidthHandlesClampAndAShelfHasNone) {
    Graph.SetViewMode(ModeOutputEq);
    CFilter& band = Device.Output(0).Eq().Filter(2);
    // Select the band by hovering its handle; its bandwidth handles appear.
    QTest::mouseMove(&Graph, ToQPoint(band.MainHandle().Centre()));
    ASSERT_EQ(Graph.Selected(), &band);

    Drag(ToQPoint(band.LowerBwHandle().Centre()), ToQPoint(band.MainHandle().Centre()) + QPoint(30, 0));
    EXPECT_DOUBLE_EQ(band.Bandwidth(), 0.05);
    Drag(ToQPoint(band.UpperBwHandle().Centre()),
         QPoint(L().Plot.Right - 1, band.UpperBwHandle().Centre().Y));
    EXPECT_DOUBLE_EQ(band.Bandwidth(), 3.0);

    band.SetType(CFilter::LowShelf);
    const double before = band.Bandwidth();
    Drag(ToQPoint(band.LowerBwHandle().Centre()), ToQPoint(band.LowerBwHandle().Centre()) - QPoint(80, 0));
    EXPECT_DOUBLE_EQ(band.Bandwidth(), before);
}

TEST_F(GraphFixture, HighPassSwitchesOffAtTheLeftEdgeAndNeverPassesTheLowPass) {
    Graph.SetViewMode(ModeOutputXover);
    CEQ& eq = Device.Output(0).Eq();
    CFilter& hp = eq.HighPass();
    CFilter& lp = eq.LowPass();
    hp.SetFreq(200);
    lp.SetFreq(2000);

    Drag(ToQPoint(hp.MainHandle().Centre()), QPoint(ColumnOfFreq(8000), hp.MainHandle().Centre().Y));
    EXPECT_EQ(hp.Freq(), 2000) << "stopped at the low-pass";

    Drag(ToQPoint(lp.MainHandle().Centre()), QPoint(ColumnOfFreq(50), lp.MainHandle().Centre().Y));
    EXPECT_EQ(lp.Freq(), 2000) << "stopped at the high-pass";

    Drag(ToQPoint(hp.MainHandle().Centre()), QPoint(L().Plot.Left - 20, hp.MainHandle().Centre().Y));
    EXPECT_EQ(hp.Freq(), 20) << "the left edge switches it off";
}

TEST_F(GraphFixture, OverviewAndCurveOnlyViewsIgnoreTheMouse) {
    for (int mode : {int(ModeOverview), int(ModeInputGain), int(ModeOutputCurve)}) {
        Graph.SetViewMode(mode);
        const auto before = Device.Output(0).Eq().Stored();
        const auto beforeIn = Device.Input(0).Eq().Stored();
        const QPoint from = ToQPoint(Device.Output(0).Eq().Filter(2).MainHandle().Centre());
        Drag(from, from + QPoint(50, 40));
        EXPECT_EQ(Device.Output(0).Eq().Stored(), before);
        EXPECT_EQ(Device.Input(0).Eq().Stored(), beforeIn);
        EXPECT_FALSE(Graph.Hovering());
    }
}

TEST_F(GraphFixture, MoveCursorOnlyOverAHandle) {
    Graph.SetViewMode(ModeOutputEq);
    const QPoint handle = ToQPoint(Device.Output(0).Eq().Filter(4).MainHandle().Centre());
    QTest::mouseMove(&Graph, handle);
    EXPECT_EQ(Graph.cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(&Graph, QPoint(L().Plot.Left + 3, L().Plot.Bottom - 3));
    EXPECT_EQ(Graph.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(GraphFixture, NotificationTimerRunsEvery300Ms) {
    CFStatic fresh;
    fresh.Attach(Device);
    fresh.InitGraph();
    const QTimer* timer = fresh.findChild<QTimer*>(QStringLiteral("notifyTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 300);
}
} // namespace
