/*
 * Runs an owner-drawn button whose check, pointer-over and extended-style bits share one flags
 * word. Mouse, key and check messages change that word in WindowProc and repaint at once; the
 * resulting WM_DRAWITEM comes back through OnChildNotify to DrawItem, which paints background,
 * content and edges off-screen and copies the result. The image setters fill m_images and also set
 * a window style bit, and that bit decides what DrawButton paints. They should therefore be called
 * once the window is attached, since without a window the style bit is not set.
 */
#include "lxw/CnButton.h"

#include <string>

#include "lxw/handles.h"

namespace lxw {

using namespace ButtonBits;

// The system face colour is read once here; afterwards only SetBackgroundColor changes it.
CnButton::CnButton() noexcept : m_background(::GetSysColor(COLOR_BTNFACE)) {}

// The FromHandle comparison ensures that the window is detached only while it is still mapped to
// this object.
CnButton::~CnButton() {
    FreeImages();
    // A subclassed dialog control outlives this object: give it back untouched.
    if (m_hWnd && CLxWnd::FromHandle(m_hWnd) == this) UnsubclassWindow();
}

// Extended styles set before this call are lost, because the flags word is cleared; set them
// afterwards.
bool CnButton::Create(const wchar_t* text, DWORD style, const RECT& rect, HWND parent, UINT id) {
    // Only the check, pointer-over and extended-style bits of the flags word carry meaning; the
    // creation style sets none of them in any caller, so the flags start clean.
    m_flags = 0;
    HWND hwnd = ::CreateWindowExW(0, L"BUTTON", text, MakeOwnerDrawStyle(style), rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return false;
    // The base version is called by name to skip PreSubclassWindow, as the style was already
    // converted for CreateWindowExW. If attaching fails, the new window is destroyed so that no
    // unmanaged button stays behind.
    if (!CLxWnd::SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        return false;
    }
    return true;
}

// The style conversion comes second because it reads and changes the style through m_hWnd.
bool CnButton::SubclassWindow(HWND hwnd) {
    if (!CLxWnd::SubclassWindow(hwnd)) return false;
    PreSubclassWindow();
    return true;
}

bool CnButton::SubclassDlgItem(UINT id, CLxWnd* parent) {
    if (!parent) return false;
    HWND item = ::GetDlgItem(parent->GetSafeHwnd(), static_cast<int>(id));
    return item && SubclassWindow(item);
}

void CnButton::PreSubclassWindow() {
    SetButtonStyle(static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)), TRUE);
}

// Every style passes through the conversion, so asking for an ordinary push style keeps the button
// owner-drawn, while a type such as 2 goes through as given.
void CnButton::SetButtonStyle(DWORD style, BOOL redraw) {
    ::SendMessageW(m_hWnd, BM_SETSTYLE, MakeOwnerDrawStyle(style), redraw);
}

// RDW_UPDATENOW paints before this returns, so callers must store the new state first or the old
// one is drawn.
void CnButton::Redraw() {
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Only the low two bits of the argument are kept, so 5 is stored as 1. An unchanged state causes
// no repaint.
void CnButton::OnSetCheck(int state) {
    DWORD flags = (m_flags & ~kCheckMask) | (static_cast<DWORD>(state) & kCheckMask);
    if (flags == m_flags) return;
    m_flags = flags;
    Redraw();
}

// The system supplies the pushed and focus bits, while bits 0-1 and 12-15 are replaced by the
// button's own. With 0x0004 from the system and flags 0x00101001 the result is 0x1005. Without a
// window only the button's own bits are returned.
UINT CnButton::GetState() const {
    UINT state = m_hWnd ? static_cast<UINT>(::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0)) : 0;
    return (state & ~0xF003u) | (m_flags & 0x0003u) | (m_flags & 0xF000u);
}

