#pragma once
// Test seam of the tiled overlay: the call that hands a tile its pixels. Tests put a recorder in
// front of the system's UpdateLayeredWindow to check what each tile was given.

#include <windows.h>

#include "LxBoard/LxBoardApi.h"

namespace lxboard::overlay {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                            DWORD);

// Installs fn (null: the system's own) and returns the previous one.
LXBOARD_API UpdateLayeredWindowFn SetLayeredWindowUpdater(UpdateLayeredWindowFn fn) noexcept;

}  // namespace lxboard::overlay
