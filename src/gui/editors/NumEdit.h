#pragma once

#include <QLineEdit>

#include "DataDefine.h"

// An edit box that holds one parameter code and shows it as the value of its
// mode (ms, cm, ft, Hz, octaves, dB ...); the conversions are the model's.
// Typed text is taken when the box loses the focus: a value the mode refuses
// shows "Out of Range" and the box returns to the code it held (the cm and
// ft boxes put a distance beyond the delay range on the nearest end
// instead). The owner hears of every code taken that way through
// Committed() and of nothing else: a refused or unchanged text says nothing.
class CNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr);

    // Owners set the range, then the mode (with step and offset for the
    // linear modes), then the value.
    void SetMode(DisplayMode mode);
    DisplayMode GetMode() const { return Mode; }
    void SetRange(int min, int max);
    int GetMin() const { return Min; }
    int GetMax() const { return Max; }
    void SetStep(double step) { Step = step; }
    void SetOffset(double offset) { Offset = offset; }

    // Stores and shows a code inside the range; a code outside it is ignored.
    void SetValue(int code);
    // The code held. Text typed and not yet taken is read first, silently:
    // what the mode refuses leaves the code as it was.
    int GetValue();
    // The user has typed since the text last showed the code.
    bool IsModified() const { return Modified; }
    // Writes the held code as text in the box's mode. In the release mode
    // the owner writes the text and this does nothing.
    void ShowValue();
    // Takes the typed text as a focus loss does.
    void Commit();

signals:
    // A typed value was taken and changed the code.
    void Committed();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    ParseResult Parse() const;
    bool InRange(int code) const { return code >= Min && code <= Max; }
    bool Takes(int code) const;

    int Value = 0;
    DisplayMode Mode = ModeDelayMs;
    int Max = 0;
    int Min = 0;
    bool Modified = false;
    double Step = 0;
    double Offset = 0;
};
