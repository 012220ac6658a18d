#pragma once

#include <QWidget>

#include "ChannelEditor.h"

class CFStatic;

// Which channel and page the editor windows show.
struct EditRequest {
    bool IsInput = false;
    int Channel = 0;
    int Page = 0;
};

// A page of an editor window. It edits the channel named by the window's
// edit request, always through the edit layer (which keeps ranges, lets a
// linked partner follow and marks what to send); the window hands it the
// request, the edit layer over the device image and the graph before every
// refresh. Enter and Esc on a page commit the box being edited.
class EditorPage : public QWidget {
    Q_OBJECT
public:
    explicit EditorPage(QWidget* parent = nullptr);

    void SetTargets(const EditRequest& request, ChannelEditor& editor, CFStatic* graph);
    // Reloads every control from the requested channel.
    virtual void Refresh() = 0;

protected:
    // Call once the page's controls exist.
    void FinishControls();

    // A request, an edit layer and a channel that exists.
    bool HasTargets() const;
    bool IsInput() const;
    int Index() const; // the channel among the inputs or the outputs
    int Wire() const;
    // filter: 0..5 a band, 6 the high-pass, 7 the low-pass (filter parameters only).
    int Code(Param id, int filter = 0) const;
    // Applies a code to the requested channel (and its linked partner) and
    // redraws the graph when it changed something.
    EditResult Apply(Param id, int code, int filter = 0);
    CFStatic* Graph() const { return GraphCtl; }
    void RedrawGraph();

private:
    const EditRequest* Request = nullptr;
    ChannelEditor* Editor = nullptr;
    CFStatic* GraphCtl = nullptr;
};
