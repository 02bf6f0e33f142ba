/*
 * Turns pointer input into strokes for four tools. CPointDrawable keeps what the drawables have in
 * common: the points as given, their running time and the earlier drawings; each subclass supplies
 * AddPoint, which stores a point, and Draw, which renders those not yet rendered and passes rows
 * to the caller. Since Draw continues where the last call stopped, a drawable belongs to one
 * drawing. Each stroke class owns one drawable and exposes it to CStrokeCommon through
 * TheDrawable. The Create functions build either a stroke on a target bitmap or a bare drawable of
 * a given size.
 */
#pragma once
// The stroke engines: for each, the drawable that turns points into coverage and coverage into
// scanlines, and the stroke that runs it on the shared skeleton.

#include <LxBoard/StrokeEngines.h>

#include "CornerCutter_p.h"
#include "StrokeCommon_p.h"

#include <vector>

namespace BoardContentsInterface {
namespace Stroke {

// ---- what the point drawables share ---------------------------------------------------------

// The points as given, each with its time from the start of the drawing (Point begins like
// tagDrawPt), the earlier drawings, the next point to render and the row buffer of the scanline
// hand-over.
template <typename Point>
class CPointDrawable : public IDrawable {
public:
    // Goes through the virtual AddPoint, so the subclass handles each point as if it had come
    // alone, in order. With no points the result is the unchanged time.
    int AddPoints(MousePtsObject points) override {
        for (int i = 0; i < points.GetCount(); ++i) {
            AddPoint(points.GetAt(i));
        }
        return m_total;
    }
    // Built from the points as given, not from the corner-cut ones, so the rounding is not baked
    // into the record. out must not be null.
    DrawingObject* GetDrawingObject(DrawingObject* out) override {
        *out = CPointsBuilder(m_input);
        return out;
    }
    // The earlier drawings with this drawing's points appended.
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override {
        m_previous.Add(CPointsBuilder(m_input));
        *out = m_previous;
        return out;
    }

protected:
    // A null previous means there are no earlier drawings, and m_previous stays empty.
    explicit CPointDrawable(DrawingObjectArray* previous) {
        if (previous != nullptr) {
            m_previous = *previous;
        }
    }

    std::vector<Point> m_input;
    LONG m_total = 0;       // time of the last point given
    // For the brush this is an index into m_output, not m_input; the two lists differ in length
    // once a corner has been cut.
    size_t m_next = 0;      // the next point to render
    bool m_inside = false;  // between a pen-down point and its pen-up point
    std::vector<tagARGB32_UNION> m_row;
    DrawingObjectArray m_previous;
};

// ---- normal pen and marker ------------------------------------------------------------------

class CFreeDrawDrawable final : public CPointDrawable<tagDrawPt> {
public:
    // The marker flag separates the two tools that share this class and its tool record type.
    CFreeDrawDrawable(const NormalPenToolInfo& tool, const LineInfo& line, int width, int height,
                      DrawingObjectArray* previous, bool marker);
    ~CFreeDrawDrawable() override;
    int AddPoint(MousePt pt) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;

    const std::vector<tagDrawPt>& Output() const { return m_output; }
    const CLxBitmap* Buffer() const { return m_buffer.Get(); }

private:
    RECT RenderPoint(const tagDrawPt& p);
    void Emit(RECT rect, const CLxBitmap* source, ScanlineProc proc, void* user);

