#include "SLamp.h"

#include <QPainter>

namespace {
const QColor Background(76, 85, 118);
const QColor CellColours[CSLamp::CellCount] = {QColor(0, 255, 0), QColor(0, 255, 0), QColor(0, 255, 0),
                                               QColor(255, 255, 0), QColor(255, 0, 0)};
constexpr int YellowCell = 3;
} // namespace

CSLamp::CSLamp(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSLamp::Prepare() {
    CellWidth = width() / 6;
    CellHeight = height();
}

void CSLamp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Prepare();
}

int CSLamp::LitCount() const {
    int n = 0;
    for (bool on : Drawn)
        n += on ? 1 : 0;
    return n;
}

void CSLamp::SetLevel(int level) {
    const bool yellow = level >= 10;
    const int lit = yellow ? level - 10 : level;
    for (int i = 0; i < CellCount; ++i)
        Wanted[static_cast<std::size_t>(i)] = i < lit || (yellow && i == YellowCell);
    if (Wanted != Drawn) {
        Drawn = Wanted;
        RedrawPending = true;
    }
    if (RedrawPending)
        Redraw();
}

void CSLamp::Clear() {
    Wanted.fill(false);
    Drawn.fill(false);
    Redraw();
}

void CSLamp::Redraw() {
    RedrawPending = false;
    ++Requests;
    update();
}

void CSLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Background);
    // Each cell is inset by a pixel left, top and right; cells step by
    // their width plus two.
    for (int i = 0; i < CellCount; ++i) {
        if (!Drawn[static_cast<std::size_t>(i)])
            continue;
        const int left = i * (CellWidth + 2);
        p.fillRect(QRect(left + 1, 1, CellWidth - 2, CellHeight - 1), CellColours[i]);
    }
}
