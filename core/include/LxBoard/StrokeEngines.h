#pragma once
// Seam between the stroke factories (CreateStroke, CreateDrawable), which check the records and
// choose an engine by tool type, and the engines, which register themselves here. A tool type
// whose engine has not registered gives null from the factories.
//
// The factories call an engine only after the record checks have passed:
//   eraser (100):           env non-null
//   normal pen and marker (200, 300), writing brush (350):
//                           line non-null with type 0 and reserved 0, env non-null
//   regular polygon (400):  as the pen, and surface non-null with type 0
// so an engine may rely on them. An engine returns null when it cannot allocate or start.

#include <LxBoard/BoardContents.h>

namespace BoardContentsInterface {
namespace Stroke {

enum class Engine {
    Erase,           // TOOL_TYPE_ERASER
    FreeDrawNormal,  // TOOL_TYPE_NORMAL_PEN and TOOL_TYPE_MARKER_PEN (the tool's type picks the mode)
    WritingBrush,    // TOOL_TYPE_WRITING_BRUSH
    RegularPolygon,  // TOOL_TYPE_REGULAR_POLYGON
    Count
};

struct EngineFactories {
    // A started stroke drawing into target (it owns itself from then on); previous is the
    // factory's earlier-drawings array or null.
    IStroke* (*createStroke)(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                             const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                             const SurfaceInfo* surface);
    // The engine's drawable alone, for a canvas of the given size.
    IDrawable* (*createDrawable)(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo* env,
                                 const ToolInfo* tool, const LineInfo* line, const SurfaceInfo* surface);
};

// Registers (or, with null, withdraws) an engine. Safe during static initialisation: the table is
// constant-initialised. factories must outlive every later factory call.
LXBOARD_API void RegisterEngine(Engine engine, const EngineFactories* factories);
LXBOARD_API const EngineFactories* GetEngine(Engine engine);

// A static object of this type in an engine's source registers it when the library loads.
struct EngineRegistrar {
    EngineRegistrar(Engine engine, const EngineFactories* factories) { RegisterEngine(engine, factories); }
};

}  // namespace Stroke
}  // namespace BoardContentsInterface
