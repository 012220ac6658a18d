#include "EditorPage.h"

#include <QKeyEvent>

CEditorPage::CEditorPage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

void CEditorPage::SetContext(const EditRequest& request, ChannelEditor& editor, CFStatic* graph) {
    Request = &request;
    Edits = &editor;
    GraphCtl = graph;
}

void CEditorPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
