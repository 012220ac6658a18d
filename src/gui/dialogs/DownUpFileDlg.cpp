#include "DownUpFileDlg.h"

#include <QLabel>
#include <QProgressBar>

#include "DialogUnits.h"
#include "FormFont.h"

CDownUpFileDlg::CDownUpFileDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setFont(FormFont(13));
    setWindowTitle(QString());
    setAttribute(Qt::WA_ShowWithoutActivating);
    const DialogUnits du(font());
    setFixedSize(du.X(187), du.Y(94));
    auto* label = new QLabel(QStringLiteral("Data transmission"), this);
    label->setGeometry(du.Rect(64, 18, 61, 12));
    label->setAlignment(Qt::AlignCenter);
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("progress"));
    Bar->setGeometry(du.Rect(45, 41, 100, 14));
    Bar->setTextVisible(false);
    move(ScreenX, ScreenY);
}

void CDownUpFileDlg::SetRange(int lower, int upper) {
    // The range is 16 bits wide.
    Lower = static_cast<qint16>(lower);
    Upper = static_cast<qint16>(upper);
    Bar->setRange(Lower, Upper);
}

void CDownUpFileDlg::SetPos(int pos) {
    Bar->setValue(pos);
}

int CDownUpFileDlg::Pos() const {
    return Bar->value();
}
