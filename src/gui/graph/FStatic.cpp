#include "FStatic.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "Audio_Data.h"

namespace {
GPoint ToGPoint(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}

bool IsPeaking(const CFilter& f) {
    return f.IsEqBand() && f.Type() == CFilter::Peaking;
}
} // namespace

CFStatic::CFStatic(QWidget* parent) : QWidget(parent), NotifyTimer(new QTimer(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    NotifyTimer->setObjectName(QStringLiteral("notifyTimer"));
    NotifyTimer->setInterval(NotifyMillis);
    connect(NotifyTimer, &QTimer::timeout, this, &CFStatic::NotifyTick);
    Geometry = GraphLayout::For(width(), height());
}

void CFStatic::Attach(CAudio_Data& device) {
    Device = &device;
    SelectedFilter = nullptr;
    Hover = false;
}

void CFStatic::InitGraph() {
    Geometry = GraphLayout::For(width(), height());
    if (Device)
        Device->SetGraphRect(Geometry.Plot);
    NotifyTimer->start();
}

void CFStatic::SetViewMode(int mode) {
    // A handle selected in one view is no handle of another.
    if (mode != Mode) {
        SelectedFilter = nullptr;
        Hover = false;
    }
    Mode = mode;
    Redraw();
}

void CFStatic::SelectInput(int i) {
    InputIdx = i;
    SelectedFilter = nullptr;
    Redraw();
}

void CFStatic::SelectOutput(int i) {
    OutputIdx = i;
    if (Device)
        Device->Output(i).SetGraphRect(Geometry.Plot);
    SelectedFilter = nullptr;
    Redraw();
}

void CFStatic::ReleaseOwner(GraphOwner* owner) {
    if (Owner == owner)
        Owner = nullptr;
}

// Draws the plot at once; the screen gets only the rows that changed.
void CFStatic::Redraw() {
    // Views without a drawing (4 and unknown ones) leave the plot as it is.
    if (Mode == 4 || Mode < 0 || Mode > 7)
        return;
    if (Routing) {
        RedrawWanted = true; // once, when the mouse event has been handled
        return;
    }
    if (!isVisible()) {
        Frame.Invalidate();
        return;
    }
    update(Frame.Render(Geometry, font(), Scene(), devicePixelRatioF()));
}

void CFStatic::NotifyTick() {
    if (Owner && Pending) {
        Pending = false;
        Owner->GraphFilterChanged(SelectedIdx);
    }
}

GraphScene CFStatic::Scene() const {
    return {Device, Mode, InputIdx, OutputIdx, SelectedFilter};
}

void CFStatic::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QImage& img = Frame.Image();
    const QSize pixels = QSize(Geometry.Client.Width(), Geometry.Client.Height()) * dpr;
    // Exposed, resized or moved to another screen: bring the whole frame up to date first.
    if (img.isNull() || img.size() != pixels || img.devicePixelRatio() != dpr)
        Frame.Render(Geometry, font(), Scene(), dpr);
    QPainter p(this);
    p.drawImage(0, 0, Frame.Image());
}

void CFStatic::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Geometry = GraphLayout::For(width(), height());
    if (Device)
        Device->SetGraphRect(Geometry.Plot);
    Frame.Invalidate();
}

void CFStatic::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        Frame.Invalidate();
    QWidget::changeEvent(event);
}

CEQ* CFStatic::ShownSet() const {
    if (!Device)
        return nullptr;
    if (Mode == ModeInputEq || Mode == ModeInputXover)
        return &Device->Input(InputIdx).Eq();
    return &Device->Output(OutputIdx).Eq();
}

void CFStatic::AfterStep(int result) {
    LastResult = result;
    if (result) {
        Pending = true;
        Redraw();
    }
}

// EQ views: the selected band's main handle, then its bandwidth handles, then
// the bands in order; a drag keeps going while the cursor is off its handle.
void CFStatic::MoveEq(GPoint pt) {
    if (CFilter* s = SelectedFilter) {
        if (s->MainHandle().Contains(pt)) {
            s->HoverMain = 1;
            s->HoverLower = s->HoverUpper = 0;
            if (s->DragMain)
                AfterStep(DragStep([&](CFilter& f) { return f.DragEq(pt); }));
            Hover = true;
            return;
        }
        if (s->DragMain) {
            const int r = DragStep([&](CFilter& f) { return f.DragEq(pt); });
            Redraw();
            Hover = false;
            AfterStep(r);
            return;
        }
        const struct {
            const GRect& Rect;
            int& HoverFlag;
            int& OtherHover;
            int DragFlag;
        } edges[] = {{s->LowerBwHandle(), s->HoverLower, s->HoverUpper, s->DragLower},
                     {s->UpperBwHandle(), s->HoverUpper, s->HoverLower, s->DragUpper}};
        for (const auto& e : edges) {
            if (e.Rect.Contains(pt)) {
                e.HoverFlag = 1;
                e.OtherHover = 0;
                s->HoverMain = 0;
                if (e.DragFlag)
                    AfterStep(DragStep([&](CFilter& f) { return f.DragBandwidth(pt); }));
                Hover = true;
                return;
            }
            if (e.DragFlag) {
                const int r = DragStep([&](CFilter& f) { return f.DragBandwidth(pt); });
                Redraw();
                Hover = false;
                AfterStep(r);
                return;
            }
        }
    }
    CEQ* set = ShownSet();
    for (int k = 0; set && k < CEQ::BandCount; ++k) {
        CFilter& band = set->Filter(k);
        if (band.MainHandle().Contains(pt)) {
            SelectedFilter = &band;
            band.HoverMain = 1;
            SelectedIdx = k;
            Redraw();
            Hover = true;
            return;
        }
    }
    Hover = false;
}