    std::vector<tagDrawPt> m_output;
    unsigned m_reached = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    LineInfo m_line;
    int m_feather;
    int m_reach;
    unsigned m_alphaThreshold;
    tagARGB32_UNION m_table[256];
    CBufferLease m_buffer;
    // Keeps the two latest points between calls. Feeding a point twice or out of order would bend
    // the path, and a new line must begin with MOUSEPT_FIRST to clear it.
    CCornerCutter<tagDrawPt> m_cutter;
};

class CStrokeFreeDrawNormal final : public CStrokeCommon {
public:
    CStrokeFreeDrawNormal(const NormalPenToolInfo& tool, const LineInfo& line, CLxBitmap& target,
                          DrawingObjectArray* previous, INotify* notify, bool marker);

protected:
    // Valid only while the stroke is fully built: the member does not exist yet in the base
    // constructor and is gone again in the base destructor.
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CFreeDrawDrawable m_drawable;
};

// ---- eraser ---------------------------------------------------------------------------------

class CEraseDrawable final : public CPointDrawable<tagDrawPt> {
public:
    CEraseDrawable(const EraserToolInfo& tool, int width, int height, DrawingObjectArray* previous);
    ~CEraseDrawable() override;
    int AddPoint(MousePt pt) override;
    // The eraser overrides this and GetDrawingObjectArray, so a change to the shared versions in
    // CPointDrawable does not reach it.
    int AddPoints(MousePtsObject points) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override;

    const CLxBitmap* Buffer() const { return m_buffer ? m_buffer->Get() : nullptr; }

private:
    // Starts below 0, so that 0 itself can still count as not reached. The other drawables start
    // at 0 and are unsigned.
    LONG m_reached = -1;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_size;
    // Held by pointer so that there can be no lease at all, a case Buffer() reports as null just
    // like a lease without a bitmap.
    std::unique_ptr<CBufferLease> m_buffer;
};

class CStrokeErase final : public CStrokeCommon {
public:
    CStrokeErase(const EraserToolInfo& tool, CLxBitmap& target, DrawingObjectArray* previous,
                 INotify* notify);

protected:
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CEraseDrawable m_drawable;
};

// ---- regular polygon ------------------------------------------------------------------------

class CRegularPolygonDrawable final : public CPointDrawable<tagDrawPt> {
public:
    CRegularPolygonDrawable(const RegularPolygonToolInfo& tool, const LineInfo& line,
                            const SurfaceInfo& surface, int width, int height, DrawingObjectArray* previous);
    ~CRegularPolygonDrawable() override;
    int AddPoint(MousePt pt) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;

    const CLxBitmap* Buffer() const { return m_buffer.Get(); }
    int CornerCount() const { return m_count; }
    // The caller keeps i below CornerCount(); nothing here checks it.
    float CornerX(int i) const { return m_cx[i]; }
    float CornerY(int i) const { return m_cy[i]; }

private:
    RECT RenderPoint(const tagDrawPt& p);
    void RenderShape(int x, int y);

    // Parallel with m_cy: index i in both is one corner. 16 is the upper limit for m_count.
    float m_cx[16] = {};
    float m_cy[16] = {};
    int m_count = 0;
    unsigned m_reached = 0;
    int m_anchorX = 0;
    int m_anchorY = 0;
    int m_curX = 0;
    int m_curY = 0;
    int m_lineWidth;
    int m_halfWidth;
    // Half the size of the tables of the pen and the brush: an index must stay below 128 here, so
    // a full-range coverage byte does not fit as it is.
    tagARGB32_UNION m_outline[128];
    tagARGB32_UNION m_fill[128];
    CBufferLease m_buffer;
};

class CStrokeRegularPolygon final : public CStrokeCommon {
public:
    CStrokeRegularPolygon(const RegularPolygonToolInfo& tool, const LineInfo& line,
                          const SurfaceInfo& surface, CLxBitmap& target, DrawingObjectArray* previous,
                          INotify* notify);

protected:
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CRegularPolygonDrawable m_drawable;
};

// ---- writing brush --------------------------------------------------------------------------

struct tagBrushPt {
    MousePt pt;
    // The sum of all steps so far, while pt.time is the last step alone. Corners cut from one bend
    // copy this value and so share one time.
    LONG time;
    // Stays 0 in m_input. Only the copies that go to m_output get a width, from Widen.
    float width;
};
// The corner cutter tests two records for equality byte by byte, so padding between fields could
// make equal points look different.
static_assert(sizeof(tagBrushPt) == 16, "brush point layout");

class CWritingBrushDrawable final : public CPointDrawable<tagBrushPt> {
public:
    CWritingBrushDrawable(const WritingBrushToolInfo& tool, const LineInfo& line, int width, int height,
                          DrawingObjectArray* previous);
    ~CWritingBrushDrawable() override;
    int AddPoint(MousePt pt) override;
    int Draw(unsigned upTo, RECT* rect, const CLxBitmap* source, ScanlineProc proc, void* user,
             int reserved) override;

