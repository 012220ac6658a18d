#pragma once

// What the window tests share: finding widgets and open message boxes,
// clicking as a user does, the main form shown on a fresh document, and the
// way to the simulated device over the loopback network.
#include <gtest/gtest.h>

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "AppState.h"
#include "ConnectDlg.h"
#include "CorvanDoc.h"
#include "CorvanView.h"
#include "GuiTestApp.h"
#include "SimServer.h"
#include "WindowInput.h"

// Message boxes shown without waiting, still open.
inline std::vector<QMessageBox*> OpenBoxes(const QString& name) {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->objectName() == name)
            boxes.push_back(box);
    return boxes;
}

// What a test left open (message boxes are dialogs too).
inline void CloseDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w))
            w->close();
}

inline void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// A named child of `w`; a missing one fails the test.
template <typename T> T* In(QWidget* w, const QString& name) {
    T* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << qPrintable(name);
    return child;
}

// The simulated device on free loopback ports, and the form's settings to
// reach it there.
inline SimOptions LoopbackSim(bool pty = false) {
    SimOptions o;
    o.TcpPort = 0;
    o.ReconnectPort = 0;
    o.Pty = pty;
    return o;
}
inline DriverSettings LoopbackDriver(const CSimServer& server) {
    DriverSettings d;
    d.Network.Port = server.TcpPort();
    d.Network.ReconnectPort = server.ReconnectPort();
    return d;
}

// UnConnect, then the OK of one group of the Connect dialog ("networkOk",
// "comOk"); what follows is the caller's to wait for.
inline void ChooseConnection(CCorvanView& view, const QString& ok) {
    Click(In<QPushButton>(&view, QStringLiteral("connectButton")));
    auto* dlg = view.findChild<CConnectDlg*>(QStringLiteral("connectDialog"));
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->isVisible());
    Click(In<QPushButton>(dlg, ok));
}

// The same over the network, to the device at 127.0.0.1.
inline void ChooseNetwork(CCorvanView& view, AppState& state) {
    state.DeviceAddress = "127.0.0.1";
    ChooseConnection(view, QStringLiteral("networkOk"));
}

// The main form on a fresh document, shown offscreen and active.
class ShownView : public ::testing::Test {
protected:
    ShownView() : View(State, Doc) {}

    void SetUp() override {
        ASSERT_TRUE(Work.isValid());
        View.InitialUpdate(Work.path());
        View.show();
        View.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&View));
    }
    void TearDown() override { CloseDialogs(); }

    template <typename T> T* Find(const QString& name) { return In<T>(&View, name); }
    QPushButton* Btn(const QString& name) { return Find<QPushButton>(name); }

    QApplication& App = GuiTestApp();
    QTemporaryDir Work;
    AppState State;
    CCorvanDoc Doc;
    CCorvanView View;
};
