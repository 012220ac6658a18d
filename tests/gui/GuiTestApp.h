#pragma once

#include <QApplication>

// One QApplication for the whole test program, made on first use; the
// tests run offscreen whatever the environment says.
inline QApplication& GuiTestApp() {
    static int argc = 1;
    static char name[] = "qb760_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}
