#pragma once
// The grey rasteriser as it was first built, one pixel at a time (tests only): the same five
// operations as lxboard::raster, whose every byte must match these.

#include "LxGrayRaster_p.h"

namespace ReferenceRaster {

void DrawLine(const lxboard::raster::Plane& plane, float x0, float y0, float width0, float x1, float y1,
              float width1, float feather, int skipStartCap);
void FillQuadrilateral(const lxboard::raster::Plane& plane, float x0, float y0, float x1, float y1, float x2,
                       float y2, float x3, float y3);
void FillGradationalQuadrilateral(const lxboard::raster::Plane& plane, float x0, float y0, float x1, float y1,
                                  float x2, float y2, float x3, float y3, float feather);
void FillCircle(const lxboard::raster::Plane& plane, float cx, float cy, float r);
void FillGradationalCircle(const lxboard::raster::Plane& plane, float cx, float cy, float rInner,
                           float rOuter);

}  // namespace ReferenceRaster
