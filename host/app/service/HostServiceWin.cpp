/*
 * Collects the system's monitors into a list for the query rules and supplies the cursor for a
 * tool. The tool cursors are loaded once into a map by resource number, so Load must run before
 * Choose, or lookups fall back to the system arrow. For a sized eraser, Choose has a circle drawn
 * into a bitmap, turned into mask and colour bitmaps and made into a cursor, which it keeps until
 * another size is asked for.
 */
#include "HostServiceWin.h"

namespace ScriboraHost {

namespace {

// Returning TRUE even when the info call fails keeps the enumeration going; that monitor is just
// left out, so later indexes move down by one.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM user) {
    auto* list = reinterpret_cast<std::vector<MonitorEntry>*>(user);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(monitor, &info))
        list->push_back(
            MonitorEntry{info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

}  // namespace

std::vector<MonitorEntry> EnumerateMonitors() {
    std::vector<MonitorEntry> list;
    ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

void CToolCursors::Load(HINSTANCE module) {
    for (int id : {133, 134, 135, 136, 137, 138, 147, 148, 149, 150, 151}) {
        // LoadCursorW gives shared handles, so the map holds them without destroying them, unlike
        // the built eraser cursor.
        HCURSOR c = ::LoadCursorW(module, MAKEINTRESOURCEW(id));
        m_cursors[id] = c ? c : ::LoadCursorW(nullptr, IDC_ARROW);
    }
}

HCURSOR CToolCursors::BuildEraserCursor(int s) {
    s = ClampEraserCursorSize(s);
    const int side = 2 * s;
    lxw::unique_hdc dc;
    lxw::unique_hbitmap picture;
    {
        lxw::WindowDC screen(nullptr);
        if (!screen) return nullptr;
        dc.reset(::CreateCompatibleDC(screen.get()));
        // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap
        // and would give a colourless one.
        picture.reset(::CreateCompatibleBitmap(screen.get(), side, side));
    }
    if (!dc || !picture) return nullptr;
    {
        // The DC borrows the picture and the pen for the drawing; both stay with their owners.
        lxw::SelectGuard bitmap(dc.get(), picture.get());
        RECT all{0, 0, side, side};
        ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        // The pen is declared before its guard, so it is deselected before it is deleted. Its
        // colour must not be black, which the mask step reads as transparent.
        lxw::unique_hpen pen(::CreatePen(PS_DOT, 1, RGB(200, 50, 50)));
        lxw::SelectGuard penGuard(dc.get(), pen.get());
        lxw::SelectGuard brushGuard(dc.get(), ::GetStockObject(NULL_BRUSH));
        ::Ellipse(dc.get(), 0, 0, side, side);
    }

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = side;
    // A negative height asks for top-down rows, so row y of the pixels matches row y of the mask.
    bi.bmiHeader.biHeight = -side;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(side) * side);
    if (::GetDIBits(dc.get(), picture.get(), 0, side, pixels.data(), &bi, DIB_RGB_COLORS) != side)
        return nullptr;
    // Black is transparent (mask white, colour black); every other pixel opaque.
    const int maskStride = ((side + 15) / 16) * 2;
    std::vector<BYTE> mask(static_cast<std::size_t>(maskStride) * side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            DWORD& p = pixels[static_cast<std::size_t>(y) * side + x];
            // The unused high byte is cleared so that the test for black sees colour alone.
            p &= 0x00FFFFFF;
            if (p == 0)
                mask[static_cast<std::size_t>(y) * maskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    lxw::unique_hbitmap maskBitmap(::CreateBitmap(side, side, 1, 1, mask.data()));
    lxw::unique_hbitmap colourBitmap;
    {
        lxw::WindowDC screen(nullptr);
        colourBitmap.reset(::CreateCompatibleBitmap(screen.get(), side, side));
    }
    if (!maskBitmap || !colourBitmap) return nullptr;
    ::SetDIBits(nullptr, colourBitmap.get(), 0, side, pixels.data(), &bi, DIB_RGB_COLORS);
    // The cursor copies both bitmaps; their owners free them on return.
    ICONINFO ii{};
    ii.fIcon = FALSE;
    ii.xHotspot = static_cast<DWORD>(s);
    ii.yHotspot = static_cast<DWORD>(s);
    ii.hbmMask = maskBitmap.get();
    ii.hbmColor = colourBitmap.get();
    return reinterpret_cast<HCURSOR>(::CreateIconIndirect(&ii));
}

HCURSOR CToolCursors::Choose(const BoardContentsInterface::ToolInfo* tool, BOOL sized) {
    if (!tool) return nullptr;
    const int id = ToolCursorResource(tool->type, sized != FALSE);
    if (id == kSizedEraserCursor) {
        WORD size = 0;
        // The size word is read only when the record is long enough to hold it; otherwise 0 is
        // clamped to 1.
        if (tool->size >= 14)
            size = reinterpret_cast<const BoardContentsInterface::EraserToolInfo*>(tool)->eraserSize;
        const int s = ClampEraserCursorSize(size);
        if (!m_eraser || s != m_eraserSize) {
            m_eraser.reset(BuildEraserCursor(s));
            // A failed build leaves the size at 0 and the handle empty, so the next call tries
            // again.
            m_eraserSize = m_eraser ? s : 0;
        }
        if (m_eraser) return m_eraser.get();
        return ::LoadCursorW(nullptr, IDC_ARROW);
    }
    auto it = m_cursors.find(id);
    return it != m_cursors.end() ? it->second : ::LoadCursorW(nullptr, IDC_ARROW);
}

}  // namespace ScriboraHost
