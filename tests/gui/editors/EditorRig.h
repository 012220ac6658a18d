#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <memory>

#include "EditorMessage.h"
#include "gui/GuiTestApp.h"
#include "gui/WindowInput.h"

// A shown, active window for editor controls, a plain box to move the focus
// to, and a recorder for the editors' messages in place of message boxes.
class EditorRig : public ::testing::Test {
protected:
    void SetUp() override {
        Window.resize(400, 200);
        Elsewhere = new QLineEdit(&Window);
        Elsewhere->setObjectName(QStringLiteral("elsewhere"));
        Elsewhere->setGeometry(300, 150, 80, 20);
    }

    // Call once the controls are on the window.
    void ShowWindow() {
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    // Types text into a box as a user does, replacing what it shows; the box
    // keeps the focus.
    static void TypeInto(QLineEdit* box, const QString& text) {
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    void LeaveBox() { Elsewhere->setFocus(Qt::TabFocusReason); }

    QApplication& App = GuiTestApp();
    QWidget Window;
    QLineEdit* Elsewhere = nullptr;
    QStringList Messages;
    ScopedEditorMessageSink Recorder{[this](QWidget*, const QString& text) { Messages << text; }};
};
