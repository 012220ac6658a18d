#include "NumSpin.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>
#include <utility>

#include "EditorMessage.h"
#include "NumEdit.h"

namespace {
constexpr int SpinWidth = 16;
}

CNumSpin::CNumSpin(QWidget* parent) : QWidget(parent) {
    // The buddy keeps the keyboard; the arrows only step it.
    setFocusPolicy(Qt::NoFocus);
    connect(&Throttle, &QTimer::timeout, this, &CNumSpin::ThrottleTick);
    connect(&AutoRepeat, &QTimer::timeout, this, &CNumSpin::AutoRepeatTick);
}

void CNumSpin::SetBuddy(CNumEdit* edit) {
    if (Buddy)
        Buddy->removeEventFilter(this);
    Buddy = edit;
    if (!Buddy)
        return;
    Buddy->installEventFilter(this);
    if (Buddy->parentWidget() && parentWidget() != Buddy->parentWidget())
        setParent(Buddy->parentWidget());
    const QRect r = Buddy->geometry();
    const int w = std::min(SpinWidth, r.width() / 2);
    Buddy->setGeometry(r.x(), r.y(), r.width() - w, r.height());
    setGeometry(r.x() + r.width() - w, r.y(), w, r.height());
    if (!Buddy->isHidden())
        show();
}

void CNumSpin::SetRange(int min, int max) {
    Min = min;
    Max = max;
    if (Buddy)
        Buddy->SetRange(min, max);
}

int CNumSpin::GetPos() {
    if (Buddy)
        Position = Buddy->GetValue();
    return Position;
}

bool CNumSpin::SetPos(int code) {
    if (code < Min || code > Max) {
        ShowEditorMessage(this, PosErrorText);
        return false;
    }
    Position = code;
    if (Buddy)
        Buddy->SetValue(code);
    return true;
}

bool CNumSpin::IsModified() const {
    return Buddy && Buddy->IsModified();
}

void CNumSpin::Step(int delta) {
    if (Min > Max)
        return;
    const int before = Position;
    // Steps count from what the box holds, typed text included (the owner
    // may have set or committed the box without asking the spin); a typed
    // value the step cannot move (at an end of the range) is still a change
    // to report.
    GetPos();
    Position = std::clamp(Position + delta, Min, Max);
    // The box follows every step, held or not.
    if (Buddy)
        Buddy->SetValue(Position);
    if (Position == before)
        return;
    if (Held)
        Pending = true;
    else
        emit Changed();
}

void CNumSpin::SetRepeatInterval(int ms) {
    RepeatInterval = ms;
}

void CNumSpin::SetAutoRepeat(int delayMs, int everyMs) {
    AutoRepeatDelay = delayMs;
    AutoRepeatEvery = everyMs;
}

void CNumSpin::ThrottleTick() {
    if (Held && !ButtonDown()) {
        EndHold();
        return;
    }
    if (!Pending)
        return;
    Pending = false;
    emit Changed();
}

void CNumSpin::AutoRepeatTick() {
    if (!Held)
        return;
    // The release went elsewhere: the hold is over, with no step of its own.
    if (!ButtonDown()) {
        EndHold();
        return;
    }
    AutoRepeat.start(AutoRepeatEvery);
    Step(HeldDelta);
}

bool CNumSpin::ButtonDown() {
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

QRect CNumSpin::ArrowRect(int delta) const {
    const int half = height() / 2;
    return delta > 0 ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
}

void CNumSpin::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || Held) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Like a click into the box: a box being edited elsewhere takes its text.
    if (Buddy && !Buddy->hasFocus())
        Buddy->setFocus(Qt::MouseFocusReason);
    // That box refused its text with a message, which now blocks the
    // window: the press was spent on it, and its release will not come.
    if (Blocked)
        return;
    HeldDelta = ArrowRect(1).contains(event->position().toPoint()) ? 1 : -1;
    Held = true;
    Pending = false;
    Throttle.start(RepeatInterval);
    AutoRepeat.start(AutoRepeatDelay);
    if (!KeyHeld)
        emit HoldStarted();
    Step(HeldDelta);
    update();
}

void CNumSpin::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        EndHold();
    QWidget::mouseReleaseEvent(event);
}

void CNumSpin::hideEvent(QHideEvent* event) {
    // No release comes to a hidden spin; what was stepped is still told.
    EndHold();
    QWidget::hideEvent(event);
}

bool CNumSpin::event(QEvent* event) {
    // A window blocked by a modal box gets no release: the hold ends here.
    if (event->type() == QEvent::WindowBlocked) {
        Blocked = true;
        EndHold();
    } else if (event->type() == QEvent::WindowUnblocked) {
        Blocked = false;
    }
    return QWidget::event(event);
}

void CNumSpin::EndHold(bool tell) {
    if (!Held && !KeyHeld)
        return;
    if (Held) {
        Held = false;
        Throttle.stop();
        AutoRepeat.stop();
        update();
        if (std::exchange(Pending, false) && tell)
            emit Changed();
    }
    KeyHeld = false;
    emit HoldEnded();
}

// An arrow key steps at once, each repeat too; from the first press to the
// last release it is one hold. The window system marks the presses and
// releases between them as repeats.
bool CNumSpin::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Buddy)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() != Qt::Key_Up && k->key() != Qt::Key_Down)
            return QWidget::eventFilter(watched, event);
        if (type == QEvent::KeyRelease) {
            if (!k->isAutoRepeat())
                EndHold();
            return true;
        }
        if (!KeyHeld && !Held) {
            KeyHeld = true;
            emit HoldStarted();
        }
        KeyHeld = true;
        Step(k->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }
    // A key released elsewhere never comes here.
    if (type == QEvent::FocusOut && KeyHeld)
        EndHold();
    return QWidget::eventFilter(watched, event);
}

QSize CNumSpin::sizeHint() const {
    return {SpinWidth, 20};
}

void CNumSpin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int delta : {1, -1}) {
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = ArrowRect(delta);
        const bool down = Held && HeldDelta == delta;
        opt.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
        opt.rect.adjust(3, 2, -3, -2);
        style()->drawPrimitive(delta > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &opt,
                               &p, this);
    }
}
