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
    Drag.Drop();
}

void CFStatic::InitGraph() {
    Geometry = GraphLayout::For(width(), height());
    if (Device)
        Device->SetGraphRect(Geometry.Plot);
    NotifyTimer->start();
}

void CFStatic::SetViewMode(int mode) {
    // A handle selected in one view is no handle of another.
    if (mode != Mode)
        Drag.Drop();
    Mode = mode;
    Redraw();
}

void CFStatic::SelectInput(int i) {
    InputIdx = i;
    Drag.Drop();
    Redraw();
}

void CFStatic::SelectOutput(int i) {
    OutputIdx = i;
    if (Device)
        Device->Output(i).SetGraphRect(Geometry.Plot);
    Drag.Drop();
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
    return {Device, Mode, InputIdx, OutputIdx, Selected()};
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

const CFilter* CFStatic::Selected() const {
    CEQ* set = ShownSet();
    return set && Drag.Picked() != GraphDrag::NoFilter ? &set->Filter(Drag.Picked()) : nullptr;
}

void CFStatic::AfterStep(int result) {
    LastResult = result;
    if (result) {
        Pending = true;
        Redraw();
    }
}

void CFStatic::Move(GPoint pt) {
    CEQ* set = ShownSet();
    if (!set)
        return;
    const GraphDrag::Move m = IsEqView() ? Drag.MoveEq(*set, pt) : Drag.MoveXover(*set, pt);
    if (Drag.Picked() != GraphDrag::NoFilter)
        SelectedIdx = Drag.Picked();
    const int result = m.Run != GraphDrag::Step::None ? DragStep(m.Run, pt) : 0;
    if (m.Redraw)
        Redraw();
    if (m.Run != GraphDrag::Step::None)
        AfterStep(result);
}

void CFStatic::Press(GPoint pt) {
    CEQ* set = ShownSet();
    if (set && (IsEqView() ? Drag.PressEq(*set, pt) : Drag.PressXover(*set, pt)))
        StartDrag();
}

void CFStatic::Release(GPoint pt) {
    CEQ* set = ShownSet();
    if (!set)
        return;
    if (IsEqView())
        Drag.ReleaseEq(*set);
    else
        Drag.ReleaseXover(*set, pt);
}

// The drag arithmetic runs on a copy of the filter; what it asks for goes
// through the edit layer, which writes the filter and its linked partner.
int CFStatic::DragStep(GraphDrag::Step step, GPoint pt) {
    CEQ* set = ShownSet();
    CFilter& s = set->Filter(SelectedIdx);
    const int partner = SelectedIdx == CEQ::HighPassIndex ? set->LowPass().Freq() : set->HighPass().Freq();
    if (!Editor)
        return Drag.Run(step, s, pt, partner);
    CFilter probe = s;
    if (!Drag.Run(step, probe, pt, partner))
        return 0;
    const bool input = Mode == ModeInputEq || Mode == ModeInputXover;
    const int wire = ChannelNames::Wire(input, input ? InputIdx : OutputIdx);
    if (SelectedIdx >= CEQ::BandCount) {
        Editor->Apply({wire, Param::XoverFreq, SelectedIdx}, probe.Freq(), this);
    } else {
        Editor->Apply({wire, Param::BandFreq, SelectedIdx}, probe.Freq(), this);
        Editor->Apply({wire, Param::BandGain, SelectedIdx}, probe.GainCode(), this);
        Editor->Apply({wire, Param::BandBandwidth, SelectedIdx}, probe.BandwidthCode(), this);
    }
    return 1;
}

// From the press to the release a drag is one step of the edit history.
void CFStatic::StartDrag() {
    if (Editor && !DragGroup) {
        DragGroup = true;
        Editor->BeginGroup(this);
    }
}

void CFStatic::EndDrag() {
    Drag.Drop();
    if (std::exchange(DragGroup, false) && Editor)
        Editor->EndGroup();
    Redraw();
    UpdateCursor();
}

bool CFStatic::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked && DragGroup)
        EndDrag();
    return QWidget::event(event);
}

void CFStatic::UpdateCursor() {
    setCursor(Drag.Hovering() ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void CFStatic::Route(const std::function<void()>& handle) {
    Routing = true;
    handle();
    Routing = false;
    if (std::exchange(RedrawWanted, false))
        Redraw();
}

void CFStatic::mouseMoveEvent(QMouseEvent* event) {
    if (DragGroup && !event->buttons().testFlag(Qt::LeftButton))
        EndDrag(); // its release went elsewhere
    Route([&] {
        if (IsEqView() || IsXoverView())
            Move(ToGPoint(event));
    });
    UpdateCursor();
    QWidget::mouseMoveEvent(event);
}

void CFStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Route([&] {
            if (IsEqView() || IsXoverView())
                Press(ToGPoint(event));
        });
    }
    QWidget::mousePressEvent(event);
}

void CFStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Route([&] {
            if (IsEqView() || IsXoverView())
                Release(ToGPoint(event));
        });
        if (std::exchange(DragGroup, false) && Editor)
            Editor->EndGroup();
        UpdateCursor();
    }
    QWidget::mouseReleaseEvent(event);
}
