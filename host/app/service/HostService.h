#pragma once
// The host's drawing state and command dispatcher behind the service interface: the current
// line, surface, tool and environment records with their checks and copies, the last-pen copies,
// the device-mode texts a tool change sends, the numbered host commands with their query
// protocol, the tool-cursor choice and the monitor queries. No window system here: everything
// the rules must reach outside (layers, device, cursor, windows) goes through IHostServiceSite,
// which the main window implements, so the rules are tested natively with a fake site.

#include <LxBoard/BoardContents.h>
#include <LxBoard/IBoardMain.h>
#include <LxBoard/LxTypes.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ScriboraHost {

namespace bci = BoardContentsInterface;

// ---- tool types ----------------------------------------------------------------------------
// The host tests ranges of the type word, never single values, except when it checks a record.
constexpr bool IsSelectType(int type) noexcept { return type < 100; }
constexpr bool IsEraserType(int type) noexcept { return type >= 100 && type < 200; }
constexpr bool IsNormalPenType(int type) noexcept { return type >= 200 && type < 300; }
constexpr bool IsMarkerPenType(int type) noexcept { return type >= 300 && type < 350; }
constexpr bool IsWritingBrushType(int type) noexcept { return type >= 350 && type < 400; }
constexpr bool IsRegularPolygonType(int type) noexcept { return type >= 400; }
constexpr bool IsDrawingType(int type) noexcept { return type >= 100; }
constexpr bool IsPenType(int type) noexcept { return type >= 200 && type < 400; }

// The tray menu's tool commands and their check marks: the command's family holds the current tool.
enum class ToolCommand { kSelect, kEraser, kNormalPen, kMarker, kWritingBrush, kRegularPolygon };
constexpr bool ToolCommandChecked(ToolCommand command, int type) noexcept {
    switch (command) {
        case ToolCommand::kSelect: return IsSelectType(type);
        case ToolCommand::kEraser: return IsEraserType(type);
        case ToolCommand::kNormalPen: return IsNormalPenType(type);
        case ToolCommand::kMarker: return IsMarkerPenType(type);
        case ToolCommand::kWritingBrush: return IsWritingBrushType(type);
        case ToolCommand::kRegularPolygon: return IsRegularPolygonType(type);
    }
    return false;
}

// Device mode number of a tool type (range test): 0 select, 1 pen, 2 marker, 3 brush,
// 4 eraser, 5 polygon.
int DeviceModeOfType(int type) noexcept;

// The exact record size a stored tool of this type must have; 0 when the type is not one the
// host stores (only 0, 1, 100, 200, 300, 350 and 400 pass).
std::size_t RequiredToolSize(int type) noexcept;

// ---- record copies -------------------------------------------------------------------------
// A heap copy of a size-prefixed record, exactly as many bytes as its size word says.
class RecordCopy {
public:
    RecordCopy() = default;
    const void* get() const noexcept { return m_bytes.get(); }
    void* get() noexcept { return m_bytes.get(); }
    explicit operator bool() const noexcept { return m_bytes != nullptr; }
    std::size_t size() const noexcept { return m_size; }
    template <class T>
    const T* as() const noexcept {
        return static_cast<const T*>(get());
    }
    template <class T>
    T* as() noexcept {
        return static_cast<T*>(get());
    }

private:
    friend RecordCopy CloneRecordBytes(const void*, std::size_t);
    std::unique_ptr<std::byte[]> m_bytes;
    std::size_t m_size = 0;
};

// Copies size bytes (size at least the 4-byte head); empty on null or a size below the head.
RecordCopy CloneRecordBytes(const void* record, std::size_t size);

// The checked copy of a record: reads only the 4-byte head (size, type) first, and copies the
// record only when the head is one the host accepts, so a record that claims a size other than
// its type's is never read past its real end. Empty when refused.
RecordCopy CloneLineInfo(const bci::LineInfo* line);           // type 0, size 12, reserved 0
RecordCopy CloneSurfaceInfo(const bci::SurfaceInfo* surface);  // type 0, size 8
RecordCopy CloneToolInfo(const bci::ToolInfo* tool);           // RequiredToolSize(type)

// ---- device texts --------------------------------------------------------------------------
// The debugger line and, with the device connected, the device commands a tool change sends.
struct DeviceTexts {
    std::string debugLine;
    std::vector<std::string> commands;
};
DeviceTexts DeviceTextsForTool(int type, bool deviceConnected);

// ---- writing-brush width -------------------------------------------------------------------
struct BrushWidthFields {
    BYTE spreadTime;      // offset 16
    BYTE speedThreshold;  // offset 17
    BYTE minWidthSpeed;   // offset 18
    WORD minWidth;        // offset 20
};
BrushWidthFields BrushFieldsForWidth(unsigned width) noexcept;

