#pragma once

#include <QTimer>

#include "EditorPage.h"

class CNumEdit;
class QComboBox;
class QLabel;
class QScrollBar;

// The gain page: a gain box (-40.0 .. +12.0 dB) and a vertical scroll bar
// whose top is the largest gain. An arrow step of the bar is followed by a
// pause, so a held arrow moves the gain at a pace the ear can follow: the
// repeats of a held arrow inside a pause are dropped, but every click counts,
// one step each time a pause ends. The pause does not block the window.
class CGainDlg : public CEditorPage {
    Q_OBJECT
public:
    static constexpr int DefaultStepPause = 200; // ms

    explicit CGainDlg(QWidget* parent = nullptr);

    void Refresh() override;

    void SetStepPause(int ms) { StepPause.setInterval(ms); }
    bool Pausing() const { return StepPause.isActive(); }
    // Ends the pause at once: a click that came in it is stepped, and starts
    // the next pause (what the pause's timer does; tests call it).
    void EndPause();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BoxCommitted();
    void ScrollAction(int action);
    // One arrow step (-1 up, +1 down the bar); false at an end.
    bool ArrowStep(int delta);
    void Take(int code);

    QScrollBar* Bar;
    CNumEdit* Box;
    QLabel* MixerLabel;
    QComboBox* MixerList;
    QTimer StepPause;
    bool Clicked = false; // the bar was pressed: its next arrow step is a click
    int Waiting = 0;      // clicks in the pause, as bar steps (up negative)
};
