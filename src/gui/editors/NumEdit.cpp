#include "NumEdit.h"

#include <QFocusEvent>

#include <string>

#include "EditorMessage.h"

namespace {
bool IsFreqMode(DisplayMode mode) {
    return mode == ModeEqFreq || mode == ModeHighPassFreq || mode == ModeLowPassFreq;
}
} // namespace

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent) {
    // Only the user's typing counts; texts the program writes do not.
    connect(this, &QLineEdit::textEdited, this, [this] { Modified = true; });
}

void CNumEdit::SetMode(DisplayMode mode) {
    Mode = mode;
    ShowValue();
}

void CNumEdit::SetRange(int min, int max) {
    Min = min;
    Max = max;
}

void CNumEdit::SetValue(int code) {
    if (!InRange(code))
        return;
    Value = code;
    ShowValue();
}

int CNumEdit::GetValue() {
    if (Modified) {
        const ParseResult r = Parse();
        if (r.Changed && !r.OutOfRange && Takes(r.Code))
            Value = r.Code;
        Modified = false;
    }
    return Value;
}

void CNumEdit::ShowValue() {
    std::string text;
    switch (Mode) {
    case ModeDelayMs:
    case ModeDelayCm:
    case ModeDelayFt:
        text = DelayText(Mode, Value);
        break;
    case ModeEqFreq:
    case ModeHighPassFreq:
    case ModeLowPassFreq:
        text = FreqText(Mode, Value);
        break;
    case ModeAttack:
        text = AttackText(Value);
        break;
    case ModeBandwidth:
        text = BandwidthText(Value);
        break;
    case ModeLinear:
    case ModeLinearInt:
        text = LinearText(LinearScale{Step, Offset, Min, Max}, Mode, Value);
        break;
    case ModeRelease:
        return;
    }
    setText(QString::fromStdString(text));
    // The text is the code again; nothing typed is left to take.
    Modified = false;
}

ParseResult CNumEdit::Parse() const {
    const std::string text = this->text().toStdString();
    switch (Mode) {
    case ModeDelayMs:
    case ModeDelayCm:
    case ModeDelayFt:
        return ParseDelay(Mode, text, Value);
    case ModeEqFreq:
    case ModeHighPassFreq:
    case ModeLowPassFreq:
        return ParseFreq(text, Min, Value);
    case ModeAttack:
        return ParseAttack(text, Value);
    case ModeBandwidth:
        return ParseBandwidth(text, Value);
    case ModeLinear:
    case ModeLinearInt:
        return ParseLinear(LinearScale{Step, Offset, Min, Max}, Mode, text, Value);
    case ModeRelease:
        break;
    }
    return {false, false, Value};
}

void CNumEdit::Commit() {
    if (!Modified || Mode == ModeRelease)
        return;
    ParseResult r = Parse();
    // "OFF" in a frequency box stays as it was typed.
    if (IsFreqMode(Mode) && !r.Changed && !r.OutOfRange)
        return;
    if (r.Changed && !Takes(r.Code))
        r = {false, true, Value};
    const int old = Value;
    if (r.Changed)
        Value = r.Code;
    ShowValue();
    if (r.OutOfRange)
        ShowEditorMessage(this, OutOfRangeText);
    if (Value != old)
        emit Committed();
}

// A frequency's range binds its spin's stepping; typed, any frequency from the
// lower end up to the highest the parse takes (MaxFreqHz) is taken (a low
// shelf typed to 5000 Hz stays there).
bool CNumEdit::Takes(int code) const {
    if (IsFreqMode(Mode))
        return code >= Min && code <= MaxFreqHz;
    return InRange(code);
}

void CNumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu opening is no end of typing.
    if (event->reason() != Qt::PopupFocusReason)
        Commit();
}
