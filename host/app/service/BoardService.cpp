/*
 * Answers the service calls that go beyond forwarding to the rules object: window state comes from
 * the site's main window, monitors are enumerated again for each query, and the tool cursor is
 * chosen from the loaded set.
 */
#include "BoardService.h"

namespace ScriboraHost {

// A query code other than these two gets FALSE.
BOOL CBoardService::IsEnabled(int what) {
    if (what == BoardContentsInterface::BOARD_QUERY_WINDOW_ENABLED)
        return ::IsWindowEnabled(m_site.MainWindow());
    if (what == BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE) return m_site.IsDrawingActive();
    return FALSE;
}

BOOL CBoardService::GetMonitorRect(int* index, RECT* rect, BOOL workArea) {
    return QueryMonitorRect(EnumerateMonitors(), index, rect, workArea);
}

int CBoardService::GetMonitorIndexFromPoint(int x, int y) {
    return QueryMonitorIndexFromPoint(EnumerateMonitors(), x, y);
}

BOOL CBoardService::EnableMainWindow(BOOL enable) { return ::EnableWindow(m_site.MainWindow(), enable); }

BOOL CBoardService::SetToolCursor(const BoardContentsInterface::ToolInfo* tool, BOOL sized) {
    if (!m_site.MainWindow() || !tool) return FALSE;
    ::SetCursor(m_toolCursors.Choose(tool, sized));
    return TRUE;
}

}  // namespace ScriboraHost
