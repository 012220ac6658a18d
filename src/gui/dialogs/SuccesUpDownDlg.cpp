#include "SuccesUpDownDlg.h"

#include <QLabel>
#include <QPushButton>

#include "DialogUnits.h"
#include "FormFont.h"

CSuccesUpDownDlg::CSuccesUpDownDlg(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setFont(FormFont(13));
    setWindowTitle(QString());
    const DialogUnits du(font());
    setFixedSize(du.X(121), du.Y(60));
    Label = new QLabel(QStringLiteral("Static"), this);
    Label->setObjectName(QStringLiteral("noticeText"));
    Label->setGeometry(du.Rect(17, 10, 97, 10));
    Label->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("noticeOk"));
    ok->setGeometry(du.Rect(35, 28, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, [this](int result) {
        if (ClosedFunction f = std::exchange(Closed, {}))
            f(result == QDialog::Accepted);
    });
}

QString CSuccesUpDownDlg::Text(NoticeKind kind) {
    return kind == NoticeKind::Upload ? QStringLiteral("Up File Successful")
                                      : QStringLiteral("Down  File Successful");
}

QString CSuccesUpDownDlg::Message() const {
    return Label->text();
}

void CSuccesUpDownDlg::Open(NoticeKind kind, ClosedFunction closed) {
    Shown = kind;
    Label->setText(Text(kind));
    Closed = std::move(closed);
    open();
}

void CSuccesUpDownDlg::CloseQuietly() {
    Closed = {};
    accept();
}
