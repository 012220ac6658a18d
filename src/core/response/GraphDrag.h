#pragma once

#include "EQ.h"

// The mouse on the response graph: which filter of the shown set is picked,
// which of its handles the cursor is over or holds, where the handle was
// grabbed, and the drag steps that turn a cursor position into new filter
// values. Cursor positions are client pixels; the filters' plot rect says
// where the plot lies. The graph widget routes its mouse events here and
// paints; the filters keep only their values and handle rectangles.
class GraphDrag {
public:
    enum class Handle { None, Main, Lower, Upper };
    // The drag step a mouse move asks for; the caller runs it with Run(),
    // on the picked filter or a copy of it.
    enum class Step { None, Eq, Bandwidth, Xover };
    struct Move {
        Step Run = Step::None;
        // The plot changes even without a step (a new pick, a step taken off its handle).
        bool Redraw = false;
    };
    static constexpr int NoFilter = -1;

    // EQ views: the picked band's main handle, then its bandwidth handles,
    // then the bands in order; a drag keeps going while the cursor is off
    // its handle. Press returns true when a drag starts.
    Move MoveEq(const CEQ& set, GPoint cursor);
    bool PressEq(const CEQ& set, GPoint cursor);
    void ReleaseEq(const CEQ& set);

    // Crossover views: the high-pass handle, then the low-pass handle.
    Move MoveXover(const CEQ& set, GPoint cursor);
    bool PressXover(const CEQ& set, GPoint cursor);
    void ReleaseXover(const CEQ& set, GPoint cursor);

    // Nothing picked: another view, channel or image is shown.
    void Drop();

    // 0..5 a band, 6 the high-pass, 7 the low-pass; NoFilter when none.
    int Picked() const { return PickedIdx; }
    // The cursor is over a handle of the picked filter (the cursor shape).
    bool Hovering() const { return Hover; }
    bool Hovers(Handle h) const { return HoverOn[Index(h)]; }
    bool Holds(Handle h) const { return HeldOn[Index(h)]; }
    GPoint Grab() const { return GrabOffset; }

    // Runs a step with this drag's grab and held edge; 1 when the filter changed.
    int Run(Step step, CFilter& f, GPoint cursor, int partnerFreq) const;

    // The drag steps as functions of numbers. `grab` is the cursor's offset
    // from the handle's centre when it was pressed.
    static int DragEq(CFilter& f, GPoint cursor, GPoint grab);
    static int DragBandwidth(CFilter& f, GPoint cursor, Handle edge);
    static int DragXover(CFilter& f, GPoint cursor, GPoint grab, int partnerFreq);

private:
    static std::size_t Index(Handle h) { return static_cast<std::size_t>(h); }
    void Pick(int index);
    void Grip(const CFilter& f, GPoint cursor);
    void SetHover(Handle h, bool on) { HoverOn[Index(h)] = on; }
    void SetHeld(Handle h, bool on) { HeldOn[Index(h)] = on; }

    int PickedIdx = NoFilter;
    bool Hover = false;
    // Indexed by Handle; the None slot stays false.
    std::array<bool, 4> HoverOn{};
    std::array<bool, 4> HeldOn{};
    GPoint GrabOffset{};
};
