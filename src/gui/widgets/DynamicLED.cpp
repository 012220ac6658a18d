#include "DynamicLED.h"

#include <QPainter>
#include <QPainterPath>

CDynamicLED::CDynamicLED(QWidget* parent) : QWidget(parent), Timer(new QTimer(this)) {
    Timer->setObjectName(QStringLiteral("blinkTimer"));
    connect(Timer, &QTimer::timeout, this, &CDynamicLED::Tick);
}

void CDynamicLED::SetLED(LedColour colour, Shape shape, int intervalMs) {
    // Transfers set the lamp at every frame; only a real change restarts the
    // blink timer, so the lamp keeps its own rhythm meanwhile.
    if (colour == Col && shape == Form && intervalMs == IntervalMs && (intervalMs == 0 || Timer->isActive()))
        return;
    Col = colour;
    Form = shape;
    IntervalMs = intervalMs;
    if (intervalMs > 0)
        Timer->start(intervalMs);
    else
        Timer->stop();
    update();
}

void CDynamicLED::SetSteady(bool steady) {
    if (steady == SteadyOn)
        return;
    SteadyOn = steady;
    update();
}

void CDynamicLED::SetRunning(bool running) {
    Running = running;
}

void CDynamicLED::Tick() {
    if (IntervalMs == 0)
        return;
    Phase = !Phase; // the shade changes with the timer, not with every repaint
    if (!Running) {
        IntervalMs = 0;
        Timer->stop();
        Running = true;
    }
    update();
}

QColor CDynamicLED::NextShade() const {
    const bool bright = !Phase || (Col == LedColour::Green && SteadyOn);
    switch (Col) {
    case LedColour::Red:
        return bright ? QColor(250, 0, 0) : QColor(150, 0, 0);
    case LedColour::Green:
        return bright ? QColor(0, 250, 0) : QColor(0, 150, 0);
    case LedColour::Blue:
        return bright ? QColor(0, 0, 250) : QColor(0, 0, 150);
    case LedColour::Yellow:
        return bright ? QColor(200, 200, 0) : QColor(150, 150, 0);
    }
    return {};
}

void CDynamicLED::paintEvent(QPaintEvent*) {
    const QColor shade = NextShade();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (Form == Shape::Square) {
        p.fillRect(r, shade);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColor(192, 192, 192));
        p.drawLine(r.topRight(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(128, 128, 128), 2));
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(QColor(192, 192, 192), 1));
    p.drawEllipse(r);
    // Highlight: an arc from the bottom to the top right, and a glint.
    p.setPen(QPen(Qt::white, 1));
    const QRectF inner = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    p.drawArc(inner, -90 * 16, 135 * 16);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    const qreal dot = std::max<qreal>(1.5, r.width() * 0.12);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.33, r.top() + r.height() * 0.33), dot, dot);
}
