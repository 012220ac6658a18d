#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

class CNumEdit;

// Up and down arrows that step the code of their buddy box by one, kept
// inside the range. The buddy shows every step; the owner hears of them
// through Changed(): at once for a click's step or an arrow key in the buddy,
// but while the mouse holds an arrow at most once a repeat interval (400 ms)
// and once more at release, so a held arrow does not flood the device.
// A hold ends at the release, and also when the window is blocked by a
// modal box or the button is found up (Qt drops a release the block ate).
// An arrow key held in the buddy is a hold too, from its press to its release.
class CNumSpin : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultRepeatInterval = 400;
    static constexpr int DefaultAutoRepeatDelay = 500;
    static constexpr int DefaultAutoRepeatEvery = 100;

    explicit CNumSpin(QWidget* parent = nullptr);

    // Sits at the right end of the buddy, which gives up that width.
    void SetBuddy(CNumEdit* edit);
    CNumEdit* GetBuddy() const { return Buddy; }
    std::pair<int, int> GetRange() const { return {Min, Max}; }
    // The buddy gets the same range.
    void SetRange(int min, int max);
    // The buddy's code (typed text read first), which the spin then keeps.
    int GetPos();
    // Refuses a position outside the range with "Pos设定错误".
    bool SetPos(int code);
    bool IsModified() const;

    // One step up (+1) or down (-1), as an arrow, its auto-repeat or an
    // arrow key in the buddy gives it.
    void Step(int delta);

    // Least time between two notifications while an arrow is held.
    void SetRepeatInterval(int ms);
    // Steps while an arrow is held: the first after delayMs, then every everyMs.
    void SetAutoRepeat(int delayMs, int everyMs);
    bool IsHeld() const { return Held; }
    // Ends a hold as a release does; a step not yet told is told, unless
    // `tell` is false (the owner is about to show another value).
    void EndHold(bool tell = true);

    // What the two timers do when they fire; tests call them to stand in
    // for time passing.
    void ThrottleTick();
    void AutoRepeatTick();

signals:
    void Changed();
    // An arrow is held from here to HoldEnded: its changes are one edit.
    void HoldStarted();
    void HoldEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

private:
    QRect ArrowRect(int delta) const;
    static bool ButtonDown();

    QPointer<CNumEdit> Buddy;
    int Position = 0;
    int Min = 0;
    int Max = 0;
    int RepeatInterval = DefaultRepeatInterval;
    int AutoRepeatDelay = DefaultAutoRepeatDelay;
    int AutoRepeatEvery = DefaultAutoRepeatEvery;
    bool Held = false;
    bool Pending = false;
    bool Blocked = false; // a modal box blocks the window
    bool KeyHeld = false; // an arrow key is held in the buddy
    int HeldDelta = 0;    // the arrow held: +1 up, -1 down
    QTimer Throttle;
    QTimer AutoRepeat;
};
