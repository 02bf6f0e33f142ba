/*
 * Converts tool presets between profile text, memory and the board core's records, and supplies
 * the geometry and sample strokes for their panels. Loading resets a preset to its initial value
 * and lets a reader overwrite the fields the text holds; saving writes the same colon-separated
 * order back under the same keys. The FindFramed functions go the other way, rebuilding a preset
 * from the host's current records and looking for an equal one. Cell rectangles, hit tests and
 * panel sizes draw on one geometry table, so painting and clicking agree on where the cells lie.
 */
#include "ToolPresets.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "EntryStrings.h"
#include "HostService.h"

namespace SystemToolbar {

// ---- numbers -------------------------------------------------------------------------------

LONG ReadLong32(const wchar_t* text) noexcept {
    if (!text) return 0;
    // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so "010" reads as 8.
    // Reading stops at the first character that doesn't fit, which lets callers pass text that
    // runs on into further fields. Text without a number gives 0.
    const long long v = std::wcstoll(text, nullptr, 0);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(v);
}

DWORD ReadULong32(const wchar_t* text) noexcept {
    if (!text) return 0;
    const wchar_t* p = text;
    while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
    bool negative = false;
    // The sign is taken off by hand because wcstoull would negate in 64 bits: "-2" would then
    // exceed 32 bits and saturate to 0xFFFFFFFF, where this gives 0xFFFFFFFE. The check after it
    // is needed since wcstoull would itself skip a blank or accept another sign.
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
        // A second sign or a blank after the sign: no number.
        if (*p == L'+' || *p == L'-' || std::iswspace(static_cast<wint_t>(*p))) return 0;
    }
    const unsigned long long magnitude = std::wcstoull(p, nullptr, 0);
    if (magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;  // the 32-bit form saturates, whatever the sign
    const DWORD m = static_cast<DWORD>(magnitude);
    return negative ? static_cast<DWORD>(0u - m) : m;
}

namespace {

// The field walk: the first field is read from the whole text; each further one only when the
// rest holds a ':' after its first character, and then from what follows the first ':'.
class FieldWalk {
public:
    // Keeps a pointer into the caller's text without copying it, so the text must outlive the
    // walk. Null is treated as an empty text.
    explicit FieldWalk(const wchar_t* text) : m_rest(text ? text : L"") {}
    const wchar_t* Current() const noexcept { return m_rest; }
    bool Next() noexcept {
        if (m_stopped) return false;
        const wchar_t* colon = std::wcschr(m_rest, L':');
        // An empty field is itself still read, as 0, but ends the walk. In "5::7" the second field
        // starts at ":7", and the following Next returns false, so the 7 is never reached and
        // later fields keep their initial values.
        if (!colon || colon == m_rest) {
            m_stopped = true;
            return false;
        }
        m_rest = colon + 1;
        return true;
    }

private:
    const wchar_t* m_rest;
    // Once set, each further Next fails and Current stays on the last field reached.
    bool m_stopped = false;
};

WORD ReadWidth(const wchar_t* text) noexcept {
    // The cut to 16 bits comes before the range test: 65536 turns into 0 and then 1, while -1
    // turns into 65535 and then 200. The result lies in 1 to 200 for any text, with 1 for an empty
    // one.
    WORD w = static_cast<WORD>(ReadLong32(text));
    if (w == 0) w = 1;
    if (w > 200) w = 200;
    return w;
}

BYTE ReadFlag(const wchar_t* text) noexcept {
    // Compares only four characters because the text runs on into the next field, as in
    // "true:0:5". The match is case-sensitive, so ReadPolygonPreset lowers the text first.
    if (std::wcsncmp(text, L"true", 4) == 0) return 1;
    return ReadLong32(text) != 0 ? 1 : 0;
}

std::wstring Format(const wchar_t* format, ...) {
    wchar_t buffer[128];
    va_list args;
    va_start(args, format);
    // A text that doesn't fit the buffer makes vswprintf return a negative number, and the result
    // is then an empty string. The longest preset text, the polygon's, stays well under 128
    // characters; check this when adding fields.
    const int n = std::vswprintf(buffer, 128, format, args);
    va_end(args);
    return n > 0 ? std::wstring(buffer, static_cast<size_t>(n)) : std::wstring();
}

// Starts each preset from the initial value, so fields beyond the end of a short text keep their
// defaults. The first field is the exception: the readers always read it, so an empty text stores
// what a 0 gives, such as width 1 for a pen.
template <class Presets, class Reader>
void LoadPresets(bci::IProfile* section, Presets& presets, const typename Presets::value_type& initial,
                 Reader read) {
    for (size_t i = 0; i < presets.size(); ++i) {
        presets[i] = initial;
        const std::wstring text = GetEntryString(section, PresetKey(static_cast<int>(i)).c_str(), -1);
        read(text.c_str(), presets[i]);
    }
}

template <class Presets, class Writer>
void SavePresets(bci::IProfile* section, const Presets& presets, Writer format) {
    for (size_t i = 0; i < presets.size(); ++i)
        SetEntryString(section, PresetKey(static_cast<int>(i)).c_str(), format(presets[i]).c_str(), -1);
}

}  // namespace

// Keys count from 1, so index 0 is "item1". Loading and saving both use this, which ties a
// preset's place in the array to its entry.
std::wstring PresetKey(int index) { return L"item" + std::to_wstring(index + 1); }

// Derives the four speed and width fields from the width alone. They are not stored in the profile
// text, so this must run again whenever the width changes; otherwise the stroke keeps the old
// shape and FindFramedBrush compares stale values.
void SetBrushWidthParams(BrushPreset& preset) noexcept {
    const ScriboraHost::BrushWidthFields f = ScriboraHost::BrushFieldsForWidth(preset.width);
    preset.param1 = f.spreadTime;
    preset.param2 = f.speedThreshold;
    preset.param3 = f.minWidthSpeed;
    preset.step = f.minWidth;
}

// ---- readers and writers -------------------------------------------------------------------

void ReadEraserPreset(const wchar_t* text, EraserPreset& preset) noexcept {
    // Only the upper end is limited; zero and negative sizes are kept as read.
    preset.size = std::min<LONG>(ReadLong32(text), 200);
}

void ReadPenPreset(const wchar_t* text, PenPreset& preset) noexcept {
    FieldWalk f(text);
    preset.width = ReadWidth(f.Current());
    if (!f.Next()) return;
    preset.color = ReadULong32(f.Current());
    if (!f.Next()) return;
    // Limiting to 0 to 255 here means the later casts to BYTE in the tool records lose nothing.
    preset.feather = std::clamp<LONG>(ReadLong32(f.Current()), 0, 255);
    if (!f.Next()) return;
    // The style's text is not looked at: the presence of a fourth field is enough to set style 0.
    preset.lineStyle = 0;
}

void ReadBrushPreset(const wchar_t* text, BrushPreset& preset) noexcept {
    FieldWalk f(text);
    preset.width = ReadWidth(f.Current());
    if (f.Next()) {
        preset.color = ReadULong32(f.Current());
        // Keeps the low eight bits instead of limiting the value as the pen reader does, so 256
        // becomes 0.
        if (f.Next()) preset.feather = static_cast<BYTE>(ReadLong32(f.Current()));
    }
    // Must follow the width and run for short texts too, which is why the optional fields are
    // nested instead of returning early.
    SetBrushWidthParams(preset);
}

void ReadPolygonPreset(const wchar_t* text, PolygonPreset& preset) {
    // The walk points into this local copy, which therefore has to live until the last field is
    // read. Lowering the case lets "TRUE" pass ReadFlag.
    std::wstring lower(text ? text : L"");
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    FieldWalk f(lower.c_str());
    // Three bits are kept, so a stored 8 becomes 0; FormatPolygonPreset turns the 0 back into 8.
    preset.shape = static_cast<BYTE>(ReadLong32(f.Current()) & 7);
    if (!f.Next()) return;
    preset.star = ReadFlag(f.Current());
    if (!f.Next()) return;
    preset.secondFlag = ReadFlag(f.Current());
    if (!f.Next()) return;
    // Up to eight bits are kept here and written back unchanged; only PolygonTool and
    // FindFramedPolygon cut the rotation to three.
    preset.rotation = static_cast<BYTE>(ReadLong32(f.Current()));
    if (!f.Next()) return;
    preset.width = ReadWidth(f.Current());
    if (!f.Next()) return;
    preset.lineColor = ReadULong32(f.Current());
    if (!f.Next()) return;
    // This field has to be stepped over to reach the fill colour, so a text that ends before it
    // leaves the fill at its initial value.
    preset.lineStyle = 0;
    if (!f.Next()) return;
    preset.fillColor = ReadULong32(f.Current());
}

std::wstring FormatEraserPreset(const EraserPreset& preset) { return Format(L"%d", preset.size); }

std::wstring FormatPenPreset(const PenPreset& preset) {
    // Width 5, colour 0xFF000000 and feather 0 give "5:0xff000000:0:straight". The 0x prefix
    // matters, since ReadULong32 takes the base from it.
    return Format(L"%d:0x%08x:%d:straight", static_cast<int>(preset.width),
                  static_cast<unsigned>(preset.color), preset.feather);
}

std::wstring FormatBrushPreset(const BrushPreset& preset) {
    return Format(L"%d:0x%08x:%d", static_cast<int>(preset.width), static_cast<unsigned>(preset.color),
                  static_cast<int>(preset.feather));
}

std::wstring FormatPolygonPreset(const PolygonPreset& preset) {
    return Format(L"%d:%d:%d:%d:%d:0x%08x:straight:0x%08x",
                  preset.shape == 0 ? 8 : static_cast<int>(preset.shape), static_cast<int>(preset.star),
                  static_cast<int>(preset.secondFlag), static_cast<int>(preset.rotation),
                  static_cast<int>(preset.width), static_cast<unsigned>(preset.lineColor),
                  static_cast<unsigned>(preset.fillColor));
}

void LoadEraserPresets(bci::IProfile* section, EraserPresets& presets) {
    LoadPresets(section, presets, EraserPreset{}, ReadEraserPreset);
}
void LoadNormalPenPresets(bci::IProfile* section, PenPresets& presets) {
    LoadPresets(section, presets, PenPreset{}, ReadPenPreset);
}
void LoadMarkerPenPresets(bci::IProfile* section, PenPresets& presets) {
    PenPreset marker;
    // Marker presets share the pen's format and reader; only the initial colour differs, and it
    // shows when an entry has no second field.
    marker.color = kMarkerDefaultColor;
    LoadPresets(section, presets, marker, ReadPenPreset);
}
void LoadWritingBrushPresets(bci::IProfile* section, BrushPresets& presets) {
    LoadPresets(section, presets, InitBrushPreset(), ReadBrushPreset);
}
void LoadRegularPolygonPresets(bci::IProfile* section, PolygonPresets& presets) {
    LoadPresets(section, presets, PolygonPreset{}, ReadPolygonPreset);
}
void SaveEraserPresets(bci::IProfile* section, const EraserPresets& presets) {
    SavePresets(section, presets, FormatEraserPreset);
}
void SaveNormalPenPresets(bci::IProfile* section, const PenPresets& presets) {
    SavePresets(section, presets, FormatPenPreset);
}
void SaveMarkerPenPresets(bci::IProfile* section, const PenPresets& presets) {
    SavePresets(section, presets, FormatPenPreset);
}
void SaveWritingBrushPresets(bci::IProfile* section, const BrushPresets& presets) {
    SavePresets(section, presets, FormatBrushPreset);
}
void SaveRegularPolygonPresets(bci::IProfile* section, const PolygonPresets& presets) {
    SavePresets(section, presets, FormatPolygonPreset);
}

// ---- host records --------------------------------------------------------------------------

bci::EraserToolInfo EraserTool(const EraserPreset& preset) noexcept {
    return bci::EraserToolInfo(static_cast<WORD>(preset.size));
}
bci::NormalPenToolInfo NormalPenTool(const PenPreset& preset) noexcept {
    return bci::NormalPenToolInfo(kPenEndDelay, static_cast<BYTE>(preset.feather));
}
bci::MarkerPenToolInfo MarkerPenTool(const PenPreset& preset) noexcept {
    return bci::MarkerPenToolInfo(kPenEndDelay, static_cast<BYTE>(preset.feather));
}
bci::LineInfo PenLine(const PenPreset& preset) noexcept {
    return bci::LineInfo(preset.width, preset.color, preset.lineStyle);
}
bci::WritingBrushToolInfo BrushTool(const BrushPreset& preset) noexcept {
    return bci::WritingBrushToolInfo(preset.param1, preset.param2, preset.param3, preset.step, kPenEndDelay,
                                     preset.feather);
}
bci::LineInfo BrushLine(const BrushPreset& preset) noexcept {
    return bci::LineInfo(preset.width, preset.color, 0);
}
bci::RegularPolygonToolInfo PolygonTool(const PolygonPreset& preset) noexcept {
    return bci::RegularPolygonToolInfo(static_cast<BYTE>(preset.shape & 7), preset.star, preset.secondFlag,
                                       static_cast<BYTE>(preset.rotation & 7), 0, 1);
}
bci::LineInfo PolygonLine(const PolygonPreset& preset) noexcept {
    return bci::LineInfo(preset.width, preset.lineColor, preset.lineStyle);
}
bci::SurfaceInfo PolygonSurface(const PolygonPreset& preset) noexcept {
    return bci::SurfaceInfo(preset.fillColor);
}

// ---- framing -------------------------------------------------------------------------------

namespace {

// Gives the record as T only when its type matches and its stated size covers all of T, so a
// shorter record is never read past its end. A larger one is accepted. Null means the record can't
// be used, and the FindFramed functions then return -1.
template <class T>
const T* ToolAs(const bci::ToolInfo* tool, WORD type) noexcept {
    if (!tool || tool->type != type || tool->size < sizeof(T)) return nullptr;
    return static_cast<const T*>(tool);
}

bool LineUsable(const bci::LineInfo* line) noexcept { return line && line->size >= sizeof(bci::LineInfo); }

// With equal presets the lowest index wins, so at most one cell is framed.
template <class Presets>
int FirstEqual(const Presets& presets, const typename Presets::value_type& record) noexcept {
    for (size_t i = 0; i < presets.size(); ++i) {
        if (presets[i] == record) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int FindFramedEraser(const EraserPresets& presets, const bci::ToolInfo* tool) noexcept {
    const auto* eraser = ToolAs<bci::EraserToolInfo>(tool, bci::TOOL_TYPE_ERASER);
    if (!eraser) return -1;
    for (size_t i = 0; i < presets.size(); ++i) {
        // Compares in 16 bits, the same cut EraserTool makes, so a preset just applied is found
        // again. Erase-all presets are never framed.
        if (!presets[i].IsEraseAll() && static_cast<WORD>(presets[i].size) == eraser->eraserSize)
            return static_cast<int>(i);
    }
    return -1;
}

int FindFramedPen(const PenPresets& presets, WORD penType, const bci::ToolInfo* tool,
                  const bci::LineInfo* line) noexcept {
    // penType chooses which pen is accepted, but the record is read through the normal pen's
    // layout either way, so both pens' records must hold the feather in the same place.
    const auto* pen = ToolAs<bci::NormalPenToolInfo>(tool, penType);
    if (!pen || !LineUsable(line)) return -1;
    PenPreset record;
    record.feather = pen->feather;
    record.width = line->width;
    record.color = line->color;
    record.lineStyle = line->reserved;
    return FirstEqual(presets, record);
}

int FindFramedBrush(const BrushPresets& presets, const bci::ToolInfo* tool,
                    const bci::LineInfo* line) noexcept {
    const auto* brush = ToolAs<bci::WritingBrushToolInfo>(tool, bci::TOOL_TYPE_WRITING_BRUSH);
    if (!brush || !LineUsable(line)) return -1;
    // The record takes its speed and width fields from the tool instead of deriving them from the
    // line width. A brush whose width and colour match but whose speed fields differ is therefore
    // not framed.
    BrushPreset record = InitBrushPreset();
    record.feather = brush->feather;
    record.param1 = brush->spreadTime;
    record.param2 = brush->speedThreshold;
    record.param3 = brush->minWidthSpeed;
    record.step = brush->minWidth;
    record.width = line->width;
    record.color = line->color;
    return FirstEqual(presets, record);
}

int FindFramedPolygon(const PolygonPresets& presets, const bci::ToolInfo* tool, const bci::LineInfo* line,
                      const bci::SurfaceInfo* surface) noexcept {
    const auto* polygon = ToolAs<bci::RegularPolygonToolInfo>(tool, bci::TOOL_TYPE_REGULAR_POLYGON);
    if (!polygon || !LineUsable(line) || !surface || surface->size < sizeof(bci::SurfaceInfo)) return -1;
    PolygonPreset record;
    // The shape byte packs four values: shape in bits 0 to 2, star in bit 3, the second flag in
    // bit 4 and rotation in bits 5 to 7. For example 0x2B gives shape 3, star 1, second flag 0 and
    // rotation 1.
    record.shape = static_cast<BYTE>(polygon->shape & 7);
    record.star = (polygon->shape >> 3) & 1;
    record.secondFlag = (polygon->shape >> 4) & 1;
    record.rotation = static_cast<BYTE>((polygon->shape >> 5) & 7);
    record.width = line->width;
    record.lineColor = line->color;
    record.lineStyle = line->reserved;
    record.fillColor = surface->value;
    // The tool carries only the rotation's low three bits, as it does the shape's; a preset read
    // with a larger rotation is compared the same way, so the preset just applied is framed.
    for (size_t i = 0; i < presets.size(); ++i) {
        PolygonPreset candidate = presets[i];
        candidate.rotation = static_cast<BYTE>(candidate.rotation & 7);
        if (candidate == record) return static_cast<int>(i);
    }
    return -1;
}

// ---- geometry ------------------------------------------------------------------------------

namespace {

struct ToolGeometry {
    int count;
    SIZE panel;
    SIZE cell;
    RECT settingHit;  // empty for the polygon: every point outside the cells
};

const ToolGeometry& Geometry(PresetTool tool) noexcept {
    // The rows are indexed by the numeric value of PresetTool with no range check, so their order
    // must follow that enumeration. Panel sizes include a 5 pixel margin around the cells: the
    // eraser's height is 5 + 4 * 60 + 5 = 250.
    static const ToolGeometry kGeometry[] = {
        {4, {195, 250}, {185, 60}, {5, 250, 190, 305}}, {4, {200, 250}, {190, 60}, {5, 250, 195, 305}},
        {4, {200, 250}, {190, 60}, {5, 250, 195, 305}}, {3, {230, 190}, {220, 60}, {5, 190, 225, 245}},
        {8, {210, 410}, {100, 100}, {0, 0, 0, 0}},
    };
    return kGeometry[static_cast<int>(tool)];
}

bool Inside(const RECT& r, int x, int y) noexcept {
    // The right and bottom edges are left out, so neighbouring cells never both claim a point.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

int PresetCount(PresetTool tool) noexcept { return Geometry(tool).count; }
SIZE PresetPanelSize(PresetTool tool) noexcept { return Geometry(tool).panel; }
SIZE PresetCellSize(PresetTool tool) noexcept { return Geometry(tool).cell; }

RECT PresetCellRect(PresetTool tool, int index) noexcept {
    const ToolGeometry& g = Geometry(tool);
    LONG left = 5, top = 5 + g.cell.cy * index;
    // The polygon's eight cells stand in two columns, filled downwards. Index 5 gives left 105 and
    // top 105, so its cell ends at (205, 205).
    if (tool == PresetTool::kRegularPolygon && index >= 4) {
        left = 105;
        top = 5 + 100 * (index - 4);
    }
    return RECT{left, top, left + g.cell.cx, top + g.cell.cy};
}

SIZE PresetDropDownSize(PresetTool tool) noexcept {
    const SIZE p = PresetPanelSize(tool);
    return SIZE{p.cx, p.cy + kSettingRowHeight};
}

RECT SettingRowDrawRect(PresetTool tool) noexcept {
    const SIZE s = PresetDropDownSize(tool);
    // For the eraser the drop-down is 195 x 285, so the row is drawn from (5, 245) to (190, 280).
    return RECT{5, s.cy - 40, s.cx - 5, s.cy - 5};
}

int HitTestPresets(PresetTool tool, int x, int y) noexcept {
    const ToolGeometry& g = Geometry(tool);
    for (int i = 0; i < g.count; ++i) {
        if (Inside(PresetCellRect(tool, i), x, y)) return i;
    }
    // A result equal to the cell count stands for the setting row. For the polygon that covers
    // each point outside the cells, margins included, so it never returns -1.
    if (tool == PresetTool::kRegularPolygon) return g.count;
    return Inside(g.settingHit, x, y) ? g.count : -1;
}

SIZE GetEraserPresetPanelSize() noexcept { return PresetPanelSize(PresetTool::kEraser); }
SIZE GetNormalPenPresetPanelSize() noexcept { return PresetPanelSize(PresetTool::kNormalPen); }
SIZE GetMarkerPenPresetPanelSize() noexcept { return PresetPanelSize(PresetTool::kMarkerPen); }
SIZE GetWritingBrushPresetPanelSize() noexcept { return PresetPanelSize(PresetTool::kWritingBrush); }
SIZE GetRegularPolygonPresetPanelSize() noexcept { return PresetPanelSize(PresetTool::kRegularPolygon); }
int HitTestEraserPresets(int x, int y) noexcept { return HitTestPresets(PresetTool::kEraser, x, y); }
int HitTestNormalPenPresets(int x, int y) noexcept { return HitTestPresets(PresetTool::kNormalPen, x, y); }
int HitTestMarkerPenPresets(int x, int y) noexcept { return HitTestPresets(PresetTool::kMarkerPen, x, y); }
int HitTestWritingBrushPresets(int x, int y) noexcept {
    return HitTestPresets(PresetTool::kWritingBrush, x, y);
}
int HitTestRegularPolygonPresets(int x, int y) noexcept {
    return HitTestPresets(PresetTool::kRegularPolygon, x, y);
}

// ---- preview points ------------------------------------------------------------------------

namespace {

constexpr int kWaveSamples = 16;
constexpr double kPenWaveK = 2.5132741228640003;  // 0.8 pi: two fifths of a period across the cell
constexpr double kEraserWaveP = 3.14159265358;    // one full period

WORD SampleFlags(int j, int last) noexcept {
    if (j == 0) return bci::MOUSEPT_FIRST;
    return j == last ? bci::MOUSEPT_LAST : 0;
}

// Swings 5 pixels around y = 30, the middle of a 60 pixel cell. At the last sample, j = 15, the
// angle is 2k: a full turn for kEraserWaveP and 1.6 pi, four fifths of a turn, for kPenWaveK.
int WaveY(int j, double k) noexcept { return static_cast<int>(30.0 - 5.0 * std::sin(2.0 * j * k / 15.0)); }

std::vector<bci::MousePt> Wave(int m, int s, double k, int yOffset) {
    std::vector<bci::MousePt> pts;
    pts.reserve(kWaveSamples);
    for (int j = 0; j < kWaveSamples; ++j) {
        // Multiplying before dividing spreads the rounding over the samples and puts the last one
        // exactly at m + 5 + s.
        const int x = j * s / 15 + m + 5;
        pts.emplace_back(static_cast<short>(x), static_cast<short>(WaveY(j, k) + yOffset),
                         SampleFlags(j, kWaveSamples - 1), static_cast<WORD>(26));
    }
    return pts;
}

}  // namespace

std::vector<bci::MousePt> PenPreviewPoints(const PenPreset& preset) {
    // The margin is half the width rounded up, plus the feather and 5, so a thicker or softer
    // stroke starts further right. Width 10 with feather 0 gives m = 10 and a wave from x = 15 to
    // 153. The end stays at 153 until m passes 148; after that the span is 0 and the points share
    // one x.
    const int m = (preset.width + 1) / 2 + preset.feather + 5;
    return Wave(m, std::max(148 - m, 0), kPenWaveK, 0);
}

std::vector<bci::MousePt> BrushPreviewPoints() {
    std::vector<bci::MousePt> pts;
    for (int j = 0; j < kWaveSamples; ++j) {
        // The samples run from x = 8 to 191, with the wave 2 pixels lower than the pen's.
        pts.emplace_back(static_cast<short>(j * 183 / 15 + 8), static_cast<short>(WaveY(j, kPenWaveK) + 2),
                         SampleFlags(j, kWaveSamples - 1), static_cast<WORD>(26));
    }
    return pts;
}

std::vector<bci::MousePt> EraserPreviewPoints(const EraserPreset& preset) {
    if (preset.IsEraseAll()) return {};
    const int m = (preset.size + 1) / 2 + 5;
    // The margin is taken off both ends, which centres the stroke in the 185 pixel cell: size 20
    // gives m = 15 and a wave from x = 20 to 165. From m = 88 on, the span is 0.
    return Wave(m, std::max(175 - 2 * m, 0), kEraserWaveP, 0);
}

std::vector<bci::MousePt> PolygonPreviewPoints(const PolygonPreset& preset) {
    // The two points are opposite corners of a square around (50, 50), drawn in by r to leave room
    // for the outline. Width 3 gives r = 3 and the corners (8, 8) and (92, 92). At width 88 the
    // corners meet in the middle, and the limits at 0 keep wider lines from swapping them.
    const int r = (preset.width + 1) / 2 + 1;
    const int a = std::max(45 - r, 0);
    const int s = std::max(90 - 2 * r, 0);
    return {bci::MousePt(static_cast<short>(r + 5), static_cast<short>(50 - a), bci::MOUSEPT_FIRST, 100),
            bci::MousePt(static_cast<short>(r + 5 + s), static_cast<short>(50 + a), bci::MOUSEPT_LAST, 100)};
}

bci::NormalPenToolInfo EraserPreviewTool() noexcept { return bci::NormalPenToolInfo(0, 1); }

// Shows the eraser as an opaque white pen stroke as wide as the eraser. PaintEraserPresets skips
// erase-all presets before asking for this line.
bci::LineInfo EraserPreviewLine(const EraserPreset& preset) noexcept {
    return bci::LineInfo(static_cast<WORD>(preset.size), 0xFFFFFFFF, 0);
}

}  // namespace SystemToolbar
