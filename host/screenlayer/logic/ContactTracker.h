#pragma once
// Follows one contact of the touch frame's reports for a layer that draws with it: entry 0 of a
// report is the frame's summary of the others, so contacts start at 1; the first contact not up
// is followed until it lifts or a shorter report ends it where it was last seen. The last state
// and whether touch drawing has begun are kept per kind of layer (every captured screen shares
// one, every shade another), so a contact that moves on to the next layer of that kind carries on.

#include <LxBoard/LxTypes.h>

namespace ScreenLayer {

// The frame's contact flags (as the device library reports them).
constexpr int kContactMove = 1, kContactDown = 2, kContactUp = 4;

struct ContactShared {
    int lastState = kContactUp;
    bool drawingBegun = false;
};

struct ContactStep {
    enum Kind { kNone, kDown, kMove, kUp } kind = kNone;
    POINT point{};
};

class CContactTracker {
public:
    explicit CContactTracker(ContactShared& shared) noexcept : m_shared(shared) {}

    // The step one report gives. A down step is only offered: the layer answers with AcceptDown
    // or RefuseDown (another window under the contact keeps its touch).
    template <class Entry>
    ContactStep Next(const Entry* points, int count) noexcept {
        if (m_tracked >= count) {
            // A shorter report than the one the contact came in: it ended where it was last seen
            // (never read past the report).
            m_tracked = -1;
            const bool wasUp = m_shared.lastState == kContactUp;
            m_shared.lastState = kContactUp;
            return wasUp ? ContactStep{} : ContactStep{ContactStep::kUp, m_last};
        }
        if (m_tracked == -1) {
            for (int i = 1; i < count; ++i) {
                if (points[i].flag != kContactUp) {
                    m_tracked = i;
                    break;
                }
            }
            if (m_tracked == -1) return {};
        }
        const Entry& entry = points[m_tracked];
        m_last = POINT{static_cast<LONG>(entry.x), static_cast<LONG>(entry.y)};
        int state = entry.flag;
        // A contact that comes back moving after a lift while touch drawing goes on starts anew.
        if (m_shared.drawingBegun && m_shared.lastState == kContactUp && state == kContactMove)
            state = kContactDown;
        switch (state) {
            case kContactMove: m_shared.lastState = kContactMove; return {ContactStep::kMove, m_last};
            case kContactDown:
                if (m_shared.lastState == kContactDown) return {};
                return {ContactStep::kDown, m_last};
            case kContactUp:
                if (m_shared.lastState == kContactUp) return {};
                m_shared.lastState = kContactUp;
                m_tracked = -1;
                return {ContactStep::kUp, m_last};
            default: return {};
        }
    }

    // The offered down is taken; startsDrawing marks touch drawing as begun.
    void AcceptDown(bool startsDrawing) noexcept {
        if (startsDrawing) m_shared.drawingBegun = true;
        m_shared.lastState = kContactDown;
    }
    // The offered down belongs to another window: the contact is let go.
    void RefuseDown() noexcept {
        m_tracked = -1;
        m_shared.lastState = kContactUp;
        m_shared.drawingBegun = false;
    }

    POINT LastPoint() const noexcept { return m_last; }

private:
    ContactShared& m_shared;
    int m_tracked = -1;
    POINT m_last{};
};

}  // namespace ScreenLayer
