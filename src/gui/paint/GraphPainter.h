#pragma once

#include <array>
#include <span>

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "GraphLayout.h"

class CAudio_Data;
class CAudio_Channel;
class CFilter;
class QFont;
class QPainter;

// View modes of the response graph.
enum GraphMode : int {
    ModeOverview = 0,
    ModeInputEq = 1,
    ModeOutputEq = 2,
    ModeOutputXover = 3,
    ModeInputGain = 5,
    ModeOutputCurve = 6,
    ModeInputXover = 7,
};

// What the moving part of the graph shows.
struct GraphScene {
    CAudio_Data* Device = nullptr;
    int Mode = ModeOverview;
    int InputIndex = 0;
    int OutputIndex = 0;
    const CFilter* Selected = nullptr;
};

// The handle labels "1" .. "6", "H" and "L", white on an opaque black box,
// rendered once per font and device pixel ratio.
class GraphLabels {
public:
    void Prepare(const QFont& font, qreal dpr);
    // c is '1' .. '6', 'H' or 'L'.
    const QImage& Sprite(char c) const;

private:
    static int Slot(char c);
    std::array<QImage, 8> Sprites;
    QString FontKey;
    qreal Ratio = 0;
};

// The painting shared by the window's graph and the command-line plot.
namespace GraphPaint {
// Frame, axis labels and grid: everything that changes only with the size.
void StaticLayer(QPainter& p, const GraphLayout& layout, const QFont& font);
// Handles, labels and curves of the scene's mode, clipped to the plot, drawn
// into a 32-bit opaque image. The curves are recomputed first, which is why
// the scene's image is not const. Returns the logical rows it may have
// touched, as a rectangle across the plot (empty when nothing was drawn).
QRect MovingLayer(QImage& target, const GraphLayout& layout, const GraphLabels& labels,
                  const GraphScene& scene);
// The whole graph drawn from nothing, without any cache: what the window
// shows, and what the command-line plot writes.
QImage Full(const GraphLayout& layout, const QFont& font, const GraphScene& scene, qreal dpr);
// One channel's curve, antialiased, one device pixel wide.
void Curve(QImage& target, const GraphLayout& layout, const CAudio_Channel& channel);
} // namespace GraphPaint

// The static layer kept as a pixmap, so a drag repaints only the curves.
class GraphStaticCache {
public:
    // Blits the static layer, rebuilding it first when the size, the device
    // pixel ratio or the font differ from the cached one.
    void Draw(QPainter& p, const GraphLayout& layout, const QFont& font, qreal dpr);
    bool IsCurrent(const GraphLayout& layout, const QFont& font, qreal dpr) const;
    void Invalidate() { Pixmap = QPixmap(); }
    int Builds() const { return BuildCount; }

private:
    QPixmap Pixmap;
    GRect Client;
    QString FontKey;
    int BuildCount = 0;
};

// The whole graph composed in an image of its own: the static layer blitted
// from the cache, the moving layer written on top. Between frames only the
// rows the last moving layer touched are restored from the cache, and only
// the rows that changed need to reach the screen.
class GraphFrame {
public:
    // Brings the image up to date with the scenes, drawn one over the other;
    // returns the logical rectangle that changed.
    QRect Render(const GraphLayout& layout, const QFont& font, std::span<const GraphScene> scenes, qreal dpr);
    QRect Render(const GraphLayout& layout, const QFont& font, const GraphScene& scene, qreal dpr) {
        return Render(layout, font, std::span<const GraphScene>(&scene, 1), dpr);
    }
    const QImage& Image() const { return Composed; }
    // The next Render starts from a clean copy of the static layer.
    void Invalidate() { Composed = QImage(); }
    GraphStaticCache& Cache() { return StaticCache; }
    const GraphStaticCache& Cache() const { return StaticCache; }
    // The labels for the last rendered font and ratio.
    const GraphLabels& Labels() const { return LabelSprites; }
    GraphLabels& Labels() { return LabelSprites; }

private:
    GraphStaticCache StaticCache;
    GraphLabels LabelSprites;
    QImage Composed;
    QRect LastBand;
};
