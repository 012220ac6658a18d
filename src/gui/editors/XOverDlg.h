#pragma once

#include <array>

#include "EditorPage.h"

class CNumEdit;
class CNumSpin;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;

// The high-pass and the low-pass filter of one channel: frequency, slope and
// alignment each. A high-pass above the low-pass (or the reverse) is not taken.
class CXOverDlg : public CEditorPage {
    Q_OBJECT
public:
    explicit CXOverDlg(QWidget* parent = nullptr);

    void Refresh() override;
    // A drag on the graph changed filter `index` (6 high-pass, 7 low-pass).
    void ReloadFilter(int index);

    struct Side {
        QGroupBox* Group = nullptr;
        CNumEdit* Freq = nullptr;
        CNumSpin* FreqSpin = nullptr;
        QComboBox* Slope = nullptr;
        QButtonGroup* Align = nullptr; // ids are the alignment codes
        std::array<QPushButton*, 3> AlignButtons{};
    };
    // 0 the high-pass, 1 the low-pass.
    const Side& Controls(int side) const { return Sides[static_cast<std::size_t>(side)]; }

private:
    void BuildSide(int side);
    void Show(int side);
    void FreqChanged(int side);
    void SlopeChanged(int side);
    void AlignClicked(int side, int type);
    static int FilterOf(int side) { return side == 0 ? CEQ::HighPassIndex : CEQ::LowPassIndex; }

    std::array<Side, 2> Sides;
    bool Filling = false;
};
