#pragma once

#include <QFont>
#include <QRect>

// Dialog units of a form font, mapped to pixels the way the platform maps
// dialog templates: a horizontal unit is a quarter of the font's average
// letter width, a vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : BaseX(baseX), BaseY(baseY) {}

    int X(int units) const;
    int Y(int units) const;
    // Edges are mapped separately, so neighbouring controls stay flush.
    QRect Rect(int x, int y, int width, int height) const;
    int BaseWidth() const { return BaseX; }
    int BaseHeight() const { return BaseY; }

private:
    int BaseX;
    int BaseY;
};
