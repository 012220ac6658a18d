#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QWidget>

#include "EqImport.h"

class ChannelEditor;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTableWidget;

// The graph of the preview: the channel's curve as the import leaves it and
// the list's own curve over it, on the response graph's scales.
class EqPreviewGraph : public QWidget {
    Q_OBJECT
public:
    explicit EqPreviewGraph(QWidget* parent = nullptr);
    // Both in dB over the grid.
    void SetCurves(const ResponseArray& channel, const ResponseArray& list);
    const ResponseArray& ChannelCurve() const { return Channel; }
    const ResponseArray& ListCurve() const { return List; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ResponseArray Channel{};
    ResponseArray List{};
};

// What an import of a filter list will do to one channel, before it does
// it: every band, the crossovers and the gain as they are and as they will
// be, the largest deviation, and the curves. Nothing changes until OK; then
// the whole import goes through the editor as one step of the edit history.
class EqImportPreviewDlg : public QDialog {
    Q_OBJECT
public:
    // `list` is the file's bytes, `shown` its name for the messages.
    EqImportPreviewDlg(ChannelEditor& editor, int wire, QByteArray list, QString shown,
                       QWidget* parent = nullptr);

    // False when the list cannot go into the channel; Refusal() says why.
    bool Planned() const { return IsPlanned; }
    const QString& Refusal() const { return Why; }
    const EqImport& Plan() const { return Import; }
    // Plans again for a list made at another sample rate.
    void SetRate(double rate);

    void accept() override;

private:
    bool Replan(double rate);
    void Show();

    ChannelEditor& Editor;
    int Wire;
    QByteArray List;
    QString Shown;
    EqImport Import;
    bool IsPlanned = false;
    QString Why;

    QComboBox* Rate = nullptr;
    QTableWidget* Table = nullptr;
    QLabel* Deviation = nullptr;
    EqPreviewGraph* Graph = nullptr;
    QDialogButtonBox* Buttons = nullptr;
};
