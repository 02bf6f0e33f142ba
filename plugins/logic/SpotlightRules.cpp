/*
 * Computes the hole's rectangle from its start through every drag step, keeping no state of its
 * own. A press is classified once as a move or as a resize from one corner, and the matching
 * function then takes the rectangle and the pointer's step and returns the new one. Steps are
 * given as last position minus current one, so both functions subtract them.
 */
#include "SpotlightRules.h"

#include <algorithm>

namespace bcn {

RECT InitialHole(int width, int height) {
    const int cx = width / 2;
    const int cy = height / 2;
    // A 1920 x 1080 window gives c = 270 and a hole from (690, 270) to (1230, 810).
    const int c = std::min(width / 4, height / 4);
    return RECT{cx - c, cy - c, cx + c, cy + c};
}

bool PtInEllipse(const RECT& rect, POINT p) {
    const int a = (rect.right - rect.left) / 2;
    const int b = (rect.bottom - rect.top) / 2;
    // Also keeps the divisions below from a zero divisor.
    if (a <= 0 || b <= 0) return false;
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    const double x = static_cast<double>(p.x) - cx;
    const double y = static_cast<double>(p.y) - cy;
    return x * x / (static_cast<double>(a) * a) + y * y / (static_cast<double>(b) * b) <= 1.0;
}

PressAction ClassifyPress(const RECT& hole, HoleShape shape, POINT p) {
    const RECT grown{hole.left - kResizeReach, hole.top - kResizeReach, hole.right + kResizeReach,
                     hole.bottom + kResizeReach};
    // Points inside the hole count as near too. For a circle the grown ellipse is tested, so a
    // press in a corner of its bounding box can still move the hole.
    const bool nearHole = shape == HoleShape::Rectangle ? p.x >= grown.left && p.x < grown.right &&
                                                              p.y >= grown.top && p.y < grown.bottom
                                                        : PtInEllipse(grown, p);
    // The quadrant is only a filler here, as a move does not use it.
    if (!nearHole) return PressAction{false, kTopLeft};
    const int cx = (hole.left + hole.right) / 2;
    const int cy = (hole.top + hole.bottom) / 2;
    Quadrant q;
    // A press exactly on a centre line belongs to the bottom or right side.
    if (p.y < cy) {
        q = p.x < cx ? kTopLeft : kTopRight;
    } else {
        q = p.x < cx ? kBottomLeft : kBottomRight;
    }
    return PressAction{true, q};
}

RECT MoveHole(RECT hole, int dx, int dy, int width, int height) {
    // A pointer going 10 pixels right gives dx = -10 and shifts the hole 10 to the right.
    hole.left -= dx;
    hole.right -= dx;
    hole.top -= dy;
    hole.bottom -= dy;
    const int w = hole.right - hole.left;
    const int h = hole.bottom - hole.top;
    const int cx = (hole.left + hole.right) / 2;
    const int cy = (hole.top + hole.bottom) / 2;
    // Only the centre is limited, so up to half the hole may hang outside. A hole 300 wide whose
    // centre reached -20 is put back to -150 to 150.
    if (cx < 0) {
        hole.left = (-w) / 2;
        hole.right = w / 2;
    } else if (cx > width) {
        hole.left = width - w / 2;
        hole.right = width + w / 2;
    }
    if (cy < 0) {
        hole.top = (-h) / 2;
        hole.bottom = h / 2;
    } else if (cy > height) {
        hole.top = height - h / 2;
        hole.bottom = height + h / 2;
    }
    return hole;
}

RECT ResizeHole(RECT hole, Quadrant quadrant, int dx, int dy) {
    const bool movesLeft = quadrant == kTopLeft || quadrant == kBottomLeft;
    const bool movesTop = quadrant == kTopLeft || quadrant == kTopRight;
    if (movesLeft) {
        hole.left -= dx;
        // The moving edge stops while the opposite one stays put, so pushing on does not shift the
        // hole. With right at 500, a left edge dragged to 430 is set to 400.
        if (hole.left >= hole.right - kMinHoleSide) hole.left = hole.right - kMinHoleSide;
    } else {
        hole.right -= dx;
        if (hole.right <= hole.left + kMinHoleSide) hole.right = hole.left + kMinHoleSide;
    }
    if (movesTop) {
        hole.top -= dy;
        if (hole.top >= hole.bottom - kMinHoleSide) hole.top = hole.bottom - kMinHoleSide;
    } else {
        hole.bottom -= dy;
        if (hole.bottom < hole.top + kMinHoleSide) hole.bottom = hole.top + kMinHoleSide;
    }
    return hole;
}

}  // namespace bcn
