#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
// Inclusive device pixel bounds of a logical clip within the image.
struct DeviceClip {
    int Left, Top, Right, Bottom;
    bool Empty() const { return Left > Right || Top > Bottom; }
};

DeviceClip Unclamped(const QImage& img, const GRect& r) {
    const double dpr = img.devicePixelRatio();
    const auto dev = [dpr](int v) { return static_cast<int>(std::ceil(v * dpr)); };
    return {dev(r.Left), dev(r.Top), dev(r.Right) - 1, dev(r.Bottom) - 1};
}

DeviceClip ToDevice(const QImage& img, const GRect& clip) {
    const DeviceClip d = Unclamped(img, clip);
    return {std::max(d.Left, 0), std::max(d.Top, 0), std::min(d.Right, img.width() - 1),
            std::min(d.Bottom, img.height() - 1)};
}

struct Raster {
    uchar* Bits;
    qsizetype Stride;
    DeviceClip C;
    quint32 ColourRB, ColourG;

    // coverage a in 0..256; the pixel must be inside. Red and blue share one
    // multiply: each lane's product stays below 2^16.
    void BlendIn(int x, int y, int a) {
        quint32* px = reinterpret_cast<quint32*>(Bits + y * Stride) + x;
        const quint32 d = *px;
        const quint32 na = 256u - static_cast<quint32>(a);
        const quint32 ua = static_cast<quint32>(a);
        const quint32 rb = ((ColourRB * ua + (d & 0xFF00FFu) * na) >> 8) & 0xFF00FFu;
        const quint32 g = ((ColourG * ua + (d & 0x00FF00u) * na) >> 8) & 0x00FF00u;
        *px = 0xFF000000u | rb | g;
    }

    void Blend(int x, int y, int coverage) {
        if (x < C.Left || x > C.Right || y < C.Top || y > C.Bottom || coverage <= 0)
            return;
        BlendIn(x, y, std::min(coverage, 256));
    }

    void Plot(bool steep, int major, int minor, double coverage) {
        const int c = static_cast<int>(coverage * 256.0 + 0.5);
        if (steep)
            Blend(minor, major, c);
        else
            Blend(major, minor, c);
    }

    // The common case: whole-pixel endpoints and the segment inside the
    // clip. The segment owns its first point and the run up to its last;
    // the next segment draws the last, so no joint is blended twice.
    template <bool Steep> void InsideRun(int x0, int y0, int x1, int y1) {
        const auto plot = [this](int major, int minor, int a) {
            if constexpr (Steep)
                BlendIn(minor, major, a);
            else
                BlendIn(major, minor, a);
        };
        plot(x0, y0, 256);
        if (x1 == x0)
            return;
        const int dir = x1 > x0 ? 1 : -1;
        const int step = static_cast<int>(std::lround((y1 - y0) * 65536.0 / std::abs(x1 - x0)));
        int y = y0 * 65536 + step;
        for (int x = x0 + dir; x != x1; x += dir, y += step) {
            const int iy = y >> 16;
            const int f = (y >> 8) & 0xFF;
            plot(x, iy, 256 - f);
            if (f)
                plot(x, iy + 1, f);
        }
    }

    void InsideLine(int x0, int y0, int x1, int y1) {
        if (std::abs(y1 - y0) > std::abs(x1 - x0))
            InsideRun<true>(y0, x0, y1, x1);
        else
            InsideRun<false>(x0, y0, x1, y1);
    }

    bool Inside(int x0, int y0, int x1, int y1) const {
        return std::min(x0, x1) >= C.Left && std::max(x0, x1) <= C.Right && std::min(y0, y1) >= C.Top &&
               std::max(y0, y1) + 1 <= C.Bottom;
    }

    // Xiaolin Wu's line for clipped or fractional endpoints.
    void Line(double x0, double y0, double x1, double y1) {
        const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
        if (steep) {
            std::swap(x0, y0);
            std::swap(x1, y1);
        }
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const double dx = x1 - x0;
        const double gradient = dx == 0.0 ? 1.0 : (y1 - y0) / dx;
        const auto fpart = [](double v) { return v - std::floor(v); };

        const double xs = std::round(x0);
        const double ys = y0 + gradient * (xs - x0);
        const double gapS = 1.0 - fpart(x0 + 0.5);
        const int xStart = static_cast<int>(xs);
        Plot(steep, xStart, static_cast<int>(std::floor(ys)), (1.0 - fpart(ys)) * gapS);
        Plot(steep, xStart, static_cast<int>(std::floor(ys)) + 1, fpart(ys) * gapS);

        const double xe = std::round(x1);
        const double ye = y1 + gradient * (xe - x1);
        const double gapE = fpart(x1 + 0.5);
        const int xEnd = static_cast<int>(xe);
        if (xEnd != xStart) {
            Plot(steep, xEnd, static_cast<int>(std::floor(ye)), (1.0 - fpart(ye)) * gapE);
            Plot(steep, xEnd, static_cast<int>(std::floor(ye)) + 1, fpart(ye) * gapE);
        }

        // Only the part of the run inside the clip is walked.
        const int first = std::max(xStart + 1, steep ? C.Top : C.Left);
        const int last = std::min(xEnd - 1, steep ? C.Bottom : C.Right);
        double y = ys + gradient * (first - xs);
        for (int x = first; x <= last; ++x, y += gradient) {
            const double fl = std::floor(y);
            const double f = y - fl;
            const int iy = static_cast<int>(fl);
            Plot(steep, x, iy, 1.0 - f);
            Plot(steep, x, iy + 1, f);
        }
    }

