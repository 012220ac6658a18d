#include "EditorPage.h"

#include "CommitKeys.h"
#include "FStatic.h"
#include "FormFont.h"

EditorPage::EditorPage(QWidget* parent) : QWidget(parent) {
    setFont(FormFont());
}

void EditorPage::SetTargets(const EditRequest& request, ChannelEditor& editor, CFStatic* graph) {
    Request = &request;
    Editor = &editor;
    GraphCtl = graph;
}

void EditorPage::FinishControls() {
    InstallCommitKeys(this);
}

bool EditorPage::IsInput() const {
    return Request && Request->IsInput;
}

int EditorPage::Index() const {
    return Request ? Request->Channel : 0;
}

int EditorPage::Wire() const {
    return ChannelNames::Wire(IsInput(), Index());
}

bool EditorPage::HasTargets() const {
    if (!Request || !Editor)
        return false;
    const int count = Request->IsInput ? CAudio_Data::InputCount() : CAudio_Data::OutputCount();
    return Request->Channel >= 0 && Request->Channel < count;
}

int EditorPage::Code(Param id, int filter) const {
    return HasTargets() ? Editor->Code({Wire(), id, filter}) : 0;
}

EditResult EditorPage::Apply(Param id, int code, int filter) {
    if (!HasTargets())
        return {};
    EditResult r = Editor->Apply({Wire(), id, filter}, code);
    if (!r.Step.Empty())
        RedrawGraph();
    return r;
}

void EditorPage::RedrawGraph() {
    if (GraphCtl)
        GraphCtl->Redraw();
}
