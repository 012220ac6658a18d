#pragma once

#include <array>

#include "EditorPage.h"

class CNumEdit;
class CNumSpin;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

// The six EQ bands of one channel, a column each: type, frequency, bandwidth
// (or a shelf's slope), gain and the on/bypass box.
class CEQDlg : public CEditorPage {
    Q_OBJECT
public:
    explicit CEQDlg(QWidget* parent = nullptr);

    void Refresh() override;
    // A drag on the graph changed band k: reload its boxes.
    void ReloadBand(int k);

    struct Band {
        QGroupBox* Group = nullptr;
        QComboBox* Type = nullptr;
        CNumEdit* Freq = nullptr;
        CNumSpin* FreqSpin = nullptr;
        CNumEdit* Bandwidth = nullptr;
        CNumSpin* BandwidthSpin = nullptr;
        QLabel* BandwidthLabel = nullptr;
        QComboBox* Slope = nullptr;
        CNumEdit* Gain = nullptr;
        CNumSpin* GainSpin = nullptr;
        QCheckBox* On = nullptr;
    };
    const Band& Controls(int k) const { return Bands[static_cast<std::size_t>(k)]; }

private:
    void BuildBand(int k);
    void ShowType(int k, int type);
    void ShowBypass(int k);
    void ShowFreq(int k);
    void FreqChanged(int k);
    void BandwidthChanged(int k);
    void GainChanged(int k);
    void TypeChanged(int k);
    void SlopeChanged(int k);
    void BypassClicked(int k);

    std::array<Band, CEQ::BandCount> Bands;
    bool Filling = false;
};
