#pragma once
// The presets of the five drawing tools: the records, their text in the tool's section of the
// board profile ("item1" and onward), the host records a preset becomes, the preset panel's
// geometry and hit tests, the preview points, and the preset that the host's current records
// equal (the one a drop-down frames). No window system here; the panel's painting is in
// PresetPanels.h.

#include <LxBoard/BoardContents.h>
#include <LxBoard/IProfile.h>
#include <LxBoard/LxTypes.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace SystemToolbar {

namespace bci = BoardContentsInterface;

// ---- records -------------------------------------------------------------------------------

// A size of 0 or more is an eraser of that size; a negative size is the erase-all preset.
struct EraserPreset {
    int size = 25;
    bool IsEraseAll() const noexcept { return size < 0; }
    bool operator==(const EraserPreset&) const = default;
};

// Normal pen and marker.
struct PenPreset {
    WORD width = 5;
    WORD lineStyle = 0;  // the LineInfo's reserved word; 0 is the only style ("straight")
    DWORD color = 0xFF000000;
    int feather = 2;  // 0..255 after reading
    bool operator==(const PenPreset&) const = default;
};
constexpr DWORD kMarkerDefaultColor = 0x80000000;

struct BrushPreset {
    WORD width = 10;
    WORD step = 1;  // ToolInfo offset 20
    DWORD color = 0xFF000000;
    BYTE feather = 2;
    BYTE param1 = 7;   // offset 16
    BYTE param2 = 7;   // offset 17
    BYTE param3 = 20;  // offset 18
    bool operator==(const BrushPreset&) const = default;
};

struct PolygonPreset {
    WORD width = 5;
    WORD lineStyle = 0;
    DWORD lineColor = 0xFF000000;
    DWORD fillColor = 0xFFFFFFFF;
    BYTE shape = 1;  // 1 circle, 2 line, 3..7 points, 0 (or 8) eight points
    BYTE star = 0;
    BYTE secondFlag = 0;
    BYTE rotation = 0;  // eighths of a turn; only the low three bits reach the tool
    bool operator==(const PolygonPreset&) const = default;
};

// The default constructor of BrushPreset, under its interface name.
inline BrushPreset InitBrushPreset() noexcept { return BrushPreset{}; }
// Recomputes the step and the three brush parameters from the width: the host service's rule
// for a writing brush of a given width (one rule for both).
void SetBrushWidthParams(BrushPreset& preset) noexcept;

constexpr int kEraserPresetCount = 4;
constexpr int kPenPresetCount = 4;
constexpr int kBrushPresetCount = 3;
constexpr int kPolygonPresetCount = 8;
using EraserPresets = std::array<EraserPreset, kEraserPresetCount>;
using PenPresets = std::array<PenPreset, kPenPresetCount>;
using BrushPresets = std::array<BrushPreset, kBrushPresetCount>;
using PolygonPresets = std::array<PolygonPreset, kPolygonPresetCount>;

// ---- text ----------------------------------------------------------------------------------

// The platform's wcstol and wcstoul with base 0 and its 32-bit long: saturating at the 32-bit
// limits, a text without a number reading 0, "-n" reading 2^32 - n for the unsigned form.
LONG ReadLong32(const wchar_t* text) noexcept;
DWORD ReadULong32(const wchar_t* text) noexcept;

// The key of preset index (counting from 0): "item1" for index 0.
std::wstring PresetKey(int index);

// One preset from its text (into a record holding the values to keep for absent fields).
void ReadEraserPreset(const wchar_t* text, EraserPreset& preset) noexcept;
void ReadPenPreset(const wchar_t* text, PenPreset& preset) noexcept;
void ReadBrushPreset(const wchar_t* text, BrushPreset& preset) noexcept;
void ReadPolygonPreset(const wchar_t* text, PolygonPreset& preset);
std::wstring FormatEraserPreset(const EraserPreset& preset);
std::wstring FormatPenPreset(const PenPreset& preset);
std::wstring FormatBrushPreset(const BrushPreset& preset);
std::wstring FormatPolygonPreset(const PolygonPreset& preset);

