/*
 * Fills the fixed-layout records that describe tools, lines, surfaces and the environment. Each
 * tool constructor runs its base first and then sets its own size and type as needed, which is how
 * a reader holding a ToolInfo pointer learns the layout behind it.
 */
#include <LxBoard/BoardContents.h>

namespace BoardContentsInterface {

LineInfo::LineInfo(WORD width, DWORD color, WORD reserved)
    : size(sizeof(LineInfo)), type(0), width(width), reserved(reserved), color(color) {}

SurfaceInfo::SurfaceInfo(DWORD value) : size(sizeof(SurfaceInfo)), type(0), value(value) {}

// Bytes that no reader interprets are still zeroed: records are copied and compared byte for byte
// (the tool bar finds its preset by comparing records), so they must not carry stack garbage.
EnvironmentInfo::EnvironmentInfo(LONG longValue, WORD shortValue)
    : shortValue(shortValue), unset(0), longValue(longValue) {}

// The derived constructors here leave tag at -1.
ToolInfo::ToolInfo() : size(sizeof(ToolInfo)), type(0), endDelay(0), reserved(0), tag(-1) {}

SelectToolInfo::SelectToolInfo(WORD endDelay) {
    size = sizeof(SelectToolInfo);
    type = TOOL_TYPE_SELECT;
    this->endDelay = endDelay;
}

EraserToolInfo::EraserToolInfo(WORD eraserSize) {
    size = sizeof(EraserToolInfo);
    type = TOOL_TYPE_ERASER;
    endDelay = 0;
    this->eraserSize = eraserSize;
    unset14 = 0;
}

NormalPenToolInfo::NormalPenToolInfo(WORD endDelay, BYTE feather) {
    size = sizeof(NormalPenToolInfo);
    type = TOOL_TYPE_NORMAL_PEN;
    this->endDelay = endDelay;
    this->feather = feather;
    unset13[0] = unset13[1] = unset13[2] = 0;
}

// The layout is the pen's, so the size set by the base stays right and only the type changes.
MarkerPenToolInfo::MarkerPenToolInfo(WORD endDelay, BYTE feather) : NormalPenToolInfo(endDelay, feather) {
    type = TOOL_TYPE_MARKER_PEN;
}

// The 500 and 1 given to the base are overwritten below; size must be replaced too, as this record
// is longer than the pen's.
WritingBrushToolInfo::WritingBrushToolInfo(BYTE b16, BYTE b17, BYTE b18, WORD w20, WORD endDelay,
                                           BYTE feather)
    : NormalPenToolInfo(500, 1) {
    size = sizeof(WritingBrushToolInfo);
    type = TOOL_TYPE_WRITING_BRUSH;
    this->endDelay = endDelay;
    this->feather = feather;
    spreadTime = b16;
    speedThreshold = b17;
    minWidthSpeed = b18;
    minWidth = w20;
    unset19 = 0;
    unset22 = 0;
}

RegularPolygonToolInfo::RegularPolygonToolInfo(BYTE shape, BYTE star, BYTE bit4, BYTE rotation, WORD endDelay,
                                               BYTE byte12) {
    size = sizeof(RegularPolygonToolInfo);
    type = TOOL_TYPE_REGULAR_POLYGON;
    this->endDelay = endDelay;
    this->byte12 = byte12;
    // Bits 0-2 hold the shape, 3 the star flag, 4 bit4 and 5-7 the rotation. Shape 5 with both
    // flags and rotation 3 gives 5 + 8 + 16 + 96 = 125. The masks keep large values out of
    // neighbouring bits.
    this->shape =
        static_cast<BYTE>((shape & 7) | (star ? 0x08 : 0) | (bit4 ? 0x10 : 0) | ((rotation & 7) << 5));
    unset14[0] = unset14[1] = 0;
}

}  // namespace BoardContentsInterface
