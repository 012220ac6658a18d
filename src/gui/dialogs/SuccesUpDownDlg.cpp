#include "SuccesUpDownDlg.h"

#include <algorithm>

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
    DetailLabel = new QLabel(this);
    DetailLabel->setObjectName(QStringLiteral("noticeDetail"));
    DetailLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DetailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DetailLabel->hide();
    Ok = new QPushButton(QStringLiteral("OK"), this);
    auto* ok = Ok;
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

QString CSuccesUpDownDlg::Detail() const {
    return DetailLabel->text();
}

// The detail sits between the message and OK; the notice grows to show it
// whole and goes back to its own size without it.
void CSuccesUpDownDlg::SetDetail(const QString& text) {
    const DialogUnits du(font());
    DetailLabel->setText(text);
    DetailLabel->setVisible(!text.isEmpty());
    int extra = 0;
    int width = du.X(121);
    if (!text.isEmpty()) {
        const QSize needed = DetailLabel->sizeHint();
        width = std::max(width, needed.width() + 2 * du.X(8));
        extra = needed.height() + du.Y(4);
        DetailLabel->setGeometry(du.X(8), du.Y(24), width - 2 * du.X(8), needed.height());
    }
    const int shift = (width - du.X(121)) / 2; // keeps the message and OK centred
    Label->setGeometry(du.Rect(17, 10, 97, 10).translated(shift, 0));
    Ok->setGeometry(du.Rect(35, 28, 50, 14).translated(shift, extra));
    setFixedSize(width, du.Y(60) + extra);
}

void CSuccesUpDownDlg::Open(NoticeKind kind, ClosedFunction closed) {
    Shown = kind;
    Label->setText(Text(kind));
    SetDetail({});
    Closed = std::move(closed);
    open();
}

void CSuccesUpDownDlg::CloseQuietly() {
    Closed = {};
    accept();
}