// Replaces the whole set of extended bits rather than adding to it. After a fifteen-state setter,
// passing only BTNX_HOTTRACK also turns BTNX_TRANSPARENT off; combine with GetExtendedStyle to
// keep it.
void CnButton::SetExtendedStyle(DWORD exStyle) {
    exStyle &= kExStyleMask;
    if (exStyle != GetExtendedStyle() && m_hWnd) {
        m_flags = (m_flags & ~kExStyleMask) | exStyle;
        Redraw();
        return;
    }
    m_flags = (m_flags & ~kExStyleMask) | exStyle;
}

// Clears BTNX_TRANSPARENT even when there are no images, so a setter that wants the bit must set
// it after this call. The window's image style bits are left as they are, and nothing is
// repainted.
void CnButton::FreeImages() {
    m_flags &= ~BTNX_TRANSPARENT;
    if (!m_images) return;
    if (m_images->list) ImageList_Destroy(m_images->list);
    delete m_images;
    m_images = nullptr;
}

// Both image bits are cleared before the new one is set, because ModeOfStyle lets the icon bit win
// when both are present.
void CnButton::SetImageMode(DWORD bits) {
    if (!m_hWnd) return;
    LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    style = (style & ~static_cast<LONG_PTR>(0xC0)) | static_cast<LONG_PTR>(bits);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
}

namespace {
UINT ColourFlagOfDepth(int bits) {
    switch (bits) {
        case 4: return ILC_COLOR4;
        case 8: return ILC_COLOR8;
        case 16: return ILC_COLOR16;
        case 24: return ILC_COLOR24;
        case 32: return ILC_COLOR32;
        default: return ILC_COLOR;
    }
}
}  // namespace

// The current images survive a missing or unreadable first bitmap, but are gone if a later step
// fails. The caller still owns the bitmaps, as the image list stores copies.
BOOL CnButton::BuildFromSix(const std::array<HBITMAP, 6>& bitmaps, COLORREF mask) {
    if (!bitmaps[0]) return FALSE;
    BITMAP bm{};
    if (!::GetObjectW(bitmaps[0], sizeof(bm), &bm)) return FALSE;
    FreeImages();
    auto* images = new Images();
    UINT flags = ColourFlagOfDepth(bm.bmBitsPixel) | (mask != 0xFFFFFFFF ? ILC_MASK : 0);
    // The first bitmap fixes the cell size and colour depth for all six, so the others should have
    // the same dimensions.
    images->list = ImageList_Create(bm.bmWidth, bm.bmHeight, flags, 0, 12);
    if (!images->list) {
        delete images;
        return FALSE;
    }
    images->width = bm.bmWidth;
    images->height = bm.bmHeight;
    std::array<int, 6> added{};
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        // A failed add also gives -1, so that state falls back to another image just like a
        // missing one.
        added[i] = bitmaps[i] ? ImageList_AddMasked(images->list, bitmaps[i], mask) : -1;
    }
    // The first image is the fallback for the others, so nothing can be built without it.
    if (added[0] < 0) {
        ImageList_Destroy(images->list);
        delete images;
        return FALSE;
    }
    images->indices = FillSixImageIndices(added);
    m_images = images;
    SetImageMode(kStyleIcon);
    return TRUE;
}

BOOL CnButton::SetBitmaps(HBITMAP normal, HBITMAP checked, HBITMAP indeterminate, HBITMAP disabled,
                          HBITMAP checkedDisabled, HBITMAP indeterminateDisabled, COLORREF mask) {
    return BuildFromSix({normal, checked, indeterminate, disabled, checkedDisabled, indeterminateDisabled},
                        mask);
}

