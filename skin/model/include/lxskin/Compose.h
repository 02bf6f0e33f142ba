#pragma once
// The composition of the tool bar's layers in one pass per row: what clearing the composite and
// then copying body and grip with CLxBitmap::FillAlphaBitmap (point form, flag 1) give, byte for
// byte, without touching a pixel twice.

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxTypes.h>

namespace lxskin {

// dst[i] = the source pixel with each colour limited to its alpha and every lane scaled by
// alpha / 255 (floor), or 0 where the source alpha is 0. 32-bit premultiplied pixels.
void ScaledCopyRow(BYTE* dst, const BYTE* src, int count, BYTE alpha) noexcept;

// The composite of the body layer with the window margin m (top and left): rows and columns of
// the margin are 0; x from m to m + split takes the body from x 0 with alpha left, the rest from
// x split with alpha right. Both bitmaps 32 bits and of one size.
void ComposeLayers(CLxBitmap& composite, const CLxBitmap& body, int margin, int split, BYTE left,
                   BYTE right) noexcept;

}  // namespace lxskin
