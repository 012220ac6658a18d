#include "GraphLayout.h"

#include "DataDefine.h"

GraphLayout GraphLayout::For(int clientWidth, int clientHeight) {
    GraphLayout l;
    l.Client = {0, 0, clientWidth, clientHeight};
    l.Plot = {MarginLeft, MarginTop, clientWidth - MarginRight, clientHeight - MarginBottom};
    for (int i = 0; i < GridLines; ++i)
        l.GridX[static_cast<std::size_t>(i)] = FreqToX(GridFreq(i), l.PlotWidth()) + MarginLeft;
    return l;
}

int GraphLayout::GridFreq(int i) {
    if (i <= 8)
        return (i + 2) * 10;
    if (i <= 17)
        return (i - 7) * 100;
    return (i - 16) * 1000;
}

bool GraphLayout::IsMajorGridLine(int i) {
    switch (i) {
    case 3:
    case 8:
    case 9:
    case 12:
    case 17:
    case 18:
    case 21:
    case 26:
        return true;
    default:
        return false;
    }
}
