#pragma once

#include <array>
#include <functional>

#include <QString>

#include "EditorPage.h"
#include "EqExport.h"

class CNumEdit;
class CNumSpin;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QAction;
class QLabel;

// The six EQ bands of one channel, a column each: type, frequency, bandwidth
// (or a shelf's slope), gain and the on/bypass box. The page's context menu
// imports a measurement program's filter list into the channel, after a
// preview, and exports the bands as such a list.
class CEQDlg : public CEditorPage {
    Q_OBJECT
public:
    // Asks for the file to import; an empty name when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent)>;
    // Asks where to export and in which form; an empty name when the user cancels.
    using ExportChooser = std::function<QString(QWidget* parent, EqListFormat& format)>;

    explicit CEQDlg(QWidget* parent = nullptr);

    // Tests answer in place of the file dialogs.
    void SetFileChooser(FileChooser chooser) { Choose = std::move(chooser); }
    void SetExportChooser(ExportChooser chooser) { ChooseExport = std::move(chooser); }
    // Asks for a filter list and shows what it will do to the shown channel
    // (EqImportPreviewDlg); OK sets it as one undo step. A list it refuses
    // changes nothing and says which line.
    void ImportFilters();
    // Asks for a file and writes the shown channel's bands into it as a
    // filter list.
    void ExportFilters();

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
    QAction* ExportAction = nullptr;
    FileChooser Choose;
    ExportChooser ChooseExport;
};
