#pragma once

#include <functional>

#include <QTimer>
#include <QWidget>

#include "ChannelEditor.h"
#include "GraphDrag.h"
#include "GraphPainter.h"

class CAudio_InData;
class CAudio_OutData;
class CEQ;

// The window that is told which filter a drag changed (an editor window).
class GraphOwner {
public:
    // index: 0..5 a band, 6 the high-pass, 7 the low-pass.
    virtual void GraphFilterChanged(int index) = 0;

protected:
    ~GraphOwner() = default;
};

// The frequency-response graph: draws the channels' curves over a cached
// grid, and in the editor views lets the user drag band and crossover
// handles. Picking and the drag arithmetic are GraphDrag's; this only
// paints and routes.
class CFStatic : public QWidget {
    Q_OBJECT
public:
    static constexpr int NotifyMillis = 300;

    explicit CFStatic(QWidget* parent = nullptr);

    void Attach(CAudio_Data& device);
    // Lays out the plot for the current size, hands it to every channel and
    // starts the owner notification timer.
    void InitGraph();
    void SetViewMode(int mode);
    int ViewMode() const { return Mode; }
    void SelectInput(int i);
    void SelectOutput(int i);
    int InputIndex() const { return InputIdx; }
    int OutputIndex() const { return OutputIdx; }
    void SetOwner(GraphOwner* owner) { Owner = owner; }
    // Drags change the filters through this edit layer (the linked partner
    // follows, one drag is one undo step); without one they change the
    // filters themselves.
    void SetEditor(ChannelEditor* editor) { Editor = editor; }
    // An owner going away calls this so the timer never reaches it.
    void ReleaseOwner(GraphOwner* owner);
    GraphOwner* CurrentOwner() const { return Owner; }
    void Redraw();

    const GraphLayout& Layout() const { return Geometry; }
    const CFilter* Selected() const;
    int SelectedIndex() const { return SelectedIdx; }
    bool Hovering() const { return Drag.Hovering(); }
    bool NotifyPending() const { return Pending; }
    int LastDragResult() const { return LastResult; }
    int StaticLayerBuilds() const { return Frame.Cache().Builds(); }

    // One tick of the notification timer.
    void NotifyTick();
    // What the graph shows: the device image, the mode, the channels and handle.
    GraphScene Scene() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A window blocked by a modal box gets no release: a drag ends there.
    bool event(QEvent* event) override;

private:
    CEQ* ShownSet() const;
    bool IsEqView() const { return Mode == ModeInputEq || Mode == ModeOutputEq; }
    bool IsXoverView() const { return Mode == ModeOutputXover || Mode == ModeInputXover; }
    void Move(GPoint pt);
    void Press(GPoint pt);
    void Release(GPoint pt);
    void AfterStep(int result);
    int DragStep(GraphDrag::Step step, GPoint pt);
    void StartDrag();
    // A drag whose release never comes (the window blocked, or the button
    // found up) ends as a release would: nothing held, one step.
    void EndDrag();
    void UpdateCursor();
    // Runs a mouse handler; its redraws are drawn once at the end.
    void Route(const std::function<void()>& handle);

    CAudio_Data* Device = nullptr;
    GraphOwner* Owner = nullptr;
    ChannelEditor* Editor = nullptr;
    bool DragGroup = false;
    int InputIdx = 0;
    int OutputIdx = 0;
    int Mode = ModeOverview;
    GraphDrag Drag;
    // The filter the owner is told about: the last one picked, kept after the pick ends.
    int SelectedIdx = 0;
    bool Pending = false;
    bool Routing = false;
    bool RedrawWanted = false;
    int LastResult = 0;
    GraphLayout Geometry;
    GraphFrame Frame;
    QTimer* NotifyTimer;
};
