#include "XOverDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "DialogUnits.h"
#include "FStatic.h"
#include "NumEdit.h"
#include "NumSpin.h"

CXOverDlg::CXOverDlg(QWidget* parent) : CEditorPage(parent) {
    BuildSide(0);
    BuildSide(1);
}

void CXOverDlg::BuildSide(int side) {
    const DialogUnits du(font());
    Side& s = Sides[static_cast<std::size_t>(side)];
    const int x = side == 0 ? 7 : 181;
    const QString prefix = side == 0 ? QStringLiteral("hp") : QStringLiteral("lp");
    s.Group = new QGroupBox(
        side == 0 ? QStringLiteral("High Pass Filter") : QStringLiteral("Low Pass Filter"), this);
    s.Group->setGeometry(du.Rect(x, 15, 163, 85));

    s.Freq = new CNumEdit(this);
    s.Freq->setObjectName(prefix + QStringLiteral("Freq"));
    s.Freq->setGeometry(du.Rect(x + 10, 30, 50, 12));
    s.FreqSpin = new CNumSpin(this);
    s.FreqSpin->SetBuddy(s.Freq);
    // The low-pass box shows its top end as the high-pass box does not.
    SetUpBox(s.Freq, s.FreqSpin, InfoOf(Param::XoverFreq), side == 0 ? ModeHighPassFreq : ModeLowPassFreq);
    (new QLabel(QStringLiteral("Hz"), this))->setGeometry(du.Rect(x + 63, 32, 14, 9));

    s.Slope = new QComboBox(this);
    s.Slope->setObjectName(prefix + QStringLiteral("Slope"));
    for (int k = 0; k < 4; ++k)
        s.Slope->addItem(QString::fromLatin1(XoverSlopeText(k)));
    s.Slope->setGeometry(du.Rect(x + 90, 30, 60, 12));

    // Left to right: L_R, BTWorth, Bessel.
    s.Align = new QButtonGroup(this);
    s.Align->setExclusive(false); // the page sets the marks itself
    const int order[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const int type = order[i];
        auto* b = new QPushButton(QString::fromLatin1(XoverTypeText(type)), this);
        b->setObjectName(prefix + QStringLiteral("Align_") + QString::fromLatin1(XoverTypeText(type)));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setGeometry(du.Rect(x + 10 + i * 48, 60, 44, 16));
        s.Align->addButton(b, type);
        s.AlignButtons[static_cast<std::size_t>(type)] = b;
    }

    connect(s.Freq, &CNumEdit::Committed, this, [this, side] { FreqChanged(side); });
    connect(s.FreqSpin, &CNumSpin::Changed, this, [this, side] { FreqChanged(side); });
    connect(s.Slope, &QComboBox::activated, this, [this, side] { SlopeChanged(side); });
    connect(s.Align, &QButtonGroup::idClicked, this, [this, side](int type) { AlignClicked(side, type); });
}

void CXOverDlg::Refresh() {
    if (!HasContext())
        return;
    Show(0);
    Show(1);
    if (CFStatic* g = Graph())
        g->Redraw();
}

void CXOverDlg::ReloadFilter(int index) {
    if (!HasContext() || (index != CEQ::HighPassIndex && index != CEQ::LowPassIndex))
        return;
    const int side = index == CEQ::HighPassIndex ? 0 : 1;
    Sides[static_cast<std::size_t>(side)].FreqSpin->SetPos(Code(Param::XoverFreq, index));
}

// The alignment buttons act as one choice: only the filter's own is marked.
void CXOverDlg::Show(int side) {
    Side& s = Sides[static_cast<std::size_t>(side)];
    const int filter = FilterOf(side);
    Filling = true;
    s.FreqSpin->SetPos(Code(Param::XoverFreq, filter));
    s.Slope->setCurrentIndex(Code(Param::XoverSlope, filter));
    const int type = Code(Param::XoverAlign, filter);
    for (int t = 0; t < 3; ++t)
        s.AlignButtons[static_cast<std::size_t>(t)]->setChecked(t == type);
    Filling = false;
}

void CXOverDlg::FreqChanged(int side) {
    if (Filling || !HasContext())
        return;
    Side& s = Sides[static_cast<std::size_t>(side)];
    const int filter = FilterOf(side);
    // A frequency past the other filter's is refused: the box returns to the filter's own.
    Apply(Param::XoverFreq, s.FreqSpin->GetPos(), filter);
    s.FreqSpin->SetPos(Code(Param::XoverFreq, filter));
}

void CXOverDlg::SlopeChanged(int side) {
    if (Filling || !HasContext())
        return;
    const int slope = Sides[static_cast<std::size_t>(side)].Slope->currentIndex();
    if (slope >= 0)
        Apply(Param::XoverSlope, slope, FilterOf(side));
}

void CXOverDlg::AlignClicked(int side, int type) {
    if (!HasContext())
        return;
    Apply(Param::XoverAlign, type, FilterOf(side));
    Show(side);
}
