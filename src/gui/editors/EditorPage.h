#pragma once

#include <QWidget>

#include "ChannelEditor.h"

class CFStatic;
class QKeyEvent;

// Which channel and page the editor windows show.
struct EditRequest {
    bool IsInput = false;
    int Channel = 0;
    int Page = 0;
};

// One tab of an editor window. A page object serves every channel of its
// window's kind: before each refresh the window tells it the request, the
// edit layer and the graph. Every change goes through the edit layer, which
// applies ranges and linked partners and tells the window to redraw.
class CEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit CEditorPage(QWidget* parent = nullptr);

    void SetContext(const EditRequest& request, ChannelEditor& editor, CFStatic* graph);
    // Reloads every control from the requested channel.
    virtual void Refresh() = 0;

protected:
    bool IsInput() const { return Request->IsInput; }
    int Channel() const { return Request->Channel; }
    int Wire() const { return ChannelNames::Wire(Request->IsInput, Request->Channel); }
    ChannelEditor& Editor() { return *Edits; }
    const CAudio_Channel& Record() const { return Edits->Image().Channel(Wire()); }
    int Code(Param id, int filter = 0) const { return Edits->Code({Wire(), id, filter}); }
    EditResult Apply(Param id, int code, int filter = 0) { return Edits->Apply({Wire(), id, filter}, code); }
    CFStatic* Graph() { return GraphCtl; }
    bool HasContext() const { return Request && Edits; }

    // Enter and Esc move the focus to the page, so the box being edited
    // commits; no key closes the window or presses a button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const EditRequest* Request = nullptr;
    ChannelEditor* Edits = nullptr;
    CFStatic* GraphCtl = nullptr;
};
