#pragma once

#include "EditorPage.h"

class CNumEdit;
class CNumSpin;

// What the limiter and noise-gate pages share: a threshold, an attack and a
// release, each a box with its spin. The release is a multiple of the attack
// and its box shows the time it makes ("4X (2.0ms)").
class DynamicsPage : public CEditorPage {
    Q_OBJECT
public:
    // Which parameters a page edits (their ranges and scales are the
    // parameter table's) and its labels.
    struct Layout {
        Param Threshold;
        Param Attack;
        Param Release;
        const char* AttackLabel;
        const char* ReleaseLabel;
        bool ReleaseReadOnly;
    };

    DynamicsPage(const Layout& layout, QWidget* parent);

    void Refresh() override;

private:
    struct Row {
        CNumEdit* Box;
        CNumSpin* Spin;
    };
    Row AddRow(int y, const char* name, const char* label, const char* unit);
    void ThresholdChanged();
    void AttackChanged();
    void ReleaseChanged();
    void ShowReleaseText();

    Layout Params;
    Row Threshold{};
    Row Attack{};
    Row Release{};
};