// A name that fails to load counts as not given. The owned array deletes the bitmaps on return, by
// which time the list has its copies.
BOOL CnButton::SetBitmapsFromResources(HINSTANCE module, const std::array<const wchar_t*, 6>& names,
                                       COLORREF mask) {
    std::array<lxw::unique_hbitmap, 6> owned;
    std::array<HBITMAP, 6> bitmaps{};
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i]) {
            owned[i].reset(static_cast<HBITMAP>(
                ::LoadImageW(module, names[i], IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
            bitmaps[i] = owned[i].get();
        }
    }
    return BuildFromSix(bitmaps, mask);
}

// Names follow the argument order of FillFifteenImageIndices, three per slot. No mask is used, so
// each image is drawn as a full rectangle.
BOOL CnButton::SetStateBitmapsFromResources(HINSTANCE module, const std::array<const wchar_t*, 15>& names) {
    if (!names[0]) return FALSE;
    std::array<lxw::unique_hbitmap, 15> owned;
    std::array<HBITMAP, 15> bitmaps{};
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i]) {
            owned[i].reset(static_cast<HBITMAP>(
                ::LoadImageW(module, names[i], IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
            bitmaps[i] = owned[i].get();
        }
    }
    BOOL ok = FALSE;
    BITMAP bm{};
    if (bitmaps[0] && ::GetObjectW(bitmaps[0], sizeof(bm), &bm)) {
        FreeImages();
        auto* images = new Images();
        images->list = ImageList_Create(bm.bmWidth, bm.bmHeight, ColourFlagOfDepth(bm.bmBitsPixel), 0, 12);
        if (images->list) {
            images->width = bm.bmWidth;
            images->height = bm.bmHeight;
            std::array<int, 15> given{};
            for (size_t i = 0; i < bitmaps.size(); ++i) {
                given[i] = bitmaps[i] ? ImageList_Add(images->list, bitmaps[i], nullptr) : -1;
            }
            if (given[0] >= 0) {
                images->indices = FillFifteenImageIndices(given);
                m_images = images;
                // This must follow FreeImages, which clears the bit.
                m_flags |= BTNX_TRANSPARENT;
                SetImageMode(kStyleBitmap);
                ok = TRUE;
            }
        }
        // Covers both a failed list creation and a failed first add. On success m_images owns the
        // object, so it must not be freed here.
        if (!ok) {
            if (images->list) ImageList_Destroy(images->list);
            delete images;
        }
    }
    return ok;
}

// Cuts one wide bitmap into cells of imageWidth and lets each state name a cell. A 200-pixel strip
// with width 40 gives cells 0 to 4; any other number counts as missing, and several states may
// share a cell. The old images are replaced only after every check has passed.
BOOL CnButton::SetBitmapStrip(HINSTANCE module, const wchar_t* name, int imageWidth,
                              const std::array<int, 15>& numbers, COLORREF mask) {
    if (imageWidth <= 0) return FALSE;
    lxw::unique_hbitmap strip(::LoadBitmapW(module, name));
    if (!strip) return FALSE;
    BITMAP bm{};
    ::GetObjectW(strip.get(), sizeof(bm), &bm);
    // Depths outside the four listed below, such as 1, use a four-bit list.
    UINT colour = ILC_COLOR4;
    if (bm.bmBitsPixel == 8 || bm.bmBitsPixel == 16 || bm.bmBitsPixel == 24 || bm.bmBitsPixel == 32) {
        colour = ColourFlagOfDepth(bm.bmBitsPixel);
    }
    HIMAGELIST list =
        ImageList_Create(imageWidth, bm.bmHeight, colour | (mask != 0xFFFFFFFF ? ILC_MASK : 0), 0, 0);
    if (!list) return FALSE;
    if (mask != 0xFFFFFFFF)
        ImageList_AddMasked(list, strip.get(), mask);
    else
        ImageList_Add(list, strip.get(), nullptr);
    strip.reset();  // the list holds its own copy
    // A failed add leaves the count at 0, which makes every number invalid and ends in the failure
    // return below.
    int count = ImageList_GetImageCount(list);
    std::array<int, 15> given{};
    for (size_t i = 0; i < numbers.size(); ++i)
        given[i] = (numbers[i] >= 0 && numbers[i] < count) ? numbers[i] : -1;
    if (given[0] < 0) {
        ImageList_Destroy(list);
        return FALSE;
    }
    FreeImages();
    auto* images = new Images();
    images->list = list;
    ImageList_GetIconSize(list, &images->width, &images->height);
    images->indices = FillFifteenImageIndices(given);
    m_images = images;
    m_flags |= BTNX_TRANSPARENT;
    SetImageMode(kStyleBitmap);
    return TRUE;
}

// Does nothing without images or a window, or in text-only mode. The resize neither moves nor
// repaints the button, so the caller must trigger any redraw.
void CnButton::SizeToContent(BOOL withText) {
    if (!m_images || !m_hWnd) return;
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    int cx = 0, cy = 0;
    switch (ModeOfStyle(style)) {
        case ImageMode::ImageAndText: {
            // One pixel on each side is left for the frame. A 16 by 16 image with text measuring
            // 40 by 13 gives 16 + 2 + 40 + 5 = 63 wide and 18 high.
            cx = m_images->width + 2;
            cy = m_images->height + 2;
            std::wstring text = GetWindowText();
            if (withText && !text.empty()) {
                lxw::WindowDC dc(m_hWnd);
                // The DC borrows the window's font for the measure; the window keeps owning it.
                lxw::SelectGuard font(dc.get(),
                                      reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
                SIZE ext{};
                ::GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &ext);
                cx += ext.cx + 5;
                if (ext.cy > cy) cy = ext.cy;
            }
            break;
        }
        case ImageMode::ImageOnly:
            cx = m_images->width;
            cy = m_images->height;
            break;
        case ImageMode::TextOnly: return;
    }
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// Takes the raw item state and filters the pressed bit itself, so callers need not do so first.
int CnButton::ImageIndexFor(UINT itemState) const {
    if (!m_images) return -1;
    return ChooseImage(m_images->indices, GetState(), m_flags, EffectiveItemState(itemState, m_flags));
}

// ---- drawing ----

bool CnButton::OnChildNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
    // Other notifications return false, leaving them unhandled here.
    if (msg != WM_DRAWITEM) return false;
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return true;
}

// Paints into a memory bitmap the size of the item. The window origin is shifted so that item
// coordinates still work: with a left edge of 10, x = 10 lands on bitmap column 0. It is set back
// to 0, 0 before the copy, which reads from the bitmap's corner.
void CnButton::DrawItem(DRAWITEMSTRUCT* dis) {
    const RECT& rc = dis->rcItem;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HDC real = dis->hDC;
    lxw::unique_hdc mem(::CreateCompatibleDC(real));
    // The bitmap is made compatible with the real DC because a fresh memory DC holds a monochrome
    // one.
    lxw::unique_hbitmap bmp(mem ? ::CreateCompatibleBitmap(real, w, h) : nullptr);
    if (!mem || !bmp) {
        DrawButton(dis);  // no memory for the off-screen copy: draw directly
        return;
    }
    // The off-screen DC borrows the bitmap while the button draws; the guard hands it back first.
    lxw::SelectGuard selected(mem.get(), bmp.get());
    ::SetWindowOrgEx(mem.get(), rc.left, rc.top, nullptr);
    dis->hDC = mem.get();
    DrawButton(dis);
    // The record belongs to the sender, so its own DC is put back after drawing.
    dis->hDC = real;
    ::SetWindowOrgEx(mem.get(), 0, 0, nullptr);
    ::BitBlt(real, rc.left, rc.top, w, h, mem.get(), 0, 0, SRCCOPY);
}

// The style is read at each paint, so a changed image mode shows at the next one. Image-only mode
// draws no text, edges or focus rectangle, so the images themselves must show pressed and focused
// states.
void CnButton::DrawButton(DRAWITEMSTRUCT* dis) {
    DrawBackground(dis);
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    switch (ModeOfStyle(style)) {
        case ImageMode::ImageAndText: DrawImageAndText(dis); break;
        case ImageMode::ImageOnly: DrawImage(dis->hDC, dis->rcItem, dis->itemState); break;
        case ImageMode::TextOnly: DrawTextButton(dis); break;
    }
}

// An opaque ExtTextOutW with no text fills the rectangle in the background colour without needing
// a brush.
void CnButton::DrawBackground(DRAWITEMSTRUCT* dis) {
    if (m_flags & BTNX_TRANSPARENT) return;
    COLORREF old = ::SetBkColor(dis->hDC, m_background);
    ::ExtTextOutW(dis->hDC, 0, 0, ETO_OPAQUE, &dis->rcItem, nullptr, 0, nullptr);
    ::SetBkColor(dis->hDC, old);
}

// Edges come after the text, so long text cannot cover them.
void CnButton::DrawTextButton(DRAWITEMSTRUCT* dis) {
    std::wstring text = GetWindowText();
    if (!text.empty()) DrawButtonText(dis->hDC, dis->rcItem, text, dis->itemState);
    DrawFace(dis);
}

void CnButton::DrawImageAndText(DRAWITEMSTRUCT* dis) {
    RECT rc = dis->rcItem;
    std::wstring text = GetWindowText();
    // The null test matters because the other branch reads the image width.
    if (text.empty() || !m_images) {
        RECT inner = rc;
        ::InflateRect(&inner, -1, -1);
        DrawImage(dis->hDC, inner, dis->itemState);
    } else {
        // With a 16-pixel image at left edge 0, the image box covers columns 1 to 16 and the text
        // starts at 17, which matches the widths used by SizeToContent.
        RECT textRect{rc.left + m_images->width + 1, rc.top, rc.right, rc.bottom};
        DrawButtonText(dis->hDC, textRect, text, dis->itemState);
        RECT box{rc.left + 1, rc.top + 1, rc.left + 1 + m_images->width, rc.bottom - 1};
        DrawImage(dis->hDC, box, dis->itemState);
    }
    DrawFace(dis);
}

// Centres the image: 16 pixels in a 40-pixel box start 12 in. An image wider than its box gets a
// negative offset and overhangs both sides.
void CnButton::DrawImage(HDC dc, const RECT& rect, UINT itemState) {
    int index = ImageIndexFor(itemState);
    // A negative index means there are no images, so this also protects the m_images reads below.
    if (index < 0) return;
    int x = rect.left + ((rect.right - rect.left - m_images->width) >> 1);
    int y = rect.top + ((rect.bottom - rect.top - m_images->height) >> 1);
    ImageList_Draw(m_images->list, index, dc, x, y, ILD_NORMAL);
}

// Draws the caption with the window's own font and restores the font, colour and background mode
// it changed in the DC.
void CnButton::DrawButtonText(HDC dc, RECT rect, const std::wstring& text, UINT itemState) {
    itemState = EffectiveItemState(itemState, m_flags);
    COLORREF oldColour = ::GetTextColor(dc);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    UINT format = 0;
    // BS_CENTER is the left and right bits together, so neither bit set also ends up centred. The
    // vertical bits work the same way.
    DWORD horz = style & BS_CENTER;
    format |= horz == BS_LEFT ? DT_LEFT : horz == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    DWORD vert = style & BS_VCENTER;
    format |= vert == BS_TOP ? DT_TOP : vert == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
    if (style & BS_MULTILINE) {
        // DrawTextW honours DT_VCENTER only for single lines, so the block is centred by hand: two
        // lines of 13 in a height of 60 move the top down by (60 - 26) / 2 = 17.
        if (format & DT_VCENTER) {
            format &= ~DT_VCENTER;
            SIZE ext{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &ext);
            int lines = 1;
            for (size_t i = 1; i < text.size(); ++i) lines += text[i] == L'\n';
            int height = ext.cy * lines;
            rect.top += ((rect.bottom - rect.top) - height) >> 1;
        }
    } else {
        format |= DT_SINGLELINE;
    }
    const int check = static_cast<int>(m_flags & kCheckMask);
    auto drawAt = [&](int dx, int dy, int sysColour) {
        RECT r = rect;
        ::OffsetRect(&r, dx, dy);
        ::SetTextColor(dc, ::GetSysColor(sysColour));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    };
    // Disabled text is embossed: a highlight copy first, then a shadow copy one pixel up and left
    // on top of it. Checked text sits one pixel lower and further right, as it does when enabled.
    if (itemState & ODS_DISABLED) {
        int off = check == 1 ? 2 : 1;
        drawAt(off, off, COLOR_BTNHIGHLIGHT);
        drawAt(off - 1, off - 1, COLOR_BTNSHADOW);
    } else if (check == 1) {
        drawAt(1, 1, COLOR_BTNTEXT);
    } else {
        // Pressing shifts the text by one pixel. Checked text, handled above, is already shifted
        // and does not move again.
        int off = (itemState & ODS_SELECTED) ? 1 : 0;
        drawAt(off, off, check == 2 ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
    }
    ::SelectObject(dc, oldFont);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColour);
}

namespace {
// Top and left edges stop one pixel short, so the top-right and bottom-left corners take the
// second colour. For a 10 by 8 rectangle at 0, 0 the top edge covers columns 0 to 8 and the right
// edge is column 9.
void Draw3dRect(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    auto fill = [dc](int x, int y, int cx, int cy, COLORREF c) {
        COLORREF old = ::SetBkColor(dc, c);
        RECT rc{x, y, x + cx, y + cy};
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        ::SetBkColor(dc, old);
    };
    int w = r.right - r.left, h = r.bottom - r.top;
    fill(r.left, r.top, w - 1, 1, topLeft);
    fill(r.left, r.top, 1, h - 1, topLeft);
    fill(r.right - 1, r.top, 1, h, bottomRight);
    fill(r.left, r.bottom - 1, w, 1, bottomRight);
}
COLORREF SysFrameColour(int which) {
    switch (which) {
        case kHi: return ::GetSysColor(COLOR_BTNHIGHLIGHT);
        case kSh: return ::GetSysColor(COLOR_BTNSHADOW);
        default: return ::GetSysColor(COLOR_3DDKSHADOW);
    }
}
}  // namespace

// GetState is passed for the frames because the pushed bit comes from the system and is not in
// m_flags.
void CnButton::DrawFace(DRAWITEMSTRUCT* dis) {
    HDC dc = dis->hDC;
    const UINT itemState = EffectiveItemState(dis->itemState, m_flags);
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    for (const Frame& f : ChooseFrames(GetState(), m_flags, itemState, style)) {
        RECT r = dis->rcItem;
        // The insets are codes, not distances. For an item of 0, 0, 80, 24, code -1 gives 0, 0,
        // 79, 23, code 1 gives 1, 1, 79, 23 and code 2 gives 1, 1, 78, 22.
        if (f.inset == -1) {
            r.right -= 1;
            r.bottom -= 1;
        } else if (f.inset == 1) {
            ::InflateRect(&r, -1, -1);
        } else if (f.inset == 2) {
            ::InflateRect(&r, -1, -1);
            r.right -= 1;
            r.bottom -= 1;
        }
        Draw3dRect(dc, r, SysFrameColour(f.topLeft), SysFrameColour(f.bottomRight));
    }
    if (!(m_flags & BTNX_NOFOCUSRECT) && (itemState & ODS_FOCUS)) {
        int oldRop = ::SetROP2(dc, R2_XORPEN);
        COLORREF oldText = ::SetTextColor(dc, 0);
        COLORREF oldBk = ::SetBkColor(dc, 0xFFFFFF);
        // Three pixels in keeps the focus rectangle clear of even the innermost frame.
        RECT r = dis->rcItem;
        ::InflateRect(&r, -3, -3);
        ::DrawFocusRect(dc, &r);
        ::SetTextColor(dc, oldText);
        ::SetBkColor(dc, oldBk);
        ::SetROP2(dc, oldRop);
    }
}

// ---- pointer and keys ----

void CnButton::NotifyParent(WORD code) {
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), code),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

