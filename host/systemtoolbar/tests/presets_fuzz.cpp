// The preset readers and the items' section-value readers on any text: no read past the text, and
// every record read writes back to a text that reads the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PickerRules.h"
#include "ToolPresets.h"

using namespace SystemToolbar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    EraserPreset e;
    ReadEraserPreset(text.c_str(), e);
    EraserPreset e2;
    ReadEraserPreset(FormatEraserPreset(e).c_str(), e2);
    if (!(e == e2)) std::abort();
    PenPreset p;
    ReadPenPreset(text.c_str(), p);
    PenPreset p2;
    ReadPenPreset(FormatPenPreset(p).c_str(), p2);
    if (!(p == p2)) std::abort();
    BrushPreset b;
    ReadBrushPreset(text.c_str(), b);
    BrushPreset b2;
    ReadBrushPreset(FormatBrushPreset(b).c_str(), b2);
    if (!(b == b2)) std::abort();
    PolygonPreset g;
    ReadPolygonPreset(text.c_str(), g);
    PolygonPreset g2;
    ReadPolygonPreset(FormatPolygonPreset(g).c_str(), g2);
    if (!(g == g2)) std::abort();
    ReadLong32(text.c_str());
    ReadULong32(text.c_str());
    ParseShadeParameters(text, text);
    ParseUndoRedoMode(text);
    return 0;
}
