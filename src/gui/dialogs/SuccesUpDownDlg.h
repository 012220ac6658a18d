#pragma once

#include <functional>

#include <QDialog>

#include "SessionHost.h"

class QLabel;
class QPushButton;

// The result notice: "Up File Successful" or "Down  File Successful", and
// under it, after a store with Verify, what the read-back found.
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
    // A line or more under the message (the result of a verified store);
    // empty hides it. Opening the notice clears it.
    void SetDetail(const QString& text);
    QString Detail() const;

private:
    QLabel* Label;
    QLabel* DetailLabel;
    QPushButton* Ok;
    NoticeKind Shown = NoticeKind::Upload;
    ClosedFunction Closed;
};
