// The response graph's paint cost: the cached grid alone, and a whole drag
// frame (one drag step, the grid, six curves and the band handles).
#if defined(QB760_BENCH_GUI)

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "Audio_Data.h"
#include "FormFont.h"
#include "GraphDrag.h"
#include "GraphPainter.h"

namespace {
// The graph's client size in the main window with the form font.
constexpr int ClientWidth = 792;
constexpr int ClientHeight = 241;

void EnsureGuiApp() {
    static int argc = 3;
    static char arg0[] = "qb760-bench";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

// Every channel bent a little so the six curves differ.
void ShapeCurves(CAudio_Data& image) {
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n) {
        CAudio_Channel& ch = image.Channel(n);
        ch.SetCurveShown(1);
        for (int k = 0; k < CEQ::BandCount; ++k) {
            CFilter& band = ch.Eq().Filter(k);
            band.SetFreq(60 * (k + 1) * (k + 1) + 20 * n);
            band.SetBandwidthCode(80 + 10 * k);
            band.SetGainCode(300 + 20 * ((k + n) % 5) - 40);
        }
        ch.Eq().HighPass().SetFreq(30 + 10 * n);
        ch.Eq().LowPass().SetFreq(15000 - 1000 * n);
    }
}

QImage Target(qreal dpr) {
    QImage img(QSize(ClientWidth, ClientHeight) * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    return img;
}

void BM_GraphGridBlit(benchmark::State& state) {
    EnsureGuiApp();
    const qreal dpr = static_cast<qreal>(state.range(0));
    const GraphLayout layout = GraphLayout::For(ClientWidth, ClientHeight);
    const QFont font = FormFont();
    GraphStaticCache cache;
    QImage target = Target(dpr);
    for (auto _ : state) {
        QPainter p(&target);
        cache.Draw(p, layout, font, dpr);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["rebuilds"] = cache.Builds();
}

// What the graph widget does per mouse move during a drag, with all six
// curves shown and the band handles drawn.
void BM_GraphDragFrame(benchmark::State& state) {
    EnsureGuiApp();
    const qreal dpr = static_cast<qreal>(state.range(0));
    const GraphLayout layout = GraphLayout::For(ClientWidth, ClientHeight);
    const QFont font = FormFont();
    GraphFrame frame;
    QImage target = Target(dpr);
    CAudio_Data image;
    image.SetGraphRect(layout.Plot);
    ShapeCurves(image);
    CFilter& band = image.Output(0).Eq().Filter(2);
    const GPoint start = band.MainHandle().Centre();
    const GraphScene scenes[] = {{&image, ModeOverview, 0, 0, nullptr}, {&image, ModeOutputEq, 0, 0, &band}};
    int step = 0;
    for (auto _ : state) {
        // The cursor wanders left and right and up and down by a few pixels.
        GraphDrag::DragEq(band, {start.X + (step % 40) - 20, start.Y + (step % 7) - 3}, {});
        ++step;
        const QRect changed = frame.Render(layout, font, scenes, dpr);
        // The widget's paint: the changed rows of the frame reach the screen.
        QPainter p(&target);
        p.setClipRect(changed);
        p.drawImage(0, 0, frame.Image());
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
} // namespace

BENCHMARK(BM_GraphGridBlit)->Arg(1)->Arg(2)->ArgName("dpr");
BENCHMARK(BM_GraphDragFrame)->Arg(1)->Arg(2)->ArgName("dpr");

#endif
