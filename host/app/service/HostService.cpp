/*
 * Keeps the current line, surface and tool, plus the last pen used, and carries out host commands
 * on them. An incoming line, surface or tool record is checked and cloned before it replaces
 * anything, so a refused one leaves the state as it was. The setter then swaps in the clone,
 * refreshes the raw pointer into it and notifies the layers through the site; SetToolInfo also
 * drives cursor, device and screen toggling. Execute sends the host's own commands to ExecuteCore
 * and offers the rest to the layers first. A non-null result makes ExecuteCore report instead of
 * act.
 */
#include "HostService.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace ScriboraHost {

int DeviceModeOfType(int type) noexcept {
    if (IsSelectType(type)) return 0;
    if (IsEraserType(type)) return 4;
    if (IsNormalPenType(type)) return 1;
    if (IsMarkerPenType(type)) return 2;
    if (IsWritingBrushType(type)) return 3;
    return 5;
}

// 0 marks an unknown type, which CloneToolInfo refuses.
std::size_t RequiredToolSize(int type) noexcept {
    switch (type) {
        case bci::TOOL_TYPE_SELECT:
        case bci::TOOL_TYPE_NONDRAWING: return sizeof(bci::SelectToolInfo);
        case bci::TOOL_TYPE_ERASER: return sizeof(bci::EraserToolInfo);
        case bci::TOOL_TYPE_NORMAL_PEN:
        case bci::TOOL_TYPE_MARKER_PEN: return sizeof(bci::NormalPenToolInfo);
        case bci::TOOL_TYPE_WRITING_BRUSH: return sizeof(bci::WritingBrushToolInfo);
        case bci::TOOL_TYPE_REGULAR_POLYGON: return sizeof(bci::RegularPolygonToolInfo);
        default: return 0;
    }
}

RecordCopy CloneRecordBytes(const void* record, std::size_t size) {
    RecordCopy copy;
    // 4 bytes is the size of Head, the least a record can have. An empty copy stands for bad input
    // and for a failed allocation alike.
    if (!record || size < 4) return copy;
    copy.m_bytes.reset(new (std::nothrow) std::byte[size]);
    if (!copy.m_bytes) return copy;
    std::memcpy(copy.m_bytes.get(), record, size);
    copy.m_size = size;
    return copy;
}

namespace {

struct Head {
    WORD size;
    WORD type;
};

Head ReadHead(const void* record) {
    Head h{};
    std::memcpy(&h, record, sizeof h);
    return h;
}

}  // namespace

RecordCopy CloneLineInfo(const bci::LineInfo* line) {
    if (!line) return {};
    const Head h = ReadHead(line);
    if (h.type != 0 || h.size != sizeof(bci::LineInfo)) return {};
    RecordCopy copy = CloneRecordBytes(line, h.size);
    if (copy && copy.as<bci::LineInfo>()->reserved != 0) return {};
    return copy;
}

RecordCopy CloneSurfaceInfo(const bci::SurfaceInfo* surface) {
    if (!surface) return {};
    const Head h = ReadHead(surface);
    if (h.type != 0 || h.size != sizeof(bci::SurfaceInfo)) return {};
    return CloneRecordBytes(surface, h.size);
}

RecordCopy CloneToolInfo(const bci::ToolInfo* tool) {
    if (!tool) return {};
    const Head h = ReadHead(tool);
    // The size must match the type exactly, since SetLineWidth goes by the type alone when it
    // casts a clone and writes brush fields into it.
    const std::size_t need = RequiredToolSize(h.type);
    if (need == 0 || h.size != need) return {};
    return CloneRecordBytes(tool, h.size);
}

// With a device connected, a drawing type of mode 1 gives instant_mode=CT,5000,0x00000000 and then
// app=scribora_mode=1; without one only the debug line is filled.
DeviceTexts DeviceTextsForTool(int type, bool deviceConnected) {
    DeviceTexts t;
    char buffer[64];
    const int mode = DeviceModeOfType(type);
    if (IsDrawingType(type)) {
        t.debugLine = "enter Drawing\r\n";
        if (deviceConnected) {
            std::snprintf(buffer, sizeof buffer, "instant_mode=CT,5000,0x%08x", 0u);
            t.commands.emplace_back(buffer);
        }
    } else {
        t.debugLine = "exit Drawing\r\n";
        if (deviceConnected) t.commands.emplace_back("instant_mode=C,5000,0x00");
    }
    if (deviceConnected) {
        std::snprintf(buffer, sizeof buffer, "app=scribora_mode=%d", mode);
        t.commands.emplace_back(buffer);
    }
    return t;
}

