#include "ChCopy.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ChannelParams.h"
#include "DialogUnits.h"
#include "FormFont.h"

namespace {

QComboBox* ChannelList(QWidget* parent, bool isInput, const QString& name, const QRect& place) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    const int count = isInput ? CAudio_Data::InputCount() : CAudio_Data::OutputCount();
    for (int i = 0; i < count; ++i)
        list->addItem(QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(isInput, i))));
    list->setGeometry(place);
    return list;
}

QLabel* Arrow(QWidget* parent, const QRect& place) {
    auto* arrow = new QLabel(QStringLiteral("\u2192"), parent);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setGeometry(place);
    return arrow;
}

} // namespace

CChCopy::CChCopy(CopyFunction copy, QWidget* parent) : QDialog(parent), Copy(std::move(copy)) {
    setWindowTitle(QStringLiteral("Channel Copy"));
    setFont(FormFont());
    const DialogUnits du(font());
    setFixedSize(du.X(283), du.Y(94));

    (new QLabel(QStringLiteral("Input Channel"), this))->setGeometry(du.Rect(15, 3, 80, 9));
    (new QGroupBox(QStringLiteral("Input"), this))->setGeometry(du.Rect(10, 13, 128, 73));
    InSource = ChannelList(this, true, QStringLiteral("inputSource"), du.Rect(15, 35, 40, 12));
    Arrow(this, du.Rect(59, 35, 28, 12));
    InTarget = ChannelList(this, true, QStringLiteral("inputTarget"), du.Rect(92, 35, 40, 12));
    auto* inOk = new QPushButton(QStringLiteral("OK"), this);
    inOk->setObjectName(QStringLiteral("inputOk"));
    inOk->setGeometry(du.Rect(47, 64, 37, 12));

    (new QLabel(QStringLiteral("Output Channel"), this))->setGeometry(du.Rect(146, 3, 80, 9));
    (new QGroupBox(QStringLiteral("OutPut"), this))->setGeometry(du.Rect(145, 13, 128, 73));
    OutSource = ChannelList(this, false, QStringLiteral("outputSource"), du.Rect(150, 35, 40, 12));
    Arrow(this, du.Rect(195, 35, 28, 12));
    OutTarget = ChannelList(this, false, QStringLiteral("outputTarget"), du.Rect(227, 35, 40, 12));
    auto* outOk = new QPushButton(QStringLiteral("OK"), this);
    outOk->setObjectName(QStringLiteral("outputOk"));
    outOk->setGeometry(du.Rect(192, 63, 37, 12));

    // CHA onto CHB and Out1 onto Out2 to start with.
    InTarget->setCurrentIndex(1);
    OutTarget->setCurrentIndex(1);
    for (QPushButton* b : {inOk, outOk}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(inOk, &QPushButton::clicked, this, [this] { CopyPressed(true); });
    connect(outOk, &QPushButton::clicked, this, [this] { CopyPressed(false); });
}

void CChCopy::CopyPressed(bool isInput) {
    const int source = (isInput ? InSource : OutSource)->currentIndex();
    const int target = (isInput ? InTarget : OutTarget)->currentIndex();
    Copy(source, target, isInput);
}