// The presets of a tool's section; every record starts from the tool's default.
void LoadEraserPresets(bci::IProfile* section, EraserPresets& presets);
void LoadNormalPenPresets(bci::IProfile* section, PenPresets& presets);
void LoadMarkerPenPresets(bci::IProfile* section, PenPresets& presets);
void LoadWritingBrushPresets(bci::IProfile* section, BrushPresets& presets);
void LoadRegularPolygonPresets(bci::IProfile* section, PolygonPresets& presets);
void SaveEraserPresets(bci::IProfile* section, const EraserPresets& presets);
void SaveNormalPenPresets(bci::IProfile* section, const PenPresets& presets);
void SaveMarkerPenPresets(bci::IProfile* section, const PenPresets& presets);
void SaveWritingBrushPresets(bci::IProfile* section, const BrushPresets& presets);
void SaveRegularPolygonPresets(bci::IProfile* section, const PolygonPresets& presets);

// ---- host records --------------------------------------------------------------------------

constexpr WORD kPenEndDelay = 500;  // pen, marker and brush presets
bci::EraserToolInfo EraserTool(const EraserPreset& preset) noexcept;
bci::NormalPenToolInfo NormalPenTool(const PenPreset& preset) noexcept;
bci::MarkerPenToolInfo MarkerPenTool(const PenPreset& preset) noexcept;
bci::LineInfo PenLine(const PenPreset& preset) noexcept;
bci::WritingBrushToolInfo BrushTool(const BrushPreset& preset) noexcept;
bci::LineInfo BrushLine(const BrushPreset& preset) noexcept;
bci::RegularPolygonToolInfo PolygonTool(const PolygonPreset& preset) noexcept;
bci::LineInfo PolygonLine(const PolygonPreset& preset) noexcept;
bci::SurfaceInfo PolygonSurface(const PolygonPreset& preset) noexcept;

// ---- the preset that equals the host's records ---------------------------------------------
// -1 when the tool record is not of the tool's own type or no preset equals. Records whose size
// word is too small for their type are never read past their end.
int FindFramedEraser(const EraserPresets& presets, const bci::ToolInfo* tool) noexcept;
int FindFramedPen(const PenPresets& presets, WORD penType, const bci::ToolInfo* tool,
                  const bci::LineInfo* line) noexcept;
int FindFramedBrush(const BrushPresets& presets, const bci::ToolInfo* tool,
                    const bci::LineInfo* line) noexcept;
int FindFramedPolygon(const PolygonPresets& presets, const bci::ToolInfo* tool, const bci::LineInfo* line,
                      const bci::SurfaceInfo* surface) noexcept;

// ---- panel geometry ------------------------------------------------------------------------

enum class PresetTool { kEraser, kNormalPen, kMarkerPen, kWritingBrush, kRegularPolygon };
constexpr int kSettingRowHeight = 35;

int PresetCount(PresetTool tool) noexcept;
SIZE PresetPanelSize(PresetTool tool) noexcept;
SIZE PresetCellSize(PresetTool tool) noexcept;
RECT PresetCellRect(PresetTool tool, int index) noexcept;  // relative to the panel
// The drop-down: the panel with the setting row below it.
SIZE PresetDropDownSize(PresetTool tool) noexcept;
// Where the drop-down paints its setting row, relative to the drop-down.
RECT SettingRowDrawRect(PresetTool tool) noexcept;
// The preset index under the point, the preset count for the setting row, -1 elsewhere; the
// polygon answers 8 for every point outside its cells. Half-open rectangles.
int HitTestPresets(PresetTool tool, int x, int y) noexcept;

SIZE GetEraserPresetPanelSize() noexcept;
SIZE GetNormalPenPresetPanelSize() noexcept;
SIZE GetMarkerPenPresetPanelSize() noexcept;
SIZE GetWritingBrushPresetPanelSize() noexcept;
SIZE GetRegularPolygonPresetPanelSize() noexcept;
int HitTestEraserPresets(int x, int y) noexcept;
int HitTestNormalPenPresets(int x, int y) noexcept;
int HitTestMarkerPenPresets(int x, int y) noexcept;
int HitTestWritingBrushPresets(int x, int y) noexcept;
int HitTestRegularPolygonPresets(int x, int y) noexcept;

// ---- preview points (cell coordinates) -----------------------------------------------------
std::vector<bci::MousePt> PenPreviewPoints(const PenPreset& preset);
std::vector<bci::MousePt> BrushPreviewPoints();
std::vector<bci::MousePt> EraserPreviewPoints(const EraserPreset& preset);
std::vector<bci::MousePt> PolygonPreviewPoints(const PolygonPreset& preset);
// The eraser's preview is a white normal-pen stroke as wide as the eraser.
bci::NormalPenToolInfo EraserPreviewTool() noexcept;
bci::LineInfo EraserPreviewLine(const EraserPreset& preset) noexcept;

}  // namespace SystemToolbar
