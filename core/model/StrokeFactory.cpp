#include <LxBoard/StrokeEngines.h>

#include <atomic>

namespace BoardContentsInterface {

namespace Stroke {

namespace {

// Constant-initialised, so engines may register from their static constructors in any order.
std::atomic<const EngineFactories*> g_engines[static_cast<int>(Engine::Count)];

}  // namespace

void RegisterEngine(Engine engine, const EngineFactories* factories) {
    const int i = static_cast<int>(engine);
    if (i < 0 || i >= static_cast<int>(Engine::Count)) return;
    g_engines[i].store(factories, std::memory_order_release);
}

const EngineFactories* GetEngine(Engine engine) {
    const int i = static_cast<int>(engine);
    if (i < 0 || i >= static_cast<int>(Engine::Count)) return nullptr;
    return g_engines[i].load(std::memory_order_acquire);
}

}  // namespace Stroke

namespace {

// A record is at least as long as the layout its type stands for: the engines read the tool's
// fields by name, so a shorter record would have them read beyond its end.
template <typename Record>
bool Fits(const ToolInfo* tool) {
    return tool->size >= sizeof(Record);
}

bool LineOk(const LineInfo* line) {
    return line && line->size >= sizeof(LineInfo) && line->type == 0 && line->reserved == 0;
}

bool SurfaceOk(const SurfaceInfo* surface) {
    return surface && surface->size >= sizeof(SurfaceInfo) && surface->type == 0;
}

// The record checks shared by both factories, in their documented order. Gives the engine that
// serves the tool, or false when a record is missing, ill-typed or too short, or the type has no
// engine.
bool ChooseEngine(const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                  const SurfaceInfo* surface, Stroke::Engine* engine) {
    switch (tool->type) {
        case TOOL_TYPE_ERASER:
            if (!Fits<EraserToolInfo>(tool) || !env) return false;
            *engine = Stroke::Engine::Erase;
            return true;
        case TOOL_TYPE_NORMAL_PEN:
        case TOOL_TYPE_MARKER_PEN:
            if (!Fits<NormalPenToolInfo>(tool) || !LineOk(line) || !env) return false;
            *engine = Stroke::Engine::FreeDrawNormal;
            return true;
        case TOOL_TYPE_WRITING_BRUSH:
            if (!Fits<WritingBrushToolInfo>(tool) || !LineOk(line) || !env) return false;
            *engine = Stroke::Engine::WritingBrush;
            return true;
        case TOOL_TYPE_REGULAR_POLYGON:
            if (!Fits<RegularPolygonToolInfo>(tool) || !LineOk(line) || !SurfaceOk(surface) || !env)
                return false;
            *engine = Stroke::Engine::RegularPolygon;
            return true;
        default: return false;
    }
}

}  // namespace

IStroke* CreateStroke(CLxBitmap& target, const Matrix3* /*transform*/, DrawingObjectArray* previous,
                      IStroke::INotify* notify, const EnvironmentInfo* env, const ToolInfo* tool,
                      const LineInfo* line, const SurfaceInfo* surface) {
    if (!tool) return nullptr;
    Stroke::Engine engine;
    if (!ChooseEngine(env, tool, line, surface, &engine)) return nullptr;
    const Stroke::EngineFactories* f = Stroke::GetEngine(engine);
    if (!f || !f->createStroke) return nullptr;
    return f->createStroke(target, previous, notify, env, tool, line, surface);
}

IDrawable* CreateDrawable(SIZE size, const Matrix3* /*transform*/, DrawingObjectArray* previous,
                          const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                          const SurfaceInfo* surface) {
    if (!tool) return new Stroke::CStrokeDoNothing::Drawable(previous);
    Stroke::Engine engine;
    if (!ChooseEngine(env, tool, line, surface, &engine)) return nullptr;
    const Stroke::EngineFactories* f = Stroke::GetEngine(engine);
    if (!f || !f->createDrawable) return nullptr;
    return f->createDrawable(size, previous, env, tool, line, surface);
}

}  // namespace BoardContentsInterface
