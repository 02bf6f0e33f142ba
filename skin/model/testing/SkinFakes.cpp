/*
 * Stands in for the tool bar's surroundings in tests by answering calls from plain public fields
 * and appending what it is asked to do to vectors or counters. A test sets state directly, runs
 * the panel, then reads the records back. Menu items form an owned tree, and their data calls
 * share one map keyed by lowercased names. The host keeps tools as raw bytes because a record is
 * longer than its ToolInfo head.
 */
#include "SkinFakes.h"

#include <LxBoard/LxBitmap.h>

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace lxskin::testing {

FakeMenuItem::FakeMenuItem(std::wstring name, SIZE size, bool dropDown)
    : m_name(std::move(name)), m_size(size), m_dropDown(dropDown) {}

FakeMenuItem* FakeMenuItem::Add(std::wstring name, SIZE size, bool dropDown) {
    // Each child sits behind its own unique_ptr, so pointers handed out earlier stay valid when
    // the vector grows.
    m_children.push_back(std::make_unique<FakeMenuItem>(std::move(name), size, dropDown));
    return m_children.back().get();
}

BOOL FakeMenuItem::Action(int x, int y) {
    m_actions.push_back(POINT{x, y});
    return TRUE;
}

IScriboraMenuItem* FakeMenuItem::GetItem(int index) {
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

int FakeMenuItem::SelectItem(int* index) {
    // Recorded before the empty check, so calls on a childless item show up too.
    m_selectCalls.push_back(index ? *index : -2);
    if (m_children.empty()) return -1;
    const int before = m_selected;
    // A null index is a pure query. With 3 children, asking for 7 stores 2 and asking for -5
    // stores -1; the return value is the selection from before the call.
    if (index) m_selected = std::clamp(*index, -1, GetItemCount() - 1);
    return before;
}

BOOL FakeMenuItem::GetSize(SIZE* size) {
    if (size) *size = m_size;
    // The result reports the drop-down flag, not whether a size was written.
    return m_dropDown ? TRUE : FALSE;
}

void FakeMenuItem::Draw(CLxBitmap*, int x, int y, BOOL highlight, BOOL pressed) {
    m_draws.push_back(DrawCall{x, y, highlight, pressed});
}

std::wstring FakeMenuItem::Lower(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

int FakeMenuItem::GetDataCount(const wchar_t* key) { return key && m_data.count(Lower(key)) ? 1 : 0; }

std::wstring FakeMenuItem::GetData(const wchar_t* key, int) {
    if (!key) return L"";
    auto it = m_data.find(Lower(key));
    return it == m_data.end() ? L"" : it->second;
}

BOOL FakeMenuItem::SetData(const wchar_t* key, const std::wstring& value, int) {
    if (!key) return FALSE;
    // The record keeps the caller's spelling, while the map below gets the lowercased key. Put
    // skips this record, so test setup is not mistaken for a call.
    m_setDataCalls.emplace_back(key, value);
    m_data[Lower(key)] = value;
    return TRUE;
}

void FakeMenuItem::Put(const std::wstring& key, const std::wstring& value) { m_data[Lower(key)] = value; }

std::wstring FakeMenuItem::Value(const std::wstring& key) const {
    auto it = m_data.find(Lower(key));
    return it == m_data.end() ? L"" : it->second;
}

FakeHostSite::FakeHostSite() {
    m_monitors.push_back(Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}});
    m_monitors.push_back(Monitor{RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 984}});
    SetTool(200, 3);
    // Must follow SetTool, which builds the 16 bytes copied here.
    m_lastPenTool = m_tool;
}

BOOL FakeHostSite::IsEnabled(int what) {
    if (what == BoardContentsInterface::BOARD_QUERY_WINDOW_ENABLED) return TRUE;
    if (what == BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE) return m_drawingActive;
    return FALSE;
}