    // Liang-Barsky against the clip grown by one pixel, so far-off segments
    // (steep filter skirts run thousands of pixels below the plot) cost
    // nothing and partial pixels at the border still get their share.
    bool ClipSegment(double& x0, double& y0, double& x1, double& y1) const {
        const double xmin = C.Left - 1.0, xmax = C.Right + 1.0, ymin = C.Top - 1.0, ymax = C.Bottom + 1.0;
        double t0 = 0.0, t1 = 1.0;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
        const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
        x1 = x0 + t1 * dx;
        y1 = y0 + t1 * dy;
        x0 = nx0;
        y0 = ny0;
        return true;
    }
};

void FillDevice(QImage& img, int left, int top, int right, int bottom, QRgb colour) {
    for (int y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::fill(row + left, row + right + 1, colour);
    }
}
} // namespace

void DrawCurve(QImage& target, std::span<const GPoint> points, const GRect& clip, QRgb colour) {
    if (points.size() < 2 || target.depth() != 32)
        return;
    const DeviceClip c = ToDevice(target, clip);
    if (c.Empty())
        return;
    // bits() detaches once here, not per pixel.
    Raster r{target.bits(), target.bytesPerLine(), c, colour & 0xFF00FFu, colour & 0x00FF00u};
    const double dpr = target.devicePixelRatio();
    const int whole = static_cast<int>(dpr);
    bool lastInside = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const GPoint a = points[i - 1];
        const GPoint b = points[i];
        if (whole == dpr) {
            const int x0 = a.X * whole, y0 = a.Y * whole, x1 = b.X * whole, y1 = b.Y * whole;
            lastInside = r.Inside(x0, y0, x1, y1);
            if (lastInside) {
                r.InsideLine(x0, y0, x1, y1);
                continue;
            }
        }
        double x0 = a.X * dpr, y0 = a.Y * dpr, x1 = b.X * dpr, y1 = b.Y * dpr;
        if (r.ClipSegment(x0, y0, x1, y1))
            r.Line(x0, y0, x1, y1);
    }
    if (lastInside) {
        const GPoint end = points.back();
        r.BlendIn(end.X * whole, end.Y * whole, 256);
    }
}

void OutlinedBox(QImage& target, const GRect& box, const GRect& clip, QRgb outline, QRgb fill) {
    const DeviceClip c = ToDevice(target, clip);
    const DeviceClip b = Unclamped(target, box); // before clipping, for its edges
    const int left = std::max(b.Left, c.Left), right = std::min(b.Right, c.Right);
    const int top = std::max(b.Top, c.Top), bottom = std::min(b.Bottom, c.Bottom);
    if (left > right || top > bottom)
        return;
    FillDevice(target, left, top, right, bottom, fill | 0xFF000000u);
    const QRgb o = outline | 0xFF000000u;
    if (b.Top >= top)
        FillDevice(target, left, b.Top, right, b.Top, o);
    if (b.Bottom <= bottom)
        FillDevice(target, left, b.Bottom, right, b.Bottom, o);
    if (b.Left >= left)
        FillDevice(target, b.Left, top, b.Left, bottom, o);
    if (b.Right <= right)
        FillDevice(target, b.Right, top, b.Right, bottom, o);
}

void BlitSprite(QImage& target, const QImage& sprite, int x, int y, const GRect& clip) {
    const DeviceClip c = ToDevice(target, clip);
    const int left = std::max(x, c.Left), right = std::min(x + sprite.width() - 1, c.Right);
    const int top = std::max(y, c.Top), bottom = std::min(y + sprite.height() - 1, c.Bottom);
    if (left > right || top > bottom)
        return;
    const std::size_t bytes = static_cast<std::size_t>(right - left + 1) * sizeof(QRgb);
    for (int row = top; row <= bottom; ++row)
        std::memcpy(reinterpret_cast<QRgb*>(target.scanLine(row)) + left,
                    reinterpret_cast<const QRgb*>(sprite.constScanLine(row - y)) + (left - x), bytes);
}
