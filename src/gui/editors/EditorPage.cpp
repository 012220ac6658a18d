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
    if (Edits && Edits != &editor && Holding) {
        Edits->EndGroup();
        Holding = false;
    }
    Request = &request;
    Edits = &editor;
    GraphCtl = graph;
    if (!Watching) {
        Watching = true;
        for (QWidget* w : findChildren<QWidget*>())
            if (qobject_cast<CNumSpin*>(w) || qobject_cast<QScrollBar*>(w))
                w->installEventFilter(this);
    }
}

void CEditorPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CEditorPage::eventFilter(QObject* watched, QEvent* event) {
    if (Edits && event->type() == QEvent::MouseButtonPress && !Holding) {
        Holding = true;
        Edits->BeginGroup();
    } else if (Edits && event->type() == QEvent::MouseButtonRelease && Holding) {
        // The release's own last change comes after this filter: close the group after it.
        QPointer<CEditorPage> self(this);
        ChannelEditor* editor = Edits;
        QTimer::singleShot(0, this, [self, editor] {
            if (self && self->Holding) {
                self->Holding = false;
                editor->EndGroup();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}
