/*
 * Declares four pairs of classes, one pair for each kind of stroke: a drawable that takes in
 * points and renders them on demand, and a stroke that owns such a drawable and lends it to
 * CStrokeCommon through TheDrawable. Points collect in the drawable and Draw turns them into rows
 * for the caller's ScanlineProc. Each drawable remembers how far it has got, so it serves one
 * drawing and its calls build on each other. The freehand pen and the brush own a corner cutter
 * and keep a second list for its output. The Create functions at the end are what the engine
 * registry hands to the stroke factories.
 */
#pragma once
// The stroke engines: for each, the drawable that turns points into coverage and coverage into
// scanlines, and the stroke that runs it on the shared skeleton.

#include <LxBoard/StrokeEngines.h>

#include "CornerCutter.h"
#include "StrokeCommon.h"

#include <vector>

namespace BoardContentsInterface {
namespace Stroke {

// ---- normal pen and marker ------------------------------------------------------------------

class CFreeDrawDrawable final : public IDrawable {
public:
    // Pen and marker share this class; the marker flag is what tells them apart.
    CFreeDrawDrawable(const ToolInfo& tool, const LineInfo& line, int width, int height,
                      DrawingObjectArray* previous, bool marker);
    ~CFreeDrawDrawable() override;
    int AddPoint(MousePt pt) override;
    int AddPoints(MousePtsObject points) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;
    DrawingObject* GetDrawingObject(DrawingObject* out) override;
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override;

    // A reference to the live vector: adding points can move its storage, so do not keep pointers
    // to elements across such calls.
    const std::vector<tagDrawPt>& Output() const { return m_output; }
    const CLxBitmap* Buffer() const { return m_buffer.Get(); }

private:
    RECT RenderPoint(const tagDrawPt& p);
    void Emit(RECT rect, const CLxBitmap* source, ScanlineProc proc, void* user);

    std::vector<tagDrawPt> m_input;
    LONG m_total = 0;
    // Cutting a corner turns one point into several, and the newest point may still be held back,
    // so an index into m_input does not fit this list.
    std::vector<tagDrawPt> m_output;
    size_t m_next = 0;
    unsigned m_reached = 0;
    bool m_inside = false;
    int m_lastX = 0;
    int m_lastY = 0;
    LineInfo m_line;
    int m_feather;
    int m_reach;
    unsigned m_alphaThreshold;
    // One entry for each value a byte can hold, so a coverage byte can index it without a range
    // check.
    tagARGB32_UNION m_table[256];
    CBufferLease m_buffer;
    std::vector<tagARGB32_UNION> m_row;
    DrawingObjectArray m_previous;
    // Remembers the last two points between calls, so it must see each point once and in order. A
    // pen-down point starts it afresh.
    CCornerCutter<tagDrawPt> m_cutter;
};

class CStrokeFreeDrawNormal final : public CStrokeCommon {
public:
    CStrokeFreeDrawNormal(const ToolInfo& tool, const LineInfo& line, CLxBitmap& target,
                          DrawingObjectArray* previous, INotify* notify, bool marker);

protected:
    // m_drawable is built after the base class and destroyed before it, so the base must not ask
    // for it in its constructor or destructor.
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CFreeDrawDrawable m_drawable;
};

// ---- eraser ---------------------------------------------------------------------------------

class CEraseDrawable final : public IDrawable {
public:
    CEraseDrawable(const ToolInfo& tool, int width, int height, DrawingObjectArray* previous);
    ~CEraseDrawable() override;
    int AddPoint(MousePt pt) override;
    int AddPoints(MousePtsObject points) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;
    DrawingObject* GetDrawingObject(DrawingObject* out) override;
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override;

    // Null is a normal answer here: the lease itself may not exist, and callers have to check.
    const CLxBitmap* Buffer() const { return m_buffer ? m_buffer->Get() : nullptr; }

private:
    std::vector<tagDrawPt> m_input;
    size_t m_next = 0;
    // Signed and starting below 0, unlike the counters of the other drawables, so nothing reached
    // yet differs from having reached 0.
    LONG m_reached = -1;
    bool m_inside = false;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_size;
    std::unique_ptr<CBufferLease> m_buffer;
    std::vector<tagARGB32_UNION> m_row;
    DrawingObjectArray m_previous;
};

class CStrokeErase final : public CStrokeCommon {
public:
    CStrokeErase(const ToolInfo& tool, CLxBitmap& target, DrawingObjectArray* previous, INotify* notify);

protected:
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CEraseDrawable m_drawable;
};

// ---- regular polygon ------------------------------------------------------------------------

class CRegularPolygonDrawable final : public IDrawable {
public:
    CRegularPolygonDrawable(const ToolInfo& tool, const LineInfo& line, const SurfaceInfo& surface, int width,
                            int height, DrawingObjectArray* previous);
    ~CRegularPolygonDrawable() override;
    int AddPoint(MousePt pt) override;
    int AddPoints(MousePtsObject points) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;
    DrawingObject* GetDrawingObject(DrawingObject* out) override;
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override;

    const CLxBitmap* Buffer() const { return m_buffer.Get(); }
    int CornerCount() const { return m_count; }
    // i is not checked: it must lie between 0 and CornerCount() - 1.
    float CornerX(int i) const { return m_cx[i]; }
    float CornerY(int i) const { return m_cy[i]; }

private:
    RECT RenderPoint(const tagDrawPt& p);
    void RenderShape(int x, int y);