// Shared by mouse release and the space key, so it cannot assume that the button is pushed or
// holds the capture.
void CnButton::DoClick() {
    OnSetCheck(NextCheckState(GetCheck(), GetExtendedStyle()));
    ::SendMessageW(m_hWnd, BM_SETSTATE, FALSE, 0);
    // The hot look ends with the click; the next mouse move inside sets it again and retakes the
    // capture. Releasing the capture before the parent is told leaves the mouse free for a window
    // its handler may open.
    m_flags &= ~kMouseOver;
    if (HasCapture()) ::ReleaseCapture();
    Redraw();
    // Sent last because the handler may read the new check state or destroy the button; no member
    // is used after it.
    NotifyParent(BN_CLICKED);
}

// The mouse is captured while the pointer is inside, so moves outside still arrive here and reveal
// that it has left. The handled mouse messages do not reach the base, which keeps the system's own
// button tracking from starting.
LRESULT CnButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEMOVE: {
            // Under capture the coordinates can be negative; the cast to short turns 0xFFFF into
            // -1, which falls outside the client area.
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            if (::PtInRect(&rc, pt)) {
                if (!(m_flags & kMouseOver)) {
                    m_flags |= kMouseOver;
                    Redraw();
                }
                if (!HasCapture()) ::SetCapture(m_hWnd);
            } else {
                if (m_flags & kMouseOver) {
                    m_flags &= ~kMouseOver;
                    Redraw();
                }
                // The capture is kept while the button is pushed, so a release outside still
                // reaches this window.
                if (!(GetState() & kPushed) && HasCapture()) ::ReleaseCapture();
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
            ::SetFocus(m_hWnd);
            ::SendMessageW(m_hWnd, BM_SETSTATE, TRUE, 0);
            Redraw();
            return 0;
        case WM_LBUTTONUP: {
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT rc;
            ::GetClientRect(m_hWnd, &rc);
            if (::PtInRect(&rc, pt)) {
                // A release counts as a click only if the press began on this button.
                if (GetState() & kPushed) DoClick();
            } else {
                ::SendMessageW(m_hWnd, BM_SETSTATE, FALSE, 0);
                // Letting go outside cancels the press: no check change and no notification.
                Redraw();
                if (HasCapture()) ::ReleaseCapture();
            }
            return 0;
        }
        // The second press of a double click arrives as this message, so it must set the pushed
        // state for the following release to count as a click.
        case WM_LBUTTONDBLCLK:
            ::SendMessageW(m_hWnd, BM_SETSTATE, TRUE, 0);
            Redraw();
            NotifyParent(BN_DOUBLECLICKED);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                DoClick();
                return 0;
            }
            break;
        // Reports the background as erased, because DrawItem paints the whole item and a separate
        // erase would flicker.
        case WM_ERASEBKGND: return TRUE;
        // The check state lives in m_flags, so the message is answered here and not passed on.
        case BM_SETCHECK: OnSetCheck(static_cast<int>(wParam)); return 0;
        default: break;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

// If the control is not wrapped by a CnButton, value is left unchanged in both directions.
void DDX_CnButtonCheck(lxw::CLxDataExchange& dx, int controlId, int& value) {
    HWND ctl = ::GetDlgItem(dx.GetDialog(), controlId);
    auto* button = dynamic_cast<CnButton*>(lxw::CLxWnd::FromHandle(ctl));
    if (!button) return;
    if (dx.Saving()) {
        value = button->GetCheck();
    } else {
        // The reset also reaches the caller's variable, as value is a reference: 7 becomes 0 there
        // too.
        if (value < 0 || value > 2) value = 0;
        button->OnSetCheck(value);
    }
}

}  // namespace lxw