// Width 30 gives n = 10: spreadTime 12 / 3 + 6 = 10, speedThreshold 20, minWidthSpeed 60, minWidth
// 10. Widths below 3 count as n = 1 and give 7, 2, 6 and 1. The masks keep the low byte of each
// result.
BrushWidthFields BrushFieldsForWidth(unsigned width) noexcept {
    unsigned n = width / 3;
    if (n < 1) n = 1;
    BrushWidthFields f{};
    f.spreadTime = static_cast<BYTE>(((n + 2) / 3 + 6) & 0xFF);
    f.speedThreshold = static_cast<BYTE>((2 * n) & 0xFF);
    f.minWidthSpeed = static_cast<BYTE>((6 * n) & 0xFF);
    f.minWidth = static_cast<WORD>(n & 0xFF);
    return f;
}

// 0 asks for a fresh page and 0xFFFF for a picture; otherwise the low 15 bits are a history number
// counted from 1 and the top bit means background only. With 5 entries 0x8003 gives index 2,
// background only, while 0x8000 gives -1 and is refused. 0xFFFF has to be tested first, or it
// would be read as index 32766.
PageRequest DecodePageArgument(unsigned arg, int historyCount) noexcept {
    PageRequest page;
    arg &= 0xFFFF;
    if (arg == 0) {
        page.kind = PageRequest::kFresh;
        return page;
    }
    if (arg == 0xFFFF) {
        page.kind = PageRequest::kPicture;
        return page;
    }
    // Any caller (hot key, skin, plug-in) can pass this: an index that names no entry is refused.
    const int index = static_cast<int>(arg & 0x7FFF) - 1;
    if (index < 0 || index >= historyCount) return page;
    page.kind = PageRequest::kHistory;
    page.historyIndex = index;
    page.backgroundOnly = (arg & 0x8000) != 0;
    return page;
}

int ToolCursorResource(int type, bool sized) noexcept {
    if (IsSelectType(type)) {
        switch (type) {
            case 1: return 135;
            case 2: return 148;
            case 3: return 149;
            case 6: return 150;
            case 7: return 151;
            default: return 137;
        }
    }
    if (IsEraserType(type)) return sized ? kSizedEraserCursor : 147;
    if (IsNormalPenType(type)) return 134;
    if (IsMarkerPenType(type)) return 133;
    if (IsWritingBrushType(type)) return 138;
    return 136;
}

int ClampEraserCursorSize(int size) noexcept {
    if (size < 1) return 1;
    if (size > 128) return 128;
    return size;
}

