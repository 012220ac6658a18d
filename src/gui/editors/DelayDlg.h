#pragma once

#include <array>

#include "EditorPage.h"

class CNumEdit;
class QScrollBar;

// The delay page: the same delay in three boxes (ms, cm, ft) and on a
// horizontal scroll bar; whichever is used, the other three follow.
class CDelayDlg : public CEditorPage {
    Q_OBJECT
public:
    explicit CDelayDlg(QWidget* parent = nullptr);

    void Refresh() override;

private:
    void BoxCommitted(CNumEdit* box);
    void ScrollAction(int action);
    void Take(int code);
    void Show(int code);

    QScrollBar* Bar;
    std::array<CNumEdit*, 3> Boxes{}; // ms, cm, ft
};
