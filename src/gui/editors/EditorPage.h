#pragma once

#include <QWidget>

#include <optional>

#include "ChannelEditor.h"

class CFStatic;
class CNumEdit;
class CNumSpin;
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
    EditResult Apply(Param id, int code, int filter = 0) {
        return Edits->Apply({Wire(), id, filter}, code, this);
    }
    CFStatic* Graph() { return GraphCtl; }
    bool HasContext() const { return Request && Edits; }
    // A box (with its spin, if it has one) for a parameter: range, scale and
    // display mode from the parameter table, the one place they are written.
    // `mode` stands in for the table's where the page shows the code its own
    // way (a low-pass frequency, a release time).
    static void SetUpBox(CNumEdit* box, CNumSpin* spin, const ParamInfo& info,
                         std::optional<DisplayMode> mode = std::nullopt);

    // Enter and Esc move the focus to the page, so the box being edited
    // commits; no key closes the window or presses a button.
    void keyPressEvent(QKeyEvent* event) override;
    // An arrow or a scroll bar held down is one step of the edit history,
    // from the press to the last change its release brings.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A hold ends, and its step with it, when the page goes away or its
    // window is blocked by a modal box (no release comes then).
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BeginHold();
    void EndHold();
    // Ends every hold on the page; `tell`: a held arrow's last step is still
    // applied (not when the page is about to show other values).
    void EndHolds(bool tell);

    const EditRequest* Request = nullptr;
    ChannelEditor* Edits = nullptr;
    CFStatic* GraphCtl = nullptr;
    bool Watching = false;
    bool Holding = false;
};
