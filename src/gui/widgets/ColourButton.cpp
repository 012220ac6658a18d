#include "ColourButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

CColourButton::CColourButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    QFont f;
    f.setFamilies(
        {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(14);
    f.setWeight(QFont::Black);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
}

void CColourButton::SetFaceColour(const QColor& colour) {
    Face = colour;
    update();
}

void CColourButton::SetFilled(bool filled) {
    IsFilled = filled;
    update();
}

QColor CColourButton::ShownColour() const {
    return IsFilled ? Face : QColor(128, 128, 128);
}

void CColourButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(r.height(), r.width()) / 3.0;
    QPainterPath face;
    face.addRoundedRect(r, radius, radius);
    const QColor c = ShownColour();
    p.fillPath(face, underMouse() ? c.lighter(115) : c);
    p.setPen(QPen(isDown() ? c.darker(160) : c.darker(130), 1));
    p.drawPath(face);
    p.setPen(Qt::white);
    p.setFont(font());
    // The text sinks by a pixel while the button is held down.
    const QRect textRect = isDown() ? rect().translated(1, 1) : rect();
    p.drawText(textRect, Qt::AlignCenter, text());
}