    const std::vector<tagBrushPt>& Output() const { return m_output; }
    const CLxBitmap* Buffer() const { return m_buffer.Get(); }

private:
    // Depends on the point handled before, so it runs once per output point, in order, as the
    // point leaves the cutter.
    void Widen(tagBrushPt& p);
    // Returns the area it may have touched, feather included, which RenderPoint joins into the
    // area that Draw reports.
    RECT Segment(const tagBrushPt& a, float wa, const tagBrushPt& b, float wb);
    // Needs the index because it reaches back over the tail: point k makes older segments final
    // and redraws the younger ones with a taper.
    RECT RenderPoint(size_t k);

    std::vector<tagBrushPt> m_output;
    unsigned m_reached = 0;
    // Only moves forward within a line, and a pen-down at k sets it to k + 1. Moving it back would
    // draw final segments again.
    size_t m_tailStart = 0;
    // A copy, because ToolAs gives only a reference to the caller's record and the settings are
    // read again on every later AddPoint and Draw.
    WritingBrushToolInfo m_tool;
    LineInfo m_line;
    tagARGB32_UNION m_table[256];
    CBufferLease m_buffer;
    CCornerCutter<tagBrushPt> m_cutter;
    // Width state.
    unsigned m_prevTime = 0;
    // Average time step that stands in for the last interval when speed is measured, so one late
    // event does not look like a sudden stop.
    float m_avgStep = 0;
    // Carried from point to point: each new width starts from the last one. A pen-down sets it
    // back to 1.
    float m_width = 1;
    int m_prevX = 0;
    int m_prevY = 0;
};

class CStrokeWritingBrush final : public CStrokeCommon {
public:
    CStrokeWritingBrush(const WritingBrushToolInfo& tool, const LineInfo& line, CLxBitmap& target,
                        DrawingObjectArray* previous, INotify* notify);

protected:
    IDrawable& TheDrawable() override { return m_drawable; }

private:
    CWritingBrushDrawable m_drawable;
};

// ---- factories (registered with the stroke factories) ---------------------------------------
// The stroke factories have checked that the tool record is as long as its type's layout.

template <typename Record>
const Record& ToolAs(const ToolInfo* tool) {
    // An unchecked downcast: Record must be the type that belongs to the engine. The reference
    // lives only as long as the caller's record, so what is needed later has to be copied.
    return static_cast<const Record&>(*tool);
}

IStroke* CreateEraseStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                           const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                           const SurfaceInfo* surface);
// Takes a size where the stroke version takes the target bitmap, whose width and height serve the
// same purpose there.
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
// Its address goes into an EngineFactories record, so the parameter list must stay the same as for
// the other engines, even for arguments the brush ignores.
IStroke* CreateBrushStroke(CLxBitmap& target, DrawingObjectArray* previous, IStroke::INotify* notify,
                           const EnvironmentInfo* env, const ToolInfo* tool, const LineInfo* line,
                           const SurfaceInfo* surface);
IDrawable* CreateBrushDrawable(SIZE size, DrawingObjectArray* previous, const EnvironmentInfo* env,
                               const ToolInfo* tool, const LineInfo* line, const SurfaceInfo* surface);

}  // namespace Stroke
}  // namespace BoardContentsInterface
