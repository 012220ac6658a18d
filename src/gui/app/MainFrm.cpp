#include "MainFrm.h"

#include <QScrollArea>

#include "CorvanApp.h"
#include "CorvanView.h"

CMainFrame::CMainFrame(AppState& state, CCorvanDoc& doc, DriverSettings driver, QWidget* parent)
    : QMainWindow(parent) {
    setGeometry(CreateLeft, CreateTop, CreateWidth, CreateHeight);
    // The document's name never shows in the title.
    setWindowTitle(WindowTitle);
    Form = new CCorvanView(state, doc, driver);
    Form->setObjectName(QStringLiteral("mainView"));
    // A form larger than the window scrolls; a smaller one shrinks the
    // window to fit exactly, but the window never grows past its first size.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(Form);
    setCentralWidget(scroll);
    const QSize form = Form->size();
    if (form.width() <= CreateWidth && form.height() <= CreateHeight) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedSize(form);
    } else {
        resize(CreateWidth, CreateHeight);
    }
}
