#pragma once

#include <QMainWindow>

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

    CCorvanView& View() { return *Form; }

private:
    CCorvanView* Form;
};
