#include "GainDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>

#include <utility>

#include "DialogUnits.h"
#include "FStatic.h"
#include "FormFont.h"
#include "GraphPainter.h"
#include "NumEdit.h"

namespace {
const ParamInfo& GainInfo() {
    return InfoOf(Param::Gain);
}
// The bar's position counts down from the top: position p is gain code MaxGain() - p.
int MaxGain() {
    return GainInfo().Max;
}
} // namespace

CGainDlg::CGainDlg(QWidget* parent)
    : CEditorPage(parent), Bar(new QScrollBar(Qt::Vertical, this)), Box(new CNumEdit(this)),
      MixerLabel(new QLabel(QStringLiteral("Mixer"), this)), MixerList(new QComboBox(this)) {
    setFont(FormFont());
    const DialogUnits du(font());
    Bar->setObjectName(QStringLiteral("gainScroll"));
    Bar->setGeometry(du.Rect(8, 10, 10, 84));
    Bar->setRange(0, MaxGain() - GainInfo().Min);
    Bar->setSingleStep(1);
    Bar->setPageStep(10);
    connect(Bar, &QAbstractSlider::actionTriggered, this, &CGainDlg::ScrollAction);

    Box->setObjectName(QStringLiteral("gainBox"));
    Box->setGeometry(du.Rect(28, 77, 38, 12));
    SetUpBox(Box, nullptr, GainInfo());
    connect(Box, &CNumEdit::Committed, this, &CGainDlg::BoxCommitted);
    (new QLabel(QStringLiteral("dB"), this))->setGeometry(du.Rect(70, 79, 14, 8));

    // The source belongs to the main view's strips; the page keeps the
    // list only so it can mirror it, and never shows it.
    MixerLabel->setObjectName(QStringLiteral("mixerLabel"));
    MixerList->setObjectName(QStringLiteral("mixerList"));
    MixerList->addItems({QString::fromLatin1(SourceText(0)), QString::fromLatin1(SourceText(1)),
                         QString::fromLatin1(SourceText(2))});
    MixerLabel->hide();
    MixerList->hide();

    StepPause.setSingleShot(true);
    StepPause.setInterval(DefaultStepPause);
    connect(&StepPause, &QTimer::timeout, this, &CGainDlg::EndPause);
    Bar->installEventFilter(this);
}

void CGainDlg::Refresh() {
    if (!HasContext())
        return;
    if (CFStatic* graph = Graph()) {
        if (IsInput()) {
            graph->SelectInput(Channel());
            graph->SetViewMode(ModeInputGain);
        } else {
            graph->SelectOutput(Channel());
            graph->SetViewMode(ModeOutputCurve);
        }
    }
    // Clicks waiting for the pause were made on what was shown before.
    Waiting = 0;
    const int code = Code(Param::Gain);
    Bar->setValue(MaxGain() - code);
    Box->SetValue(code);
    if (!IsInput())
        MixerList->setCurrentIndex(Code(Param::Source));
    MixerLabel->hide();
    MixerList->hide();
}

void CGainDlg::BoxCommitted() {
    const int code = Box->GetValue();
    Bar->setValue(MaxGain() - code);
    Take(code);
}

void CGainDlg::ScrollAction(int action) {
    // The bar has already moved itself; undo that, then move it as the
    // action means.
    const int now = MaxGain() - Box->GetValue();
    const int wanted = Bar->sliderPosition();
    Bar->setSliderPosition(now);
    // The first action after a press is the click's; later ones are repeats.
    const bool click = std::exchange(Clicked, false);
    int next = now;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderSingleStepAdd: {
        const int delta = action == QAbstractSlider::SliderSingleStepSub ? -1 : 1;
        if (Pausing()) {
            if (click)
                Waiting += delta;
            return;
        }
        ArrowStep(delta);
        return;
    }
    case QAbstractSlider::SliderMove:
        // A jump straight from the top to the very bottom is taken for a
        // stray report and dropped.
        if (wanted == Bar->maximum() && Box->GetValue() == MaxGain())
            return;
        next = wanted;
        break;
    default:
        // Page steps and the ends keep the gain.
        return;
    }
    Bar->setSliderPosition(next);
    Box->SetValue(MaxGain() - next);
    Take(MaxGain() - next);
}

bool CGainDlg::ArrowStep(int delta) {
    const int next = MaxGain() - Box->GetValue() + delta;
    if (next < 0 || next > Bar->maximum())
        return false;
    StepPause.start();
    Bar->setSliderPosition(next);
    Box->SetValue(MaxGain() - next);
    Take(MaxGain() - next);
    return true;
}

void CGainDlg::EndPause() {
    StepPause.stop();
    while (Waiting != 0) {
        const int delta = Waiting > 0 ? 1 : -1;
        Waiting -= delta;
        if (ArrowStep(delta))
            return;
    }
}

bool CGainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Bar && event->type() == QEvent::MouseButtonPress)
        Clicked = true;
    return CEditorPage::eventFilter(watched, event);
}

void CGainDlg::hideEvent(QHideEvent* event) {
    Waiting = 0;
    CEditorPage::hideEvent(event);
}

void CGainDlg::Take(int code) {
    Apply(Param::Gain, code);
}
