// CLxGrayBitmap hands its pixel memory to the plain-memory rasteriser; a bitmap that does not
// exist or is not 8-bit gives an empty plane, which the rasteriser leaves alone.

#include <LxBoard/LxGrayBitmap.h>

#include "LxGrayRaster_p.h"

namespace {

// The plane borrows the bitmap's memory and copies nothing, so what the rasteriser draws appears
// in the bitmap at once. Each drawing method asks for a new plane, so no pointer outlives a bitmap
// that is created again.
lxboard::raster::Plane PlaneOf(const CLxBitmap& b) {
    // The existence check comes first, so the depth is asked only of a bitmap that has been
    // created.
    if (!b.IsCreated() || b.GetBitCount() != 8) return {nullptr, 0, 0, 0};
    // Stride is passed beside the width because a row can take more bytes than it has pixels.
    return {b.GetBits(), b.GetWidth(), b.GetHeight(), b.GetStride()};
}

}  // namespace

CLxGrayBitmap::CLxGrayBitmap() = default;

CLxGrayBitmap::~CLxGrayBitmap() = default;

void CLxGrayBitmap::DrawLine(float x0, float y0, float width0, float x1, float y1, float width1,
                             float feather, int skipStartCap) {
    lxboard::raster::DrawLine(PlaneOf(*this), x0, y0, width0, x1, y1, width1, feather, skipStartCap);
}

void CLxGrayBitmap::FillQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                      float y3) {
    lxboard::raster::FillQuadrilateral(PlaneOf(*this), x0, y0, x1, y1, x2, y2, x3, y3);
}

void CLxGrayBitmap::FillGradationalQuadrilateral(float x0, float y0, float x1, float y1, float x2, float y2,
                                                 float x3, float y3, float feather) {
    lxboard::raster::FillGradationalQuadrilateral(PlaneOf(*this), x0, y0, x1, y1, x2, y2, x3, y3, feather);
}

void CLxGrayBitmap::FillCircle(float cx, float cy, float r) {
    lxboard::raster::FillCircle(PlaneOf(*this), cx, cy, r);
}

void CLxGrayBitmap::FillGradationalCircle(float cx, float cy, float rInner, float rOuter) {
    lxboard::raster::FillGradationalCircle(PlaneOf(*this), cx, cy, rInner, rOuter);
}
