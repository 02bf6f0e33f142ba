#pragma once
// The spotlight's hole apart from windows: its first place, which press resizes and which moves
// it, and how a drag moves or resizes it. Coordinates are the window's client pixels.

#include <LxBoard/LxTypes.h>

namespace bcn {

enum class HoleShape { Rectangle = 0, Circle = 1 };

// The hole never gets smaller than this on either side while it is resized.
constexpr int kMinHoleSide = 100;
// A press this close outside the hole's edge still resizes.
constexpr int kResizeReach = 15;

// The first hole: a square about half the smaller side, centred in a W x H window.
RECT InitialHole(int width, int height);

// Inside or on the ellipse inscribed in rect (false for an ellipse without area).
bool PtInEllipse(const RECT& rect, POINT p);

// Resize corners: the corner that follows the pointer.
enum Quadrant : int { kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };

struct PressAction {
    bool resize;        // else move
    Quadrant quadrant;  // for a resize
};
// What a press at p does: near the hole (within kResizeReach of it, by the shape) it resizes from
// the quadrant around the hole's centre, elsewhere it moves the hole.
PressAction ClassifyPress(const RECT& hole, HoleShape shape, POINT p);

// Moves the hole by (-dx, -dy) (dx = last x - x, as the pointer went) and keeps its centre inside
// a W x H window.
RECT MoveHole(RECT hole, int dx, int dy, int width, int height);
// Moves the quadrant's corner edges by (-dx, -dy), never below kMinHoleSide on a side.
RECT ResizeHole(RECT hole, Quadrant quadrant, int dx, int dy);

}  // namespace bcn
