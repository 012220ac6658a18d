#include "GraphPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Audio_Data.h"
#include "Raster.h"

namespace {
const QColor Black(0, 0, 0);
const QColor FrameGrey(100, 100, 100);
const QColor White(255, 255, 255);
const QColor MajorGrid(149, 149, 149);
const QColor MinorGrid(50, 50, 50);

QPen ThinPen(const QColor& c) {
    QPen pen(c, 1);
    pen.setCosmetic(true);
    return pen;
}

QRect ToQRect(const GRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// A rectangle whose outline lies on its first and last pixel rows and columns.
void OutlinedRect(QPainter& p, const GRect& r, const QColor& outline, const QColor& fill) {
    p.fillRect(ToQRect(r), fill);
    p.setPen(ThinPen(outline));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

// Text with its top-left corner at (x, y), on an opaque black box.
void TextAt(QPainter& p, int x, int y, const QString& text) {
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

void AxisLabels(QPainter& p, const GraphLayout& l) {
    const int h = l.PlotHeight();
    const int w = l.PlotWidth();
    const int q = h / 12;
    const int t = w / 3;
    p.setPen(FrameGrey);
    const struct {
        int Y;
        const char* Text;
    } levels[] = {{l.Client.Top + 5, "+20"}, {2 * q + 3, "+10"},  {4 * q + 3, "0dB"}, {6 * q + 5, "-10"},
                  {8 * q + 9, "-20"},        {10 * q + 9, "-30"}, {h, "-40"}};
    for (const auto& lv : levels)
        TextAt(p, 6, lv.Y, QString::fromLatin1(lv.Text));
    const struct {
        int X;
        const char* Text;
    } freqs[] = {{30, "20"},           {t - 150, "50"},    {t - 68, "100"},    {t + 20, "200"},
                 {2 * t - 155, "500"}, {2 * t - 60, "1K"}, {2 * t + 25, "2K"}, {w - 150, "5K"},
                 {w - 65, "10K"},      {w + 15, "20K"}};
    for (const auto& f : freqs)
        TextAt(p, f.X, l.Plot.Bottom, QString::fromLatin1(f.Text));
}

void Grid(QPainter& p, const GraphLayout& l) {
    const GRect& r = l.Plot;
    OutlinedRect(p, r, White, Black);
    p.save();
    p.setClipRect(ToQRect(r));
    for (int i = 1; i < GraphLayout::GridLines; ++i) {
        const int x = l.GridX[static_cast<std::size_t>(i)];
        p.setPen(ThinPen(GraphLayout::IsMajorGridLine(i) ? MajorGrid : MinorGrid));
        p.drawLine(x, r.Top, x, r.Bottom - 1);
    }
    for (int b = 1; b <= 12; ++b) {
        const int y = r.Top + static_cast<int>(r.Height() / 12.0 * b);
        p.setPen(ThinPen(b % 2 == 0 ? MajorGrid : MinorGrid));
        p.drawLine(r.Left, y, r.Right - 1, y);
    }
    p.restore();
}

enum class Align { Left, Centre, Right };

// A label sprite placed in a handle the way text aligned in a box would be.
void Label(QImage& target, const GraphLayout& l, const GraphLabels& labels, const GRect& box, Align align,
           char c) {
    const QImage& sprite = labels.Sprite(c);
    const qreal dpr = target.devicePixelRatio();
    const int left = static_cast<int>(std::ceil(box.Left * dpr));
    const int right = static_cast<int>(std::ceil(box.Right * dpr));
    int x = left;
    if (align == Align::Right)
        x = right - sprite.width();
    else if (align == Align::Centre)
        x = left + (right - left - sprite.width()) / 2;
    BlitSprite(target, sprite, x, static_cast<int>(std::ceil(box.Top * dpr)), l.Plot);
}

void BandLabels(QImage& target, const GraphLayout& l, const GraphLabels& labels, const CEQ& eq) {
    // Lower bands last, so they end up on top where handles overlap.
    for (int k = CEQ::BandCount - 1; k >= 0; --k) {
        const CFilter& band = eq.Filter(k);
        const GRect& h = band.MainHandle();
        Align align = Align::Right;
        if (h.Right >= l.Plot.Right)
            align = Align::Left;
        else if (band.Freq() > MinFreqHz)
            align = Align::Centre;
        Label(target, l, labels, h, align, static_cast<char>('1' + k));
    }
}

void XoverLabels(QImage& target, const GraphLayout& l, const GraphLabels& labels, const CEQ& eq) {
    const CFilter& hp = eq.HighPass();
    Align hAlign = Align::Centre;
    if (hp.Freq() <= MinFreqHz)
        hAlign = Align::Right;
    else if (hp.Freq() == MaxFreqHz)
        hAlign = Align::Left;
    Label(target, l, labels, hp.MainHandle(), hAlign, 'H');
    const CFilter& lp = eq.LowPass();
    Align lAlign = Align::Right;
    if (lp.Freq() == MaxFreqHz)
        lAlign = Align::Left;
    else if (lp.Freq() > MinFreqHz)
        lAlign = Align::Centre;
    Label(target, l, labels, lp.MainHandle(), lAlign, 'L');
}

// Rows a drawing may touch, across the whole plot.
class Band {
public:
    explicit Band(const GraphLayout& l) : Plot(l.Plot) {}
    void AddRows(int top, int bottom) { // inclusive, logical
        Top = std::min(Top, top);
        Bottom = std::max(Bottom, bottom);
    }
    void AddBox(const GRect& r) { AddRows(r.Top, r.Bottom - 1); }
    // A row more each side: at a fractional device pixel ratio a device row
    // can straddle two logical ones.
    QRect Rect() const {
        if (Top > Bottom)
            return {};
        const int top = std::max(Top - 1, Plot.Top);
        const int bottom = std::min(Bottom + 1, Plot.Bottom - 1);
        if (top > bottom)
            return {};
        return QRect(Plot.Left, top, Plot.Width(), bottom - top + 1);
    }

private:
    GRect Plot;
    int Top = std::numeric_limits<int>::max();
    int Bottom = std::numeric_limits<int>::min();
};

// The channel whose handles and curve a mode shows, or none.
CAudio_Channel* ShownChannel(const GraphScene& s) {
    CAudio_Data& d = *s.Device;
    switch (s.Mode) {
    case ModeInputEq:
    case ModeInputXover:
    case ModeInputGain:
        return &d.Input(s.InputIndex);
    case ModeOutputEq:
    case ModeOutputXover:
    case ModeOutputCurve:
        return &d.Output(s.OutputIndex);
    default:
        return nullptr;
    }
}

void ChannelHandles(QImage& target, const GraphLayout& l, const GraphLabels& labels, const GraphScene& s,
                    const CAudio_Channel& ch, Band& band) {
    const CEQ& eq = ch.Eq();
    if (s.Mode == ModeInputEq || s.Mode == ModeOutputEq) {
        BandLabels(target, l, labels, eq);
        for (int k = 0; k < CEQ::BandCount; ++k)
            band.AddBox(eq.Filter(k).MainHandle());
        const CFilter* sel = s.Selected;
        if (sel && sel->IsEqBand() && sel->Type() == CFilter::Peaking) {
            band.AddBox(sel->LowerBwHandle());
            band.AddBox(sel->UpperBwHandle());
            const Colour c = ch.CurveColour();
            const QRgb outline = qRgb(ColourRed(c), ColourGreen(c), ColourBlue(c));
            OutlinedBox(target, sel->LowerBwHandle(), l.Plot, outline, qRgb(0, 0, 0));
            OutlinedBox(target, sel->UpperBwHandle(), l.Plot, outline, qRgb(0, 0, 0));
        }
    } else if (s.Mode == ModeInputXover || s.Mode == ModeOutputXover) {
        XoverLabels(target, l, labels, eq);
        band.AddBox(eq.HighPass().MainHandle());
        band.AddBox(eq.LowPass().MainHandle());
    }
}

void ShownCurve(QImage& target, const GraphLayout& l, CAudio_Channel& channel, Band& band) {
    channel.ComputeCurve();
    GraphPaint::Curve(target, l, channel);
    const auto& pts = channel.CurvePoints();
    const auto [lo, hi] =
        std::minmax_element(pts.begin(), pts.end(), [](GPoint a, GPoint b) { return a.Y < b.Y; });
    // Antialiasing reaches one row below a point.
    band.AddRows(lo->Y, hi->Y + 1);
}
} // namespace

namespace GraphPaint {

void StaticLayer(QPainter& p, const GraphLayout& l, const QFont& font) {
    p.save();
    p.setFont(font);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Black);
    OutlinedRect(p, l.Client, FrameGrey, Black);
    AxisLabels(p, l);
    Grid(p, l);
    p.restore();
}

QRect MovingLayer(QImage& target, const GraphLayout& l, const GraphLabels& labels, const GraphScene& s) {
    Band band(l);
    if (!s.Device)
        return band.Rect();
    if (s.Mode == ModeOverview) {
        CAudio_Data& d = *s.Device;
        for (int i = 0; i < CAudio_Data::InputCount(); ++i)
            if (d.Input(i).CurveShown())
                ShownCurve(target, l, d.Input(i), band);
        for (int i = 0; i < CAudio_Data::OutputCount(); ++i)
            if (d.Output(i).CurveShown())
                ShownCurve(target, l, d.Output(i), band);
        return band.Rect();
    }
    if (CAudio_Channel* ch = ShownChannel(s)) {
        ChannelHandles(target, l, labels, s, *ch, band);
        ShownCurve(target, l, *ch, band);
    }
    return band.Rect();
}

QImage Full(const GraphLayout& l, const QFont& font, const GraphScene& scene, qreal dpr) {
    QImage img(QSize(l.Client.Width(), l.Client.Height()) * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        StaticLayer(p, l, font);
    }
    GraphLabels labels;
    labels.Prepare(font, dpr);
    MovingLayer(img, l, labels, scene);
    return img;
}

void Curve(QImage& target, const GraphLayout& l, const CAudio_Channel& channel) {
    const Colour c = channel.CurveColour();
    DrawCurve(target, channel.CurvePoints(), l.Plot, qRgb(ColourRed(c), ColourGreen(c), ColourBlue(c)));
}

} // namespace GraphPaint

bool GraphStaticCache::IsCurrent(const GraphLayout& l, const QFont& font, qreal dpr) const {
    return !Pixmap.isNull() && Client == l.Client && Pixmap.devicePixelRatio() == dpr &&
           font.key() == FontKey;
}

void GraphStaticCache::Draw(QPainter& p, const GraphLayout& l, const QFont& font, qreal dpr) {
    if (!IsCurrent(l, font, dpr)) {
        Pixmap = QPixmap(QSize(l.Client.Width(), l.Client.Height()) * dpr);
        Pixmap.setDevicePixelRatio(dpr);
        Pixmap.fill(Qt::black);
        QPainter cp(&Pixmap);
        GraphPaint::StaticLayer(cp, l, font);
        Client = l.Client;
        FontKey = font.key();
        ++BuildCount;
    }
    p.drawPixmap(0, 0, Pixmap);
}

void GraphLabels::Prepare(const QFont& font, qreal dpr) {
    const QString key = font.key();
    if (key == FontKey && dpr == Ratio)
        return;
    const QFontMetrics fm(font);
    static constexpr char Texts[] = "123456HL";
    for (int i = 0; i < 8; ++i) {
        const QString text(QLatin1Char(Texts[i]));
        const QSize logical(fm.horizontalAdvance(text), fm.ascent() + fm.descent());
        QImage img(logical * dpr, QImage::Format_RGB32);
        img.setDevicePixelRatio(dpr);
        img.fill(Black);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(White);
        p.drawText(QPoint(0, fm.ascent()), text);
        p.end();
        Sprites[static_cast<std::size_t>(i)] = img;
    }
    FontKey = key;
    Ratio = dpr;
}

int GraphLabels::Slot(char c) {
    if (c >= '1' && c <= '6')
        return c - '1';
    return c == 'H' ? 6 : 7;
}

const QImage& GraphLabels::Sprite(char c) const {
    return Sprites[static_cast<std::size_t>(Slot(c))];
}

QRect GraphFrame::Render(const GraphLayout& l, const QFont& font, std::span<const GraphScene> scenes,
                         qreal dpr) {
    const QSize pixels = QSize(l.Client.Width(), l.Client.Height()) * dpr;
    const QRect all(0, 0, l.Client.Width(), l.Client.Height());
    const bool whole = Composed.size() != pixels || Composed.devicePixelRatio() != dpr ||
                       !StaticCache.IsCurrent(l, font, dpr);
    if (Composed.size() != pixels || Composed.devicePixelRatio() != dpr) {
        Composed = QImage(pixels, QImage::Format_RGB32);
        Composed.setDevicePixelRatio(dpr);
    }
    if (whole || !LastBand.isEmpty()) {
        QPainter p(&Composed);
        if (!whole)
            p.setClipRect(LastBand);
        StaticCache.Draw(p, l, font, dpr);
    }
    LabelSprites.Prepare(font, dpr);
    QRect band;
    for (const GraphScene& scene : scenes)
        band |= GraphPaint::MovingLayer(Composed, l, LabelSprites, scene);
    const QRect changed = whole ? all : (LastBand | band);
    LastBand = band;
    return changed;
}
