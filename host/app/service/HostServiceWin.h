#pragma once
// The Windows side of the host's service rules: the monitor list the queries run over, and the
// tool cursors with the eraser cursor built at run time for a size.

#include <windows.h>

#include <map>
#include <vector>

#include "HostService.h"
#include "lxw/handles.h"

namespace ScriboraHost {

// Every monitor in the system's enumeration order.
std::vector<MonitorEntry> EnumerateMonitors();

class CToolCursors {
public:
    CToolCursors() = default;
    CToolCursors(const CToolCursors&) = delete;
    CToolCursors& operator=(const CToolCursors&) = delete;

    // The eleven tool cursors from the module's resources (a missing one: the arrow).
    void Load(HINSTANCE module);
    // The cursor for the tool (null for a null tool); for an eraser with sized, the dotted circle
    // of the eraser's size, rebuilt only when the size changes.
    HCURSOR Choose(const BoardContentsInterface::ToolInfo* tool, BOOL sized);
    int SizedEraserSize() const noexcept { return m_eraserSize; }

    // A cursor of 2s x 2s: a dotted circle, hot spot in the middle (s clamped); null on failure.
    static HCURSOR BuildEraserCursor(int s);

private:
    std::map<int, HCURSOR> m_cursors;
    lxw::unique_hcursor m_eraser;
    int m_eraserSize = 0;
};

}  // namespace ScriboraHost
