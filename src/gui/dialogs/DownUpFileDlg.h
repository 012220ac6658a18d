#pragma once

#include <QDialog>

class QProgressBar;

// The transfer progress window: always at the same place on the screen,
// above other windows, without a caption text or a close box.
class CDownUpFileDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ScreenX = 350;
    static constexpr int ScreenY = 150;

    explicit CDownUpFileDlg(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    void SetPos(int pos);
    int GetUpper() const { return Upper; }
    int GetLower() const { return Lower; }
    int Pos() const;

private:
    QProgressBar* Bar;
    int Lower = 0;
    int Upper = 100;
};
