#pragma once

#include <QTest>
#include <QWidget>

// The mouse as the window system delivers it: through the widget's window,
// so a modal box that blocks the window blocks the event too, and the
// application knows which buttons are down. `at` is in the widget's
// coordinates; a click goes to the widget's centre.
inline QPoint InWindow(QWidget* w, QPoint at) {
    return w->mapTo(w->window(), at);
}
inline void WindowPress(QWidget* w, QPoint at) {
    QTest::mousePress(w->window()->windowHandle(), Qt::LeftButton, {}, InWindow(w, at));
}
inline void WindowRelease(QWidget* w, QPoint at) {
    QTest::mouseRelease(w->window()->windowHandle(), Qt::LeftButton, {}, InWindow(w, at));
}
inline void WindowMove(QWidget* w, QPoint at) {
    QTest::mouseMove(w->window()->windowHandle(), InWindow(w, at));
}
inline void WindowClick(QWidget* w) {
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, InWindow(w, w->rect().center()));
}
