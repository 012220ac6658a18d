#pragma once

#include <array>
#include <functional>

#include <QString>

#include "EditorPage.h"

class CNumEdit;
class CNumSpin;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QAction;
class QLabel;

// The six EQ bands of one channel, a column each: type, frequency, bandwidth
// (or a shelf's slope), gain and the on/bypass box. The page's context menu
// imports a measurement program's filter list into the six bands.
class CEQDlg : public CEditorPage {
    Q_OBJECT
public:
    // Asks for the file to import; an empty name when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent)>;

    explicit CEQDlg(QWidget* parent = nullptr);

    // Tests answer in place of the file dialog.
    void SetFileChooser(FileChooser chooser) { Choose = std::move(chooser); }
    // Asks for a filter list and sets the shown channel's bands from it, as
    // one undo step; a list it refuses changes nothing and says which line.
    void ImportFilters();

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
    // `edited`: after a change (the caption reads "ByPass"), not a refresh ("Bypass").
    void ShowBypass(int k, bool edited);
    void ShowFreq(int k);
    void FreqChanged(int k);
    void BandwidthChanged(int k);
    void GainChanged(int k);
    void TypeChanged(int k);
    void SlopeChanged(int k);
    void BypassClicked(int k);

    std::array<Band, CEQ::BandCount> Bands;
    bool Filling = false;
    QAction* ImportAction = nullptr;
    FileChooser Choose;
};
