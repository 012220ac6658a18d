#pragma once

#include <QTimer>

#include "EditorPage.h"

class CNumEdit;
class QComboBox;
class QLabel;
class QScrollBar;

// The gain page: a gain box (-40.0 .. +12.0 dB) and a vertical scroll bar
// whose top is the largest gain. An arrow step of the bar is followed by a
// pause in which further arrow steps are dropped, so a held arrow moves the
// gain at a pace the ear can follow; the pause does not block the window.
class CGainDlg : public CEditorPage {
    Q_OBJECT
public:
    static constexpr int DefaultStepPause = 200; // ms

    explicit CGainDlg(QWidget* parent = nullptr);

    void Refresh() override;

    void SetStepPause(int ms) { StepPause.setInterval(ms); }
    bool Pausing() const { return StepPause.isActive(); }
    // Ends the pause at once (what its timer does; tests call it).
    void EndPause() { StepPause.stop(); }

private:
    void BoxCommitted();
    void ScrollAction(int action);
    void Take(int code);

    QScrollBar* Bar;
    CNumEdit* Box;
    QLabel* MixerLabel;
    QComboBox* MixerList;
    QTimer StepPause;
};