    // Entry i here and in m_cy together make one corner. Only the first m_count entries count, and
    // m_count must not pass 16.
    float m_cx[16] = {};
    float m_cy[16] = {};
    int m_count = 0;
    std::vector<tagDrawPt> m_input;
    LONG m_total = 0;
    size_t m_next = 0;
    unsigned m_reached = 0;
    bool m_inside = false;
    int m_anchorX = 0;
    int m_anchorY = 0;
    int m_curX = 0;
    int m_curY = 0;
    int m_lineWidth;
    int m_halfWidth;
    // Each of the two tables ends at 127, while a coverage byte can reach 255, so a raw byte must
    // be brought into range before it indexes either one.
    tagARGB32_UNION m_outline[128];
    tagARGB32_UNION m_fill[128];
    CBufferLease m_buffer;
    std::vector<tagARGB32_UNION> m_row;
    DrawingObjectArray m_previous;
};

class CStrokeRegularPolygon final : public CStrokeCommon {
public:
    CStrokeRegularPolygon(const ToolInfo& tool, const LineInfo& line, const SurfaceInfo& surface,
                          CLxBitmap& target, DrawingObjectArray* previous, INotify* notify);

protected:
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CRegularPolygonDrawable m_drawable;
};

// ---- writing brush --------------------------------------------------------------------------

struct tagBrushPt {
    MousePt pt;
    // Time from the start of the drawing, whereas pt carries only the step: steps 5, 7, 9 give 5,
    // 12, 21.
    LONG time;
    float width;
};
// CCornerCutter compares whole records with memcmp, so padding bytes would take part in the
// comparison. Check the layout and the cutter together when a field is added.
static_assert(sizeof(tagBrushPt) == 16, "brush point layout");

class CWritingBrushDrawable final : public IDrawable {
public:
    CWritingBrushDrawable(const ToolInfo& tool, const LineInfo& line, int width, int height,
                          DrawingObjectArray* previous);
    ~CWritingBrushDrawable() override;
    int AddPoint(MousePt pt) override;
    int AddPoints(MousePtsObject points) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;
    DrawingObject* GetDrawingObject(DrawingObject* out) override;
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override;

    const std::vector<tagBrushPt>& Output() const { return m_output; }
    const CLxBitmap* Buffer() const { return m_buffer.Get(); }

private:
    void Widen(tagBrushPt& p);
    // The widths are passed apart from the points because the tail is drawn narrower than the
    // widths stored in them.
    RECT Segment(const tagBrushPt& a, float wa, const tagBrushPt& b, float wb);
    // Takes an index, not a point: a segment needs the point before it, and one call may draw
    // several segments further back in m_output.
    RECT RenderPoint(size_t k);

    std::vector<tagBrushPt> m_input;
    LONG m_total = 0;
    std::vector<tagBrushPt> m_output;
    size_t m_next = 0;
    unsigned m_reached = 0;
    bool m_inside = false;
    // Index in m_output of the first segment that may still change width; those before it are
    // final and are not drawn again.
    size_t m_tailStart = 0;
    // Raw bytes, not a typed record: code that reads a setting has to know its offset and size.
    BYTE m_tool[24];
    LineInfo m_line;
    tagARGB32_UNION m_table[256];
    CBufferLease m_buffer;
    std::vector<tagARGB32_UNION> m_row;
    DrawingObjectArray m_previous;
    CCornerCutter<tagBrushPt> m_cutter;
    // Width state.
    unsigned m_prevTime = 0;
    // Running average of the time step, with a weight of 0.25 for the newest. It is 0 at a
    // pen-down, which the width code must not divide by.
    float m_avgStep = 0;
    float m_width = 1;
    int m_prevX = 0;
    int m_prevY = 0;
};

class CStrokeWritingBrush final : public CStrokeCommon {
public:
    CStrokeWritingBrush(const ToolInfo& tool, const LineInfo& line, CLxBitmap& target,
                        DrawingObjectArray* previous, INotify* notify);

protected:
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CWritingBrushDrawable m_drawable;
};

// ---- factories (registered with the stroke factories) ---------------------------------------

IStroke* CreateEraseStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                           const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                           const SurfaceInfo* surface);
// Without a target bitmap the size has to come in as an argument, and there is no stroke to notify
// anyone.
IDrawable* CreateEraseDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo* env,
                               const ToolInfo* tool, const LineInfo* line, const SurfaceInfo* surface);
IStroke* CreateFreeDrawStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                              const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                              const SurfaceInfo* surface);
IDrawable* CreateFreeDrawDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo* env,
                                  const ToolInfo* tool, const LineInfo* line, const SurfaceInfo* surface);
IStroke* CreatePolygonStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                             const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                             const SurfaceInfo* surface);
IDrawable* CreatePolygonDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo* env,
                                 const ToolInfo* tool, const LineInfo* line, const SurfaceInfo* surface);
IStroke* CreateBrushStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                           const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                           const SurfaceInfo* surface);
// All drawable factories share one signature, as the stroke factories do, so that one
// EngineFactories record type can hold any pair. An engine ignores the arguments it has no use
// for.
IDrawable* CreateBrushDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo* env,
                               const ToolInfo* tool, const LineInfo* line, const SurfaceInfo* surface);

}  // namespace Stroke
}  // namespace BoardContentsInterface