// ---- page argument -------------------------------------------------------------------------
struct PageRequest {
    enum Kind { kFresh, kPicture, kHistory, kInvalid } kind = kInvalid;
    int historyIndex = -1;        // kHistory: 0 is the newest entry
    bool backgroundOnly = false;  // kHistory: reopen without the annotation
};
// Decodes the 16-bit page argument; a history index outside 0 .. historyCount-1 gives kInvalid.
PageRequest DecodePageArgument(unsigned arg, int historyCount) noexcept;

// ---- cursors -------------------------------------------------------------------------------
constexpr int kSizedEraserCursor = -1;
// The cursor resource for a tool type, or kSizedEraserCursor for a sized eraser.
int ToolCursorResource(int type, bool sized) noexcept;
// The eraser size a sized cursor is built for: at least 1, at most 128 (a 256 x 256 cursor).
int ClampEraserCursorSize(int size) noexcept;

// ---- monitors ------------------------------------------------------------------------------
struct MonitorEntry {
    RECT monitor;
    RECT work;
    bool primary;
};
// index < 0 wants the primary monitor and receives its position; rect null only writes 0.
BOOL QueryMonitorRect(const std::vector<MonitorEntry>& monitors, int* index, RECT* rect, BOOL workArea);
// The monitor whose work area holds the point, or -1.
int QueryMonitorIndexFromPoint(const std::vector<MonitorEntry>& monitors, int x, int y);

// ---- what the rules reach outside ----------------------------------------------------------
class IHostServiceSite {
public:
    virtual bool HasCapturedScreen() = 0;
    virtual bool HasShadeOnToolBarMonitor() = 0;
    virtual bool HasOpenContents() = 0;
    virtual bool IsMainWindowEnabled() = 0;
    virtual bool IsBoardShown() = 0;
    virtual bool IsDeviceConnected() = 0;
    // Asynchronous; the result is not awaited.
    virtual void SendDeviceCommand(const std::string& text) = 0;
    virtual void DebugLine(const std::string& text) = 0;
    virtual void NotifyLayers(int code, std::intptr_t data) = 0;
    // SetToolCursor (tool, FALSE) of the service interface.
    virtual void ApplyToolCursor(const bci::ToolInfo* tool) = 0;
    // The Draw on Window toggle.
    virtual void ToggleDrawOnWindow() = 0;
    // The screen-layer window's Execute; false when that window does not exist or no layer took it.
    virtual bool LayerExecute(int command, int arg, int* result) = 0;
    virtual void PostQuit() = 0;
    // Posts the "To TrayIcon" command, which hides a shown board and shows a hidden one.
    virtual void PostToggleBoard() = 0;
    virtual int GetHistoryCount() = 0;
    // Opens a page as decoded (never kInvalid).
    virtual void OpenPage(const PageRequest& page) = 0;

protected:
    ~IHostServiceSite() = default;
};

// ---- the state and dispatcher --------------------------------------------------------------
class CHostService {
public:
    explicit CHostService(IHostServiceSite& site);

    const bci::LineInfo* GetLineInfo() const noexcept { return m_line; }
    const bci::SurfaceInfo* GetSurfaceInfo() const noexcept { return m_surface; }
    const bci::ToolInfo* GetToolInfo() const noexcept { return m_tool; }
    const bci::EnvironmentInfo* GetEnvironmentInfo() const noexcept { return &m_environment; }
    void GetLastPenInfo(const bci::ToolInfo** tool, const bci::LineInfo** line) const noexcept;

    BOOL SetLineInfo(const bci::LineInfo* line);
    BOOL SetSurfaceInfo(const bci::SurfaceInfo* surface);
    BOOL SetToolInfo(const bci::ToolInfo* tool);
    BOOL SetEnvironmentInfo(const bci::EnvironmentInfo* env);

    // Null result: execute; non-null: a query whose answer is written there, nothing else.
    BOOL Execute(int command, int arg, int* result);
    BOOL ExecuteCore(int command, WORD arg, int* result);
    int QueryCommand(int command, int arg, int defaultValue);

    int CurrentToolType() const noexcept { return m_tool->type; }

    // The addresses the layer notifications carry: receivers read the new record through them.
    std::intptr_t LineNotifyData() const noexcept { return reinterpret_cast<std::intptr_t>(&m_line); }
    std::intptr_t SurfaceNotifyData() const noexcept { return reinterpret_cast<std::intptr_t>(&m_surface); }
    std::intptr_t ToolNotifyData() const noexcept { return reinterpret_cast<std::intptr_t>(&m_tool); }

private:
    void StoreLine(RecordCopy copy);
    void StoreLastPenLine(const bci::LineInfo* line);
    void StoreLastPenTool(const bci::ToolInfo* tool);
    BOOL SetLineWidth(WORD width);

    IHostServiceSite& m_site;
    RecordCopy m_lineCopy, m_surfaceCopy, m_toolCopy, m_lastLineCopy, m_lastToolCopy;
    const bci::LineInfo* m_line = nullptr;
    const bci::SurfaceInfo* m_surface = nullptr;
    const bci::ToolInfo* m_tool = nullptr;
    bci::EnvironmentInfo m_environment;
};

}  // namespace ScriboraHost
