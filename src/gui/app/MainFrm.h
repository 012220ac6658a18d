#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include "SessionDriver.h"

struct AppState;
class CCorvanDoc;
class CCorvanView;

// The main window: its whole client area is the main form.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int CreateLeft = 20;
    static constexpr int CreateTop = 40;
    static constexpr int CreateWidth = 1124;
    static constexpr int CreateHeight = 700;

    CMainFrame(AppState& state, CCorvanDoc& doc, DriverSettings driver = {}, QWidget* parent = nullptr);

    // How long a close waits for changes still on their way to the device.
    static constexpr int FlushLimitMs = 3000;

    CCorvanView& View() { return *Form; }
    bool Flushing() const { return FlushTimer.isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CheckFlushed();

    CCorvanView* Form;
    QTimer FlushTimer;
    QElapsedTimer FlushClock;
    bool FlushDone = false;
};
