#pragma once

#include <array>

#include <QDialog>

class CAudio_Data;
class CCorvanView;
class CNameEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The program manager: names a device program and stores it on the device,
// and exchanges programs with the PC as program and program-set files. Run
// modally over the main view; ends with OK after any action, with Cancel
// when closed.
class CProgramDlg : public QDialog {
    Q_OBJECT
public:
    // PC actions, in the order of their buttons.
    enum class PcAction : int { StoreAll = 0, RecallAll = 1, StoreProgram = 2, RecallProgram = 3 };
    static constexpr int ProgramColumnWidth = 70;
    static constexpr int NameColumnWidth = 195;

    CProgramDlg(CAudio_Data& device, CCorvanView& view, QWidget* parent = nullptr);

    int SelectedRow() const { return Row; }
    static const QString& EmptyNameText();
    // Where the Verify check box is remembered between runs.
    static const QString& VerifySetting();

private:
    void FillList();
    // A click: the row is shown and its name takes the keyboard.
    void SelectRow(int row);
    // The current row, however it was chosen: its number and name are shown
    // and a store goes to it.
    void ShowRow(int row);
    void DeviceAction();
    void PcActionChosen();
    void Warn(const QString& text);

    CAudio_Data& Device;
    CCorvanView& View;
    int Row = 0;
    QTableWidget* List = nullptr;
    QLabel* Number = nullptr;
    CNameEdit* Name = nullptr;
    QCheckBox* Verify = nullptr;
    std::array<QRadioButton*, 4> PcButtons{};
};
