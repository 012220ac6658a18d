#include "EditorPage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "NumEdit.h"
#include "NumSpin.h"

CEditorPage::CEditorPage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

void CEditorPage::SetContext(const EditRequest& request, ChannelEditor& editor, CFStatic* graph) {
    // A refresh shows the channel's values: a hold made on what was shown
    // before ends here, without its last step.
    EndHolds(false);
    Request = &request;
    Edits = &editor;
    GraphCtl = graph;
    if (!Watching) {
        Watching = true;
        for (CNumSpin* spin : findChildren<CNumSpin*>()) {
            connect(spin, &CNumSpin::HoldStarted, this, &CEditorPage::BeginHold);
            connect(spin, &CNumSpin::HoldEnded, this, &CEditorPage::EndHold);
        }
        for (QScrollBar* bar : findChildren<QScrollBar*>())
            bar->installEventFilter(this);
    }
}

void CEditorPage::SetUpBox(CNumEdit* box, CNumSpin* spin, const ParamInfo& info,
                           std::optional<DisplayMode> mode) {
    if (spin)
        spin->SetRange(info.Min, info.Max); // the buddy's too
    else
        box->SetRange(info.Min, info.Max);
    if (info.Scale) {
        box->SetStep(info.Scale->Step);
        box->SetOffset(info.Scale->Offset);
    }
    box->SetMode(mode.value_or(static_cast<DisplayMode>(info.Mode)));
}

void CEditorPage::BeginHold() {
    if (Edits && !Holding) {
        Holding = true;
        // The page's own edits gather; one made elsewhere meanwhile stays apart.
        Edits->BeginGroup(this);
    }
}

void CEditorPage::EndHold() {
    if (Edits && Holding) {
        Holding = false;
        Edits->EndGroup();
    }
}

void CEditorPage::EndHolds(bool tell) {
    for (CNumSpin* spin : findChildren<CNumSpin*>())
        spin->EndHold(tell);
    EndHold();
}

void CEditorPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A spin tells of its own hold (after the press has moved the focus, so a box
// that commits on it is a step of its own); a scroll bar is watched here.
bool CEditorPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        BeginHold();
    } else if (event->type() == QEvent::MouseButtonRelease && Holding) {
        // The release's own last change comes after this filter: close the group after it.
        QPointer<CEditorPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->EndHold();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void CEditorPage::hideEvent(QHideEvent* event) {
    EndHolds(true);
    QWidget::hideEvent(event);
}

bool CEditorPage::event(QEvent* event) {
    if (event->type() == QEvent::WindowBlocked)
        EndHolds(true);
    return QWidget::event(event);
}
