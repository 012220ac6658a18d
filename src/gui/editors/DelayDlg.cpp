#include "DelayDlg.h"

#include <QLabel>
#include <QScrollBar>

#include "DialogUnits.h"
#include "FormFont.h"
#include "NumEdit.h"

namespace {
const ParamInfo& DelayInfo() {
    return InfoOf(Param::Delay);
}
} // namespace

CDelayDlg::CDelayDlg(QWidget* parent) : CEditorPage(parent), Bar(new QScrollBar(Qt::Horizontal, this)) {
    setFont(FormFont());
    const DialogUnits du(font());
    Bar->setObjectName(QStringLiteral("delayScroll"));
    Bar->setGeometry(du.Rect(7, 41, 83, 12));
    Bar->setRange(DelayInfo().Min, DelayInfo().Max);
    Bar->setSingleStep(1);
    Bar->setPageStep(100);
    connect(Bar, &QAbstractSlider::actionTriggered, this, &CDelayDlg::ScrollAction);

    struct BoxPlace {
        const char* Name;
        const char* Unit;
        int Y;
    };
    const BoxPlace places[] = {{"msBox", "Ms", 22}, {"cmBox", "CM", 40}, {"ftBox", "FT", 58}};
    // The table has the delay three times, in ms, cm and ft: a box each.
    std::size_t i = 0;
    for (const ParamInfo& row : ParamTable()) {
        if (row.Id != Param::Delay || i >= Boxes.size())
            continue;
        auto* box = new CNumEdit(this);
        box->setObjectName(QString::fromLatin1(places[i].Name));
        box->setGeometry(du.Rect(97, places[i].Y, 44, 12));
        SetUpBox(box, nullptr, row);
        connect(box, &CNumEdit::Committed, this, [this, box] { BoxCommitted(box); });
        (new QLabel(QString::fromLatin1(places[i].Unit), this))
            ->setGeometry(du.Rect(145, places[i].Y + 2, 16, 8));
        Boxes[i++] = box;
    }
}

void CDelayDlg::Refresh() {
    if (!HasContext())
        return;
    Show(Code(Param::Delay));
}

void CDelayDlg::Show(int code) {
    for (CNumEdit* box : Boxes)
        box->SetValue(code);
    Bar->setValue(code);
}

void CDelayDlg::BoxCommitted(CNumEdit* box) {
    Take(box->GetValue());
}

void CDelayDlg::ScrollAction(int action) {
    // The bar has already moved itself; undo that, then move it as the
    // action means.
    const int now = Boxes[0]->GetValue();
    const int wanted = Bar->sliderPosition();
    Bar->setSliderPosition(now);
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        if (now > DelayInfo().Min)
            Take(now - 1);
        return;
    case QAbstractSlider::SliderSingleStepAdd:
        if (now < DelayInfo().Max)
            Take(now + 1);
        return;
    case QAbstractSlider::SliderMove:
        // A jump straight to the far end from no delay is taken for a stray
        // report and dropped.
        if ((wanted == DelayInfo().Max && now == DelayInfo().Min) || wanted == now)
            return;
        Take(wanted);
        return;
    default:
        // Page steps and the ends keep the delay.
        return;
    }
}

void CDelayDlg::Take(int code) {
    Show(code);
    Apply(Param::Delay, code);
}