BOOL FakeHostSite::GetMonitorRect(int* index, RECT* rect, BOOL workArea) {
    if (!index || !rect) return FALSE;
    // A negative index means the first monitor, and the caller's variable is changed to 0 to say
    // so.
    if (*index < 0) *index = 0;
    if (*index >= static_cast<int>(m_monitors.size())) return FALSE;
    const Monitor& m = m_monitors[static_cast<std::size_t>(*index)];
    *rect = workArea ? m.work : m.rect;
    return TRUE;
}

int FakeHostSite::GetMonitorIndexFromPoint(int x, int y) {
    for (std::size_t i = 0; i < m_monitors.size(); ++i) {
        // Tests the work area, with right and bottom exclusive: (1920, 500) is on monitor 1, while
        // (100, 1050) lies on the task bar and gives -1.
        const RECT& w = m_monitors[i].work;
        if (x >= w.left && x < w.right && y >= w.top && y < w.bottom) return static_cast<int>(i);
    }
    return -1;
}

BOOL FakeHostSite::SetLineInfo(const LineInfo* line) {
    if (!line || line->type != 0 || line->size != 12 || line->reserved != 0) return FALSE;
    m_setLines.push_back(*line);
    m_line = *line;
    return TRUE;
}

BOOL FakeHostSite::SetToolInfo(const ToolInfo* tool) {
    if (!tool) return FALSE;
    const BYTE* p = reinterpret_cast<const BYTE*>(tool);
    // The length comes from the record's own size field, so the caller must supply that many
    // readable bytes.
    m_setTools.emplace_back(p, p + tool->size);
    m_tool.assign(p, p + tool->size);
    return TRUE;
}

void FakeHostSite::GetLastPenInfo(const ToolInfo** tool, const LineInfo** line) {
    // Points into the host's own vector, so the pointer goes stale once m_lastPenTool is
    // reassigned.
    if (tool) *tool = reinterpret_cast<const ToolInfo*>(m_lastPenTool.data());
    if (line) *line = &m_lastPenLine;
}

BOOL FakeHostSite::Execute(int command, int arg, int* result) {
    m_commands.push_back(Command{command, arg, result != nullptr});
    if (result) {
        // Other commands leave *result untouched and still return TRUE.
        if (command == BoardContentsInterface::HOST_CMD_UNDO) *result = m_canUndo;
        if (command == BoardContentsInterface::HOST_CMD_REDO) *result = m_canRedo;
    }
    return TRUE;
}

void FakeHostSite::SetTool(WORD type, BYTE value, WORD eraserSize) {
    // A 16-byte record: the 12-byte head, then the eraser's size or the pen's value byte.
    m_tool.assign(16, 0);
    ToolInfo head;
    head.size = 16;
    head.type = type;
    std::memcpy(m_tool.data(), &head, sizeof head);
    // Types 100 to 199 store a two-byte size at offset 12; other types store one byte there.
    if (type >= 100 && type <= 199)
        std::memcpy(m_tool.data() + 12, &eraserSize, sizeof eraserSize);
    else
        m_tool[12] = value;
}

void FakeHostSite::SetLine(WORD width, DWORD color, WORD type) {
    m_line = LineInfo(width, color, 0);
    m_line.type = type;
}

void FakeToolBarPort::RenderBody(CLxBitmap& body) {
    ++m_renders;
    // A non-zero pixel paints white with its top byte as alpha, so 0x80FFFFFF gives alpha 128.
    if (m_renderPixel && body.IsCreated())
        body.FillSolidRect(RECT{0, 0, body.GetWidth(), body.GetHeight()}, RGB(255, 255, 255),
                           static_cast<BYTE>(m_renderPixel >> 24));
}

void FakeToolBarPort::DrawPressRing(CLxBitmap&, const RECT& square) { m_rings.push_back(square); }

BOOL FakeToolBarPort::PushFrame(CLxBitmap&, POINT topLeft, SIZE size, POINT sourceOrigin) {
    m_pushes.push_back(Push{topLeft, size, sourceOrigin});
    return TRUE;
}

}  // namespace lxskin::testing
