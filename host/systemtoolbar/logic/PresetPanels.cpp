/*
 * Paints the preset panels of the eraser, the pens, the brush and the polygon. Each painter clears
 * its area to white, lays down any background, draws the previews one at a time through a shared
 * scratch bitmap, and ends with the frame so that it lies on top. Cell positions, tool records and
 * stroke points come from the ToolPresets functions, in panel coordinates that are moved to the
 * area's corner here. A target that is null or not created leaves the painters with nothing to do.
 */
#include "PresetPanels.h"

#include <algorithm>
#include <memory>

namespace SystemToolbar {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kCheckerGrey = 0xDCDCDC;

// Lets unique_ptr own the drawable that CreateDrawable returns, so it is freed on each way out of
// DrawPreview.
struct DrawableDeleter {
    void operator()(bci::IDrawable* d) const noexcept { delete d; }
};

// Only the area's left and top count: the cell {5, 65, 190, 125} in an area starting at (10, 20)
// becomes {15, 85, 200, 145}.
RECT Offset(RECT r, const RECT& area) noexcept {
    return RECT{r.left + area.left, r.top + area.top, r.right + area.left, r.bottom + area.top};
}

// One cell's preview and icon. FALSE when the core refuses the records (no preview, no icon).
bool DrawPreview(CLxBitmap& target, CLxBitmap& scratch, RECT cell, const bci::ToolInfo* tool,
                 const bci::LineInfo* line, const bci::SurfaceInfo* surface, const bci::EnvironmentInfo* env,
                 const std::vector<bci::MousePt>& points, BOOL alphaDst) {
    const SIZE size{cell.right - cell.left, cell.bottom - cell.top};
    std::unique_ptr<bci::IDrawable, DrawableDeleter> drawable(
        bci::CreateDrawable(size, nullptr, nullptr, env, tool, line, surface));
    if (!drawable) return false;
    bci::MousePtsObject pts;
    for (const bci::MousePt& p : points) pts.Add(p);
    // The scratch bitmap is reused for each cell, so without this the previous preview would show
    // in the next one.
    scratch.CleanAll();
    const int total = drawable->AddPoints(pts);
    bci::CBmpMerger merger;
    merger.InitDst(&scratch);
    RECT everything = bci::InfiniteRect;
    // A negative count from AddPoints would turn into a huge unsigned number, so it is raised to 0
    // first.
    drawable->Draw(static_cast<unsigned>(std::max(total, 0)), &everything, nullptr,
                   &bci::CBmpMerger::AlphaDst, &merger, 0);
    drawable.reset();
    // The stroke was drawn relative to the scratch bitmap's own corner; only this copy places it
    // in the panel. The painters therefore create the scratch bitmap in exactly the cell's size.
    target.DrawAlphaBitmap(cell, scratch, POINT{0, 0}, 255, alphaDst);
    return true;
}

void DrawIcon(CLxBitmap& target, CLxBitmap* icons, RECT cell, int top) {
    if (!icons || !icons->IsCreated()) return;
    // The icon ends 7 pixels before the cell's right edge: a cell ending at x = 190 gets it from
    // 151 to 183.
    const RECT dst{cell.right - 7 - 32, cell.top + top, cell.right - 7, cell.top + top + 32};
    target.DrawAlphaBitmap(dst, *icons, POINT{0, 0}, 255, FALSE);
}

bool Begin(CLxBitmap* target, RECT area) {
    if (!target || !target->IsCreated()) return false;
    target->FillSolidRect(area, kWhite, 255);
    return true;
}

void Finish(CLxBitmap& target, PresetTool tool, RECT area, int framed, IPanelDecor* decor) {
    // The range test lets callers pass -1 for no frame. The index PresetCount, which
    // HitTestPresets returns for the setting row, draws no frame either.
    if (framed >= 0 && framed < PresetCount(tool) && decor)
        decor->DrawFrame(target, Offset(PresetCellRect(tool, framed), area));
}

}  // namespace

void PaintCheckerboard(CLxBitmap* target, RECT area, bool settingRow) {
    if (!target) return;
    const LONG bottom = area.bottom - (settingRow ? kSettingRowHeight : 0);
    int count = 0;
    for (LONG x = area.left; x < area.right; x += 10) {
        for (LONG y = area.top; y < bottom; y += 10) {
            // The count runs on from one column to the next, so the colours alternate sideways
            // only when a column has an odd number of squares. The polygon panel's height of 410
            // gives 41, so the second column starts with grey. A height giving an even number
            // would make horizontal stripes.
            if (count++ % 2 == 1) {
                const RECT square{x, y, std::min(x + 10, area.right), std::min(y + 10, bottom)};
                target->FillSolidRect(square, kCheckerGrey, 255);
            }
        }
    }
}

