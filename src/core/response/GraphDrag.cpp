#include "GraphDrag.h"

#include <algorithm>
#include <cmath>

namespace {
bool IsPeaking(const CFilter& f) {
    return f.IsEqBand() && f.Type() == CFilter::Peaking;
}
} // namespace

void GraphDrag::Drop() {
    *this = GraphDrag{};
}

// A new pick starts clean: nothing held, only the main handle under the cursor.
void GraphDrag::Pick(int index) {
    Drop();
    PickedIdx = index;
    SetHover(Handle::Main, true);
    Hover = true;
}

void GraphDrag::Grip(const CFilter& f, GPoint cursor) {
    SetHeld(Handle::Main, true);
    const GPoint c = f.MainHandle().Centre();
    GrabOffset = {cursor.X - c.X, cursor.Y - c.Y};
}

GraphDrag::Move GraphDrag::MoveEq(const CEQ& set, GPoint cursor) {
    if (PickedIdx != NoFilter) {
        const CFilter& s = set.Filter(PickedIdx);
        if (s.MainHandle().Contains(cursor)) {
            SetHover(Handle::Main, true);
            SetHover(Handle::Lower, false);
            SetHover(Handle::Upper, false);
            Hover = true;
            return {Holds(Handle::Main) ? Step::Eq : Step::None, false};
        }
        if (Holds(Handle::Main)) {
            Hover = false;
            return {Step::Eq, true};
        }
        const struct {
            const GRect& Rect;
            Handle Edge;
            Handle Other;
        } edges[] = {{s.LowerBwHandle(), Handle::Lower, Handle::Upper},
                     {s.UpperBwHandle(), Handle::Upper, Handle::Lower}};
        for (const auto& e : edges) {
            if (e.Rect.Contains(cursor)) {
                SetHover(e.Edge, true);
                SetHover(e.Other, false);
                SetHover(Handle::Main, false);
                Hover = true;
                return {Holds(e.Edge) ? Step::Bandwidth : Step::None, false};
            }
            if (Holds(e.Edge)) {
                Hover = false;
                return {Step::Bandwidth, true};
            }
        }
    }
    for (int k = 0; k < CEQ::BandCount; ++k) {
        if (set.Filter(k).MainHandle().Contains(cursor)) {
            Pick(k);
            return {Step::None, true};
        }
    }
    Hover = false;
    return {};
}

bool GraphDrag::PressEq(const CEQ& set, GPoint cursor) {
    if (!Hover || PickedIdx == NoFilter)
        return false;
    const CFilter& s = set.Filter(PickedIdx);
    if (Hovers(Handle::Main)) {
        Grip(s, cursor);
        return true;
    }
    if (!IsPeaking(s))
        return false;
    if (Hovers(Handle::Lower))
        SetHeld(Handle::Lower, true);
    else if (Hovers(Handle::Upper))
        SetHeld(Handle::Upper, true);
    return Holds(Handle::Lower) || Holds(Handle::Upper);
}

void GraphDrag::ReleaseEq(const CEQ& set) {
    if (PickedIdx == NoFilter)
        return;
    if (Hovers(Handle::Main)) {
        // A bandwidth drag that paused over the main handle ends here too.
        HeldOn = {};
        SetHover(Handle::Main, false);
    } else if (IsPeaking(set.Filter(PickedIdx))) {
        for (const Handle edge : {Handle::Lower, Handle::Upper}) {
            if (Hovers(edge)) {
                SetHeld(edge, false);
                SetHover(edge, false);
                Hover = false;
            }
        }
    }
}

GraphDrag::Move GraphDrag::MoveXover(const CEQ& set, GPoint cursor) {
    if (PickedIdx != NoFilter) {
        if (set.Filter(PickedIdx).MainHandle().Contains(cursor)) {
            Hover = true;
            return {Holds(Handle::Main) ? Step::Xover : Step::None, false};
        }
        if (!Holds(Handle::Main)) {
            Drop();
            return {};
        }
        Hover = true;
        return {Step::Xover, true};
    }
    if (set.HighPass().MainHandle().Contains(cursor))
        Pick(CEQ::HighPassIndex);
    else if (set.LowPass().MainHandle().Contains(cursor))
        Pick(CEQ::LowPassIndex);
    else {
        Hover = false;
        return {};
    }
    return {Step::None, true};
}