namespace {

bool PointInRect(const RECT& r, int x, int y) {
    // Right and bottom edges lie outside, so a point on the border of two adjoining monitors falls
    // into just one: x = 1920 is not in 0 to 1920 but in 1920 to 3840.
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// A null rect is a plain support question, answered with index 0. A negative index asks for the
// primary monitor and receives its position: -1 becomes 1 when the second entry is primary, and
// ends as -1 with FALSE when none is.
BOOL QueryMonitorRect(const std::vector<MonitorEntry>& monitors, int* index, RECT* rect, BOOL workArea) {
    if (!index) return FALSE;
    if (!rect) {
        *index = 0;
        return TRUE;
    }
    const int wanted = *index;
    const bool primaryWanted = wanted < 0;
    if (primaryWanted) *index = 0;
    int found = -1;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const bool match = primaryWanted ? monitors[i].primary : static_cast<int>(i) == wanted;
        if (match) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (primaryWanted) {
        *index = found;
    } else if (found != wanted) {
        return FALSE;
    }
    // A desktop without a primary monitor (none listed) has no rectangle to give.
    if (found < 0) return FALSE;
    *rect = workArea ? monitors[found].work : monitors[found].monitor;
    return TRUE;
}

int QueryMonitorIndexFromPoint(const std::vector<MonitorEntry>& monitors, int x, int y) {
    // Work areas are tested, so a point on the task bar gives -1; the first match wins.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (PointInRect(monitors[i].work, x, y)) return static_cast<int>(i);
    return -1;
}

// ---- CHostService --------------------------------------------------------------------------

CHostService::CHostService(IHostServiceSite& site) : m_site(site), m_environment(-1, 0) {
    const bci::LineInfo line(5, 0xFF000000u, 0);
    const bci::SurfaceInfo surface(0);
    const bci::NormalPenToolInfo tool(500, 1);
    m_lineCopy = CloneLineInfo(&line);
    m_surfaceCopy = CloneSurfaceInfo(&surface);
    m_toolCopy = CloneToolInfo(&tool);
    m_lastLineCopy = CloneLineInfo(&line);
    m_lastToolCopy = CloneToolInfo(&tool);
    // Throwing here means no later method meets a null m_line, m_surface or m_tool, as the setters
    // replace them only with a successful copy.
    if (!m_lineCopy || !m_surfaceCopy || !m_toolCopy || !m_lastLineCopy || !m_lastToolCopy)
        throw std::bad_alloc();
    m_line = m_lineCopy.as<bci::LineInfo>();
    m_surface = m_surfaceCopy.as<bci::SurfaceInfo>();
    m_tool = m_toolCopy.as<bci::ToolInfo>();
}

void CHostService::GetLastPenInfo(const bci::ToolInfo** tool, const bci::LineInfo** line) const noexcept {
    // These point into the stored copies and go stale when the next pen or line is remembered, so
    // callers clone what they need beyond that.
    if (tool) *tool = m_lastToolCopy.as<bci::ToolInfo>();
    if (line) *line = m_lastLineCopy.as<bci::LineInfo>();
}

void CHostService::StoreLastPenLine(const bci::LineInfo* line) {
    RecordCopy copy = CloneLineInfo(line);
    if (copy) m_lastLineCopy = std::move(copy);
}

void CHostService::StoreLastPenTool(const bci::ToolInfo* tool) {
    RecordCopy copy = CloneToolInfo(tool);
    if (copy) m_lastToolCopy = std::move(copy);
}

BOOL CHostService::SetLineInfo(const bci::LineInfo* line) {
    // Cloning first also allows line to be m_line itself, whose memory is released by the
    // assignment below.
    RecordCopy copy = CloneLineInfo(line);
    if (!copy) return FALSE;
    if (IsPenType(m_tool->type)) StoreLastPenLine(copy.as<bci::LineInfo>());
    m_lineCopy = std::move(copy);
    m_line = m_lineCopy.as<bci::LineInfo>();
    m_site.NotifyLayers(11 /* LAYER_NOTIFY_LINE_INFO */, LineNotifyData());
    return TRUE;
}

BOOL CHostService::SetSurfaceInfo(const bci::SurfaceInfo* surface) {
    RecordCopy copy = CloneSurfaceInfo(surface);
    if (!copy) return FALSE;
    m_surfaceCopy = std::move(copy);
    m_surface = m_surfaceCopy.as<bci::SurfaceInfo>();
    m_site.NotifyLayers(12 /* LAYER_NOTIFY_SURFACE_INFO */, SurfaceNotifyData());
    return TRUE;
}

BOOL CHostService::SetToolInfo(const bci::ToolInfo* tool) {
    RecordCopy copy = CloneToolInfo(tool);
    if (!copy) return FALSE;
    const int type = copy.as<bci::ToolInfo>()->type;
    bool toggle;
    // The choice is made from the state before the tool changes: a non-drawing tool toggles when a
    // screen is captured, a drawing tool when there is neither a shade, open contents nor a
    // captured screen.
    if (!IsDrawingType(type)) {
        toggle = m_site.HasCapturedScreen();
    } else {
        toggle =
            !m_site.HasShadeOnToolBarMonitor() && !m_site.HasOpenContents() && !m_site.HasCapturedScreen();
    }
    if (IsPenType(type)) {
        StoreLastPenTool(copy.as<bci::ToolInfo>());
        if (m_line) StoreLastPenLine(m_line);
    }
    m_toolCopy = std::move(copy);
    m_tool = m_toolCopy.as<bci::ToolInfo>();
    m_site.ApplyToolCursor(m_tool);
    const DeviceTexts texts = DeviceTextsForTool(type, m_site.IsDeviceConnected());
    m_site.DebugLine(texts.debugLine);
    for (const std::string& command : texts.commands) m_site.SendDeviceCommand(command);
    m_site.NotifyLayers(13 /* LAYER_NOTIFY_TOOL_INFO */, ToolNotifyData());
    // The shade is asked about again because the site calls above may have changed it.
    if (toggle && !m_site.HasShadeOnToolBarMonitor()) m_site.ToggleDrawOnWindow();
    return TRUE;
}

BOOL CHostService::SetEnvironmentInfo(const bci::EnvironmentInfo* env) {
    if (!env) return FALSE;  // nothing to copy from
    std::memcpy(&m_environment, env, sizeof m_environment);
    return TRUE;
}

BOOL CHostService::Execute(int command, int arg, int* result) {
    switch (command) {
        case bci::HOST_CMD_QUIT:
        case bci::HOST_CMD_HIDE_BOARD:
        case bci::HOST_CMD_SHOW_BOARD:
        case bci::HOST_CMD_PAGE:
        case bci::HOST_CMD_SET_LINE_WIDTH:
            return ExecuteCore(command, static_cast<WORD>(arg & 0xFFFF), result);
        default: break;
    }
    if (m_site.LayerExecute(command, arg & 0xFFFF, result)) {
        // After a real erase-all, not a question, the last pen and its line become current again.
        if (command == bci::HOST_CMD_ERASE_ALL && !result) {
            const bci::ToolInfo* tool = nullptr;
            const bci::LineInfo* line = nullptr;
            GetLastPenInfo(&tool, &line);
            // SetToolInfo replaces the last-pen line, so keep the line before applying the tool.
            RecordCopy lineCopy = CloneLineInfo(line);
            RecordCopy toolCopy = CloneToolInfo(tool);
            SetToolInfo(toolCopy.as<bci::ToolInfo>());
            SetLineInfo(lineCopy.as<bci::LineInfo>());
        }
        return TRUE;
    }
    // ExecuteCore knows just the commands sent to it above, so what the layers decline ends as
    // FALSE.
    return ExecuteCore(command, static_cast<WORD>(arg & 0xFFFF), result);
}

BOOL CHostService::ExecuteCore(int command, WORD arg, int* result) {
    switch (command) {
        case bci::HOST_CMD_QUIT:
            if (result) {
                *result = 1;
                return TRUE;
            }
            if (m_site.IsDeviceConnected()) m_site.SendDeviceCommand("app=scribora_mode=0");
            m_site.PostQuit();
            return TRUE;
        case bci::HOST_CMD_HIDE_BOARD:
        case bci::HOST_CMD_SHOW_BOARD: {
            // Hiding applies to a shown board and showing to a hidden one. Both post the same
            // toggle, so without this test hiding a hidden board would bring it up; a command that
            // does not apply still returns TRUE.
            const bool wantShown = command == bci::HOST_CMD_HIDE_BOARD;
            const bool applies = m_site.IsBoardShown() == wantShown;
            if (result) {
                *result = (m_site.IsMainWindowEnabled() && applies) ? 1 : 0;
                return TRUE;
            }
            if (applies) m_site.PostToggleBoard();
            return TRUE;
        }
        case bci::HOST_CMD_PAGE: {
            if (result) {
                *result = m_site.HasShadeOnToolBarMonitor() ? 0 : 1;
                return TRUE;
            }
            const PageRequest page = DecodePageArgument(arg, m_site.GetHistoryCount());
            if (page.kind == PageRequest::kInvalid) return FALSE;
            m_site.OpenPage(page);
            return TRUE;
        }
        case bci::HOST_CMD_SET_LINE_WIDTH:
            if (result) {
                *result = 1;
                return TRUE;
            }
            return SetLineWidth(arg);
        default: return FALSE;
    }
}

BOOL CHostService::SetLineWidth(WORD width) {
    // The brush carries fields derived from the width, so the tool is replaced first. A failed
    // clone skips that step and the line still gets its width.
    if (m_tool->type == bci::TOOL_TYPE_WRITING_BRUSH) {
        RecordCopy tool = CloneToolInfo(m_tool);
        if (tool) {
            auto* brush = tool.as<bci::WritingBrushToolInfo>();
            const BrushWidthFields f = BrushFieldsForWidth(width);
            brush->spreadTime = f.spreadTime;
            brush->speedThreshold = f.speedThreshold;
            brush->minWidthSpeed = f.minWidthSpeed;
            brush->minWidth = f.minWidth;
            SetToolInfo(brush);
        }
    }
    RecordCopy line = CloneLineInfo(m_line);
    if (!line) return FALSE;
    line.as<bci::LineInfo>()->width = width;
    SetLineInfo(line.as<bci::LineInfo>());
    return TRUE;
}

int CHostService::QueryCommand(int command, int arg, int defaultValue) {
    int value = defaultValue;
    // The return value is ignored: a command that nobody answers leaves defaultValue in place. As
    // result is not null here, ExecuteCore only reports and does not act.
    Execute(command, arg, &value);
    return value;
}

}  // namespace ScriboraHost
