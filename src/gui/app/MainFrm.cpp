#include "MainFrm.h"

#include <QCloseEvent>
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
    FlushTimer.setInterval(50);
    connect(&FlushTimer, &QTimer::timeout, this, &CMainFrame::CheckFlushed);
    const QSize form = Form->size();
    if (form.width() <= CreateWidth && form.height() <= CreateHeight) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedSize(form);
    } else {
        resize(CreateWidth, CreateHeight);
    }
}

// An edit the user made is not lost by closing the window: while a link is
// open and changes are still marked or queued, the window stays (its form
// disabled) until the link has sent them, for a few seconds at most.
void CMainFrame::closeEvent(QCloseEvent* event) {
    // A name or value still being typed is taken first, so it is sent too;
    // and the device is not left with every band bypassed for listening.
    Form->CommitEditing();
    Form->SetEqBypass(false);
    const Session& session = Form->GetSession();
    if (FlushDone || !session.IsOpen() || session.Settled()) {
        FlushTimer.stop();
        event->accept();
        return;
    }
    event->ignore();
    if (!FlushTimer.isActive()) {
        Form->setEnabled(false);
        FlushClock.start();
        FlushTimer.start();
    }
}

void CMainFrame::CheckFlushed() {
    const Session& session = Form->GetSession();
    if (session.IsOpen() && !session.Settled() && FlushClock.elapsed() < FlushLimitMs)
        return;
    FlushTimer.stop();
    FlushDone = true;
    close();
}