bool GraphDrag::PressXover(const CEQ& set, GPoint cursor) {
    if (!Hover || PickedIdx == NoFilter || !Hovers(Handle::Main))
        return false;
    Grip(set.Filter(PickedIdx), cursor);
    return true;
}

void GraphDrag::ReleaseXover(const CEQ& set, GPoint cursor) {
    if (PickedIdx == NoFilter)
        return;
    if (set.Filter(PickedIdx).MainHandle().Contains(cursor)) {
        SetHover(Handle::Main, true);
        SetHeld(Handle::Main, false);
        Hover = true;
    } else {
        Drop();
    }
}

int GraphDrag::Run(Step step, CFilter& f, GPoint cursor, int partnerFreq) const {
    switch (step) {
    case Step::Eq:
        return DragEq(f, cursor, GrabOffset);
    case Step::Bandwidth:
        if (Holds(Handle::Lower))
            return DragBandwidth(f, cursor, Handle::Lower);
        if (Holds(Handle::Upper))
            return DragBandwidth(f, cursor, Handle::Upper);
        return 0;
    case Step::Xover:
        return DragXover(f, cursor, GrabOffset, partnerFreq);
    case Step::None:
        break;
    }
    return 0;
}

int GraphDrag::DragEq(CFilter& f, GPoint cursor, GPoint grab) {
    const GRect& plot = f.Plot();
    const int width = plot.Width();
    const int height = plot.Height();
    const int x = std::clamp(cursor.X - grab.X - plot.Left, 0, std::max(width, 0));
    const int y =
        std::clamp(cursor.Y - grab.Y - plot.Top, height / 11, std::max(height / 11, (5 * height) / 6));

    FilterFields v = f.Fields();
    v.Freq = XToFreq(x, width);
    // Whole dB while dragging: the level is rounded half away from zero.
    const double gain = std::clamp(std::trunc(YToDb(y, height)), -30.0, 15.0);
    const int gainCode = EqGainCodeOf(gain);
    v.Gain = EqGainDb(gainCode);
    v.Bypass = gain == 0.0 ? 1 : 0;
    const int changed = (v.Freq != f.Freq() || gainCode != f.GainCode()) ? 1 : 0;

    // A shelf stays on its side of the split even when nothing else moved.
    const bool shelfOut = (v.Type == CFilter::LowShelf && v.Freq > CFilter::ShelfSplitHz) ||
                          (v.Type == CFilter::HighShelf && v.Freq < CFilter::ShelfSplitHz);
    if (shelfOut)
        v.Freq = CFilter::ShelfSplitHz;

    const int dirty = f.Dirty();
    f.AssignFields(v);
    f.SetDirty(changed || shelfOut ? 1 : dirty);
    return changed;
}

int GraphDrag::DragBandwidth(CFilter& f, GPoint cursor, Handle edge) {
    const GRect& plot = f.Plot();
    const int x = cursor.X - plot.Left;
    double bw;
    if (edge == Handle::Lower)
        bw = std::log10(static_cast<double>(f.Freq()) / XToFreq(x, plot.Width())) / std::log10(2.0);
    else if (edge == Handle::Upper)
        bw = std::log10(static_cast<double>(XToFreq(x, plot.Width())) / f.Freq()) / std::log10(2.0);
    else
        return 0;
    f.SetBandwidthCode(BandwidthCodeOf(std::clamp(bw, 0.05, 3.0)));
    return 1;
}

int GraphDrag::DragXover(CFilter& f, GPoint cursor, GPoint grab, int partnerFreq) {
    const GRect& plot = f.Plot();
    int x = cursor.X - grab.X - plot.Left;
    if (x <= 0) {
        x = 0;
        if (f.Type() == CFilter::HighPass) {
            f.SetFreq(MinFreqHz); // the left edge switches the high-pass off
            return 1;
        }
    }
    x = std::min(x, plot.Width());
    const int freq = XToFreq(x, plot.Width());
    if (freq == f.Freq())
        return 0;
    f.SetFreq(f.Type() == CFilter::HighPass ? std::min(freq, partnerFreq) : std::max(freq, partnerFreq));
    return 1;
}
