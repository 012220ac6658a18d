#include "DynamicsPage.h"

#include <QLabel>

#include "DialogUnits.h"
#include "FormFont.h"
#include "NumEdit.h"
#include "NumSpin.h"

DynamicsPage::DynamicsPage(const Layout& layout, QWidget* parent) : CEditorPage(parent), Params(layout) {
    setFont(FormFont());
    Threshold = AddRow(10, "threshold", "Threshold", "dBu");
    SetUpBox(Threshold.Box, Threshold.Spin, InfoOf(Params.Threshold));
    Attack = AddRow(30, "attack", Params.AttackLabel, "Ms");
    SetUpBox(Attack.Box, Attack.Spin, InfoOf(Params.Attack));
    // The release box shows the time the release makes, written by the page.
    Release = AddRow(50, "release", Params.ReleaseLabel, nullptr);
    SetUpBox(Release.Box, Release.Spin, InfoOf(Params.Release), ModeRelease);
    Release.Box->setReadOnly(Params.ReleaseReadOnly);

    connect(Threshold.Box, &CNumEdit::Committed, this, &DynamicsPage::ThresholdChanged);
    connect(Threshold.Spin, &CNumSpin::Changed, this, &DynamicsPage::ThresholdChanged);
    connect(Attack.Box, &CNumEdit::Committed, this, &DynamicsPage::AttackChanged);
    connect(Attack.Spin, &CNumSpin::Changed, this, &DynamicsPage::AttackChanged);
    connect(Release.Spin, &CNumSpin::Changed, this, &DynamicsPage::ReleaseChanged);
}

DynamicsPage::Row DynamicsPage::AddRow(int y, const char* name, const char* label, const char* unit) {
    const DialogUnits du(font());
    (new QLabel(QString::fromLatin1(label), this))->setGeometry(du.Rect(10, y + 2, 50, 8));
    auto* box = new CNumEdit(this);
    box->setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
    box->setGeometry(du.Rect(62, y, 60, 12));
    auto* spin = new CNumSpin(this);
    spin->setObjectName(QString::fromLatin1(name) + QStringLiteral("Spin"));
    spin->SetBuddy(box);
    if (unit)
        (new QLabel(QString::fromLatin1(unit), this))->setGeometry(du.Rect(126, y + 2, 20, 8));
    return {box, spin};
}

void DynamicsPage::Refresh() {
    if (!HasContext())
        return;
    Threshold.Spin->SetPos(Code(Params.Threshold));
    Attack.Spin->SetPos(Code(Params.Attack));
    Release.Spin->SetPos(Code(Params.Release));
    ShowReleaseText();
}

void DynamicsPage::ThresholdChanged() {
    Apply(Params.Threshold, Threshold.Spin->GetPos());
    ShowReleaseText();
}

void DynamicsPage::AttackChanged() {
    Apply(Params.Attack, Attack.Spin->GetPos());
    ShowReleaseText();
}

void DynamicsPage::ReleaseChanged() {
    Apply(Params.Release, Release.Spin->GetPos());
    ShowReleaseText();
}

void DynamicsPage::ShowReleaseText() {
    // From the codes the channel holds, which the attack box shows too.
    Release.Box->setText(QString::fromStdString(ReleaseText(Code(Params.Release), Code(Params.Attack))));
}