void CFStatic::PressEq(GPoint pt) {
    CFilter* s = SelectedFilter;
    if (!Hover || !s)
        return;
    if (s->HoverMain) {
        s->DragMain = 1;
        const GPoint c = s->MainHandle().Centre();
        s->GrabOffset = {pt.X - c.X, pt.Y - c.Y};
        StartDrag();
    } else if (IsPeaking(*s)) {
        if (s->HoverLower)
            s->DragLower = 1;
        else if (s->HoverUpper)
            s->DragUpper = 1;
        if (s->DragLower || s->DragUpper)
            StartDrag();
    }
}

void CFStatic::ReleaseEq() {
    CFilter* s = SelectedFilter;
    if (!s)
        return;
    if (s->HoverMain) {
        // A bandwidth drag that paused over the main handle ends here too.
        s->DragMain = s->DragLower = s->DragUpper = 0;
        s->HoverMain = 0;
    } else if (IsPeaking(*s)) {
        if (s->HoverLower) {
            s->DragLower = s->HoverLower = 0;
            Hover = false;
        }
        if (s->HoverUpper) {
            s->DragUpper = s->HoverUpper = 0;
            Hover = false;
        }
    }
}

// The drag arithmetic runs on a copy of the filter; what it asks for goes
// through the edit layer, which writes the filter and its linked partner.
int CFStatic::DragStep(const std::function<int(CFilter&)>& drag) {
    CFilter* s = SelectedFilter;
    if (!Editor)
        return drag(*s);
    CFilter probe = *s;
    if (!drag(probe))
        return 0;
    const bool input = Mode == ModeInputEq || Mode == ModeInputXover;
    const int wire = ChannelNames::Wire(input, input ? InputIdx : OutputIdx);
    if (SelectedIdx >= CEQ::BandCount) {
        Editor->Apply({wire, Param::XoverFreq, SelectedIdx}, probe.Freq());
    } else {
        Editor->Apply({wire, Param::BandFreq, SelectedIdx}, probe.Freq());
        Editor->Apply({wire, Param::BandGain, SelectedIdx}, probe.GainCode());
        Editor->Apply({wire, Param::BandBandwidth, SelectedIdx}, probe.BandwidthCode());
    }
    return 1;
}

// From the press to the release a drag is one step of the edit history.
void CFStatic::StartDrag() {
    if (Editor && !DragGroup) {
        DragGroup = true;
        Editor->BeginGroup();
    }
}

void CFStatic::XoverStep(GPoint pt) {
    CEQ* set = ShownSet();
    CFilter* s = SelectedFilter;
    const int partner = s == &set->HighPass() ? set->LowPass().Freq() : set->HighPass().Freq();
    AfterStep(DragStep([&](CFilter& f) { return f.DragXover(pt, partner); }));
}

void CFStatic::MoveXover(GPoint pt) {
    CEQ* set = ShownSet();
    if (!set)
        return;
    if (CFilter* s = SelectedFilter) {
        if (s->MainHandle().Contains(pt)) {
            if (s->DragMain)
                XoverStep(pt);
            Hover = true;
            return;
        }
        if (!s->DragMain) {
            SelectedFilter = nullptr;
            Hover = false;
            return;
        }
        XoverStep(pt);
        Redraw();
        Hover = true;
        return;
    }
    CFilter& hp = set->HighPass();
    CFilter& lp = set->LowPass();
    if (hp.MainHandle().Contains(pt)) {
        SelectedFilter = &hp;
        SelectedIdx = CEQ::HighPassIndex;
    } else if (lp.MainHandle().Contains(pt)) {
        SelectedFilter = &lp;
        SelectedIdx = CEQ::LowPassIndex;
    } else {
        Hover = false;
        return;
    }
    SelectedFilter->HoverMain = 1;
    Redraw();
    Hover = true;
}

void CFStatic::PressXover(GPoint pt) {
    CFilter* s = SelectedFilter;
    if (Hover && s && s->HoverMain) {
        s->DragMain = 1;
        const GPoint c = s->MainHandle().Centre();
        s->GrabOffset = {pt.X - c.X, pt.Y - c.Y};
        StartDrag();
    }
}

void CFStatic::ReleaseXover(GPoint pt) {
    CFilter* s = SelectedFilter;
    if (!s)
        return;
    if (s->MainHandle().Contains(pt)) {
        s->HoverMain = 1;
        Hover = true;
    } else {
        s->HoverMain = 0;
        Hover = false;
        SelectedFilter = nullptr;
    }
    s->DragMain = 0;
}

void CFStatic::UpdateCursor() {
    setCursor(Hover ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CFStatic::Route(const std::function<void()>& handle) {
    Routing = true;
    handle();
    Routing = false;
    if (std::exchange(RedrawWanted, false))
        Redraw();
}

void CFStatic::mouseMoveEvent(QMouseEvent* event) {
    Route([&] {
        if (IsEqView())
            MoveEq(ToGPoint(event));
        else if (IsXoverView())
            MoveXover(ToGPoint(event));
    });
    UpdateCursor();
    QWidget::mouseMoveEvent(event);
}

void CFStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Route([&] {
            if (IsEqView())
                PressEq(ToGPoint(event));
            else if (IsXoverView())
                PressXover(ToGPoint(event));
        });
    }
    QWidget::mousePressEvent(event);
}

void CFStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Route([&] {
            if (IsEqView())
                ReleaseEq();
            else if (IsXoverView())
                ReleaseXover(ToGPoint(event));
        });
        if (std::exchange(DragGroup, false) && Editor)
            Editor->EndGroup();
        UpdateCursor();
    }
    QWidget::mouseReleaseEvent(event);
}
