// Registers the four engines with the stroke factories when the library loads.

#include "Engines_p.h"

extern "C" {
// Referenced by the link of every program that uses the engines natively, so that this object
// (and with it the engines) is never left out of a static link.
int lxboard_stroke_engines_anchor = 0;
}

namespace BoardContentsInterface {
namespace Stroke {
namespace {

const EngineFactories kErase = {&CreateEraseStroke, &CreateEraseDrawable};
const EngineFactories kFreeDraw = {&CreateFreeDrawStroke, &CreateFreeDrawDrawable};
const EngineFactories kBrush = {&CreateBrushStroke, &CreateBrushDrawable};
const EngineFactories kPolygon = {&CreatePolygonStroke, &CreatePolygonDrawable};

const EngineRegistrar g_erase(Engine::Erase, &kErase);
const EngineRegistrar g_freeDraw(Engine::FreeDrawNormal, &kFreeDraw);
const EngineRegistrar g_brush(Engine::WritingBrush, &kBrush);
const EngineRegistrar g_polygon(Engine::RegularPolygon, &kPolygon);

}  // namespace
}  // namespace Stroke
}  // namespace BoardContentsInterface
