#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

// One QApplication for the whole test program, made on first use; the
// tests run offscreen whatever the environment says, and settings go to a
// folder of their own, never to the user's.
inline QApplication& GuiTestApp() {
    static int argc = 1;
    static char name[] = "qb760_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        auto* a = new QApplication(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("qb760-tests"));
        return a;
    }();
    return *app;
}