void PaintEraserPresets(CLxBitmap* target, RECT area, int framed, const EraserPresets& presets,
                        CLxBitmap* icons, const PreviewRecords& records, IPanelDecor* decor) {
    if (!Begin(target, area)) return;
    const PresetTool tool = PresetTool::kEraser;
    // The backgrounds must come before the previews, since each preview is a white stroke that
    // shows up only against them.
    if (decor) {
        for (int i = 0; i < kEraserPresetCount; ++i)
            decor->DrawEraserBackground(*target, Offset(PresetCellRect(tool, i), area),
                                        presets[i].IsEraseAll());
    }
    const SIZE cellSize = PresetCellSize(tool);
    CLxBitmap scratch;
    // When the scratch bitmap can't be created the previews and icons are left out, but the frame
    // is still drawn.
    if (scratch.Create(cellSize.cx, cellSize.cy, 32)) {
        const bci::NormalPenToolInfo pen = EraserPreviewTool();
        for (int i = 0; i < kEraserPresetCount; ++i) {
            // An erase-all preset has no stroke to show; its cell keeps just the background drawn
            // above.
            if (presets[i].IsEraseAll()) continue;
            const RECT cell = Offset(PresetCellRect(tool, i), area);
            const bci::LineInfo line = EraserPreviewLine(presets[i]);
            if (DrawPreview(*target, scratch, cell, &pen, &line, records.surface, records.env,
                            EraserPreviewPoints(presets[i]), FALSE))
                DrawIcon(*target, icons, cell, 15);
        }
        scratch.Destroy();
    }
    Finish(*target, tool, area, framed, decor);
}

void PaintPenPresets(PresetTool tool, CLxBitmap* target, RECT area, int framed, const PenPresets& presets,
                     CLxBitmap* icons, const PreviewRecords& records, IPanelDecor* decor) {
    if (!Begin(target, area)) return;
    const SIZE cellSize = PresetCellSize(tool);
    CLxBitmap scratch;
    if (scratch.Create(cellSize.cx, cellSize.cy, 32)) {
        for (int i = 0; i < kPenPresetCount; ++i) {
            const RECT cell = Offset(PresetCellRect(tool, i), area);
            const bci::LineInfo line = PenLine(presets[i]);
            bool drawn;
            // Only the tool record differs between the two pens; the line and the points are built
            // the same way. Any tool other than kMarkerPen is drawn as a normal pen.
            if (tool == PresetTool::kMarkerPen) {
                const bci::MarkerPenToolInfo marker = MarkerPenTool(presets[i]);
                drawn = DrawPreview(*target, scratch, cell, &marker, &line, records.surface, records.env,
                                    PenPreviewPoints(presets[i]), FALSE);
            } else {
                const bci::NormalPenToolInfo pen = NormalPenTool(presets[i]);
                drawn = DrawPreview(*target, scratch, cell, &pen, &line, records.surface, records.env,
                                    PenPreviewPoints(presets[i]), FALSE);
            }
            if (drawn) DrawIcon(*target, icons, cell, 5);
        }
        scratch.Destroy();
    }
    Finish(*target, tool, area, framed, decor);
}

void PaintBrushPresets(CLxBitmap* target, RECT area, int framed, const BrushPresets& presets,
                       CLxBitmap* icons, const PreviewRecords& records, IPanelDecor* decor) {
    if (!Begin(target, area)) return;
    const PresetTool tool = PresetTool::kWritingBrush;
    const SIZE cellSize = PresetCellSize(tool);
    CLxBitmap scratch;
    if (scratch.Create(cellSize.cx, cellSize.cy, 32)) {
        // The brush's points don't depend on the preset, so one list serves all cells.
        const std::vector<bci::MousePt> points = BrushPreviewPoints();
        for (int i = 0; i < kBrushPresetCount; ++i) {
            const RECT cell = Offset(PresetCellRect(tool, i), area);
            const bci::WritingBrushToolInfo brush = BrushTool(presets[i]);
            const bci::LineInfo line = BrushLine(presets[i]);
            if (DrawPreview(*target, scratch, cell, &brush, &line, records.surface, records.env, points,
                            FALSE))
                DrawIcon(*target, icons, cell, 5);
        }
        scratch.Destroy();
    }
    Finish(*target, tool, area, framed, decor);
}

void PaintPolygonPresets(CLxBitmap* target, RECT area, int framed, const PolygonPresets& presets,
                         BOOL settingRow, const PreviewRecords& records, IPanelDecor* decor) {
    if (!Begin(target, area)) return;
    const PresetTool tool = PresetTool::kRegularPolygon;
    // Adds just the grey squares, so it needs the white ground from Begin. It must run before the
    // previews, which are blended over it and let it show where they are not opaque.
    PaintCheckerboard(target, area, settingRow != FALSE);
    const SIZE cellSize = PresetCellSize(tool);
    CLxBitmap scratch;
    if (scratch.Create(cellSize.cx, cellSize.cy, 32)) {
        for (int i = 0; i < kPolygonPresetCount; ++i) {
            const RECT cell = Offset(PresetCellRect(tool, i), area);
            const bci::RegularPolygonToolInfo polygon = PolygonTool(presets[i]);
            const bci::LineInfo line = PolygonLine(presets[i]);
            // The fill is part of the preset, so records.surface is not used here. The result of
            // DrawPreview is dropped because polygon cells carry no icon.
            const bci::SurfaceInfo surface = PolygonSurface(presets[i]);
            DrawPreview(*target, scratch, cell, &polygon, &line, &surface, records.env,
                        PolygonPreviewPoints(presets[i]), TRUE);
        }
        scratch.Destroy();
    }
    Finish(*target, tool, area, framed, decor);
}

}  // namespace SystemToolbar
