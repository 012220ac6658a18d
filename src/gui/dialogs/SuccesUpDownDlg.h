#pragma once

#include <functional>

#include <QDialog>

#include "SessionHost.h"

class QLabel;

// The result notice: "Up File Successful" or "Down  File Successful".
class CSuccesUpDownDlg : public QDialog {
    Q_OBJECT
public:
    // byOk: closed by its OK button (or by the program), else by the close box.
    using ClosedFunction = std::function<void(bool byOk)>;

    explicit CSuccesUpDownDlg(QWidget* parent = nullptr);

    static QString Text(NoticeKind kind);

    // Shows the notice modally without waiting for it.
    void Open(NoticeKind kind, ClosedFunction closed);
    // Closes it as OK does, without telling anyone: the caller has done the rest.
    void CloseQuietly();
    NoticeKind Kind() const { return Shown; }
    QString Message() const;

private:
    QLabel* Label;
    NoticeKind Shown = NoticeKind::Upload;
    ClosedFunction Closed;
};
