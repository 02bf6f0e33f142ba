#pragma once
// The grey rasteriser as it was first built, one pixel at a time (tests only): the same five
// operations as LxGrayRaster, whose every byte must match these.

#include "LxGrayRaster.h"

namespace ReferenceRaster {

void DrawLine(const LxGrayRaster::Plane& plane, float x0, float y0, float width0, float x1, float y1,
              float width1, float feather, int skipStartCap);
void FillQuadrilateral(const LxGrayRaster::Plane& plane, float x0, float y0, float x1, float y1, float x2,
                       float y2, float x3, float y3);
void FillGradationalQuadrilateral(const LxGrayRaster::Plane& plane, float x0, float y0, float x1, float y1,
                                  float x2, float y2, float x3, float y3, float feather);
void FillCircle(const LxGrayRaster::Plane& plane, float cx, float cy, float r);
void FillGradationalCircle(const LxGrayRaster::Plane& plane, float cx, float cy, float rInner, float rOuter);

}  // namespace ReferenceRaster
