#pragma once
// The suite's own push button: owner-drawn face, text and per-state images, a hot state kept by
// mouse capture, optional two- or three-state checking, flicker-free drawing through a memory
// bitmap. Dialog buttons become CnButtons by subclassing (SubclassDlgItem), panels create them.

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstdint>

#include "lxw/ButtonLogic.h"
#include "lxw/dialog.h"
#include "lxw/wnd.h"

namespace lxw {

class CnButton : public CLxWnd {
public:
    static constexpr DWORD BTNX_CHECKBOX = ButtonBits::BTNX_CHECKBOX;
    static constexpr DWORD BTNX_THREESTATE = ButtonBits::BTNX_THREESTATE;
    static constexpr DWORD BTNX_HOTTRACK = ButtonBits::BTNX_HOTTRACK;
    static constexpr DWORD BTNX_THINFRAME = ButtonBits::BTNX_THINFRAME;
    static constexpr DWORD BTNX_TRANSPARENT = ButtonBits::BTNX_TRANSPARENT;
    static constexpr DWORD BTNX_NOFOCUSRECT = ButtonBits::BTNX_NOFOCUSRECT;

    CnButton() noexcept;
    ~CnButton() override;

    // Creates the button as an owner-drawn child (push styles converted).
    bool Create(const wchar_t* text, DWORD style, const RECT& rect, HWND parent, UINT id);
    // Binds a dialog's button and makes it owner-drawn when it is a push button.
    bool SubclassDlgItem(UINT id, CLxWnd* parent);
    bool SubclassWindow(HWND hwnd);

    static DWORD MakeOwnerDrawStyle(DWORD style) { return lxw::MakeOwnerDrawStyle(style); }
    void SetButtonStyle(DWORD style, BOOL redraw = TRUE);

    void OnSetCheck(int state);
    int GetCheck() const noexcept { return static_cast<int>(m_flags & 3); }
    UINT GetState() const;
    void SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const noexcept { return m_flags & ButtonBits::kExStyleMask; }
    BOOL IsMouseOver() const noexcept { return (m_flags & ButtonBits::kMouseOver) != 0; }
    BOOL SetBackgroundColor(COLORREF colour) {
        if (!m_hWnd) return FALSE;
        m_background = colour;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return TRUE;
    }

    BOOL SetBitmaps(HBITMAP normal, HBITMAP checked = nullptr, HBITMAP indeterminate = nullptr,
                    HBITMAP disabled = nullptr, HBITMAP checkedDisabled = nullptr,
                    HBITMAP indeterminateDisabled = nullptr, COLORREF mask = 0xFFFFFFFF);
    BOOL SetBitmapsFromResources(HINSTANCE module, const std::array<const wchar_t*, 6>& names,
                                 COLORREF mask = 0xFFFFFFFF);
    BOOL SetStateBitmapsFromResources(HINSTANCE module, const std::array<const wchar_t*, 15>& names);
    BOOL SetBitmapStrip(HINSTANCE module, const wchar_t* name, int imageWidth,
                        const std::array<int, 15>& numbers, COLORREF mask = 0xFFFFFFFF);
    void FreeImages();
    void SizeToContent(BOOL withText);

    // The image list index each state shows (for callers that check images), -1 without images.
    int ImageIndexFor(UINT itemState) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    virtual void DrawItem(DRAWITEMSTRUCT* dis);
    virtual void DrawButton(DRAWITEMSTRUCT* dis);
    virtual void DrawBackground(DRAWITEMSTRUCT* dis);

    void DrawImageAndText(DRAWITEMSTRUCT* dis);
    void DrawTextButton(DRAWITEMSTRUCT* dis);
    void DrawImage(HDC dc, const RECT& rect, UINT itemState);
    void DrawButtonText(HDC dc, RECT rect, const std::wstring& text, UINT itemState);
    void DrawFace(DRAWITEMSTRUCT* dis);
    void DoClick();
    void Redraw();

private:
    struct Images {
        HIMAGELIST list = nullptr;
        int width = 0;
        int height = 0;
        ImageIndices indices{};
    };
    void PreSubclassWindow();
    void SetImageMode(DWORD bits);
    BOOL BuildFromSix(const std::array<HBITMAP, 6>& bitmaps, COLORREF mask);
    bool HasCapture() const { return ::GetCapture() == m_hWnd; }
    void NotifyParent(WORD code);

    DWORD m_flags = 0;
    Images* m_images = nullptr;
    COLORREF m_background;
};

// Dialog data exchange of a CnButton's check state.
void DDX_CnButtonCheck(CLxDataExchange& dx, int controlId, int& value);

}  // namespace lxw
