#include "HostServiceWin.h"

namespace ScriboraHost {

namespace {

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

CToolCursors::~CToolCursors() {
    if (m_eraser) ::DestroyCursor(m_eraser);
}

void CToolCursors::Load(HINSTANCE module) {
    for (int id : {133, 134, 135, 136, 137, 138, 147, 148, 149, 150, 151}) {
        HCURSOR c = ::LoadCursorW(module, MAKEINTRESOURCEW(id));
        m_cursors[id] = c ? c : ::LoadCursorW(nullptr, IDC_ARROW);
    }
}

HCURSOR CToolCursors::BuildEraserCursor(int s) {
    s = ClampEraserCursorSize(s);
    const int side = 2 * s;
    HDC screen = ::GetDC(nullptr);
    if (!screen) return nullptr;
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP picture = ::CreateCompatibleBitmap(screen, side, side);
    ::ReleaseDC(nullptr, screen);
    HCURSOR cursor = nullptr;
    if (dc && picture) {
        HGDIOBJ oldBitmap = ::SelectObject(dc, picture);
        RECT all{0, 0, side, side};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        HPEN pen = ::CreatePen(PS_DOT, 1, RGB(200, 50, 50));
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Ellipse(dc, 0, 0, side, side);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
        ::SelectObject(dc, oldBitmap);

        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = side;
        bi.bmiHeader.biHeight = -side;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        std::vector<DWORD> pixels(static_cast<std::size_t>(side) * side);
        if (::GetDIBits(dc, picture, 0, side, pixels.data(), &bi, DIB_RGB_COLORS) == side) {
            // Black is transparent (mask white, colour black); every other pixel opaque.
            const int maskStride = ((side + 15) / 16) * 2;
            std::vector<BYTE> mask(static_cast<std::size_t>(maskStride) * side, 0);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    DWORD& p = pixels[static_cast<std::size_t>(y) * side + x];
                    p &= 0x00FFFFFF;
                    if (p == 0)
                        mask[static_cast<std::size_t>(y) * maskStride + x / 8] |=
                            static_cast<BYTE>(0x80 >> (x % 8));
                }
            HBITMAP maskBitmap = ::CreateBitmap(side, side, 1, 1, mask.data());
            HDC screen2 = ::GetDC(nullptr);
            HBITMAP colourBitmap = ::CreateCompatibleBitmap(screen2, side, side);
            ::ReleaseDC(nullptr, screen2);
            if (colourBitmap) ::SetDIBits(nullptr, colourBitmap, 0, side, pixels.data(), &bi, DIB_RGB_COLORS);
            if (maskBitmap && colourBitmap) {
                ICONINFO ii{};
                ii.fIcon = FALSE;
                ii.xHotspot = static_cast<DWORD>(s);
                ii.yHotspot = static_cast<DWORD>(s);
                ii.hbmMask = maskBitmap;
                ii.hbmColor = colourBitmap;
                cursor = reinterpret_cast<HCURSOR>(::CreateIconIndirect(&ii));
            }
            if (maskBitmap) ::DeleteObject(maskBitmap);
            if (colourBitmap) ::DeleteObject(colourBitmap);
        }
    }
    if (picture) ::DeleteObject(picture);
    if (dc) ::DeleteDC(dc);
    return cursor;
}

HCURSOR CToolCursors::Choose(const BoardContentsInterface::ToolInfo* tool, BOOL sized) {
    if (!tool) return nullptr;
    const int id = ToolCursorResource(tool->type, sized != FALSE);
    if (id == kSizedEraserCursor) {
        WORD size = 0;
        if (tool->size >= 14)
            size = reinterpret_cast<const BoardContentsInterface::EraserToolInfo*>(tool)->eraserSize;
        const int s = ClampEraserCursorSize(size);
        if (!m_eraser || s != m_eraserSize) {
            if (m_eraser) ::DestroyCursor(m_eraser);
            m_eraser = BuildEraserCursor(s);
            m_eraserSize = m_eraser ? s : 0;
        }
        if (m_eraser) return m_eraser;
        return ::LoadCursorW(nullptr, IDC_ARROW);
    }
    auto it = m_cursors.find(id);
    return it != m_cursors.end() ? it->second : ::LoadCursorW(nullptr, IDC_ARROW);
}

}  // namespace ScriboraHost
