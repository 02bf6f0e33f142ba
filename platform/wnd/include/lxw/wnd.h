#pragma once
// Window objects bound to their HWND. The object pointer travels in CREATESTRUCT::lpCreateParams
// (or the WM_INITDIALOG parameter) and is kept in GWLP_USERDATA; messages before that go to
// DefWindowProc. Controls of other classes are subclassed through comctl32's subclass list.

#include <windows.h>

#include <string>

#include "lxw/export.h"

namespace lxw {

class CLxCmdUI;

class LXWND_API CLxWnd {
public:
    CLxWnd() noexcept = default;
    virtual ~CLxWnd();
    CLxWnd(const CLxWnd&) = delete;
    CLxWnd& operator=(const CLxWnd&) = delete;

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    operator HWND() const noexcept { return m_hWnd; }

    // Registers (once per process and module) a window class whose procedure binds to objects.
    // module: the module the class belongs to (null: the program). A DLL that registers classes
    // of its own passes its handle and unregisters them before it is unloaded.
    static bool RegisterClass(const wchar_t* className, UINT style = CS_DBLCLKS, HBRUSH background = nullptr,
                              HCURSOR cursor = nullptr, HICON icon = nullptr, HICON smallIcon = nullptr,
                              HINSTANCE module = nullptr);
    // Creates the window; the class must have been registered by RegisterClass with the same module.
    bool CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                  const RECT& rect, HWND parent, HMENU menuOrId, HINSTANCE module = nullptr);
    bool DestroyWindow();

    // Binds an existing window of another class (a control) to this object.
    bool SubclassWindow(HWND hwnd);
    bool SubclassDlgItem(UINT id, CLxWnd* parent);
    HWND UnsubclassWindow();

    // The object bound to a window of this library, or null.
    static CLxWnd* FromHandle(HWND hwnd) noexcept;

    // The message filter of the message loop: TRUE when the message was handled here.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Command routing: a command first reaches the window that received it, then its owner chain
    // and the application. Return true when handled.
    virtual bool OnCmdMsg(UINT id, UINT code, HWND control);
    // Update-UI: set the state of a menu item or control for a command; return true when handled.
    virtual bool OnUpdateCmdUI(CLxCmdUI& ui);

    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const {
        return ::SendMessageW(m_hWnd, msg, w, l);
    }
    BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageW(m_hWnd, msg, w, l); }
    void SetWindowText(const std::wstring& text) const { ::SetWindowTextW(m_hWnd, text.c_str()); }
    std::wstring GetWindowText() const;
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    BOOL ShowWindow(int cmd) const { return ::ShowWindow(m_hWnd, cmd); }

    // Fills menu items with their update-UI state (called for WM_INITMENUPOPUP, usable for any menu).
    void UpdateMenuItems(HMENU menu);

protected:
    // The message switch. Override and call the base for everything not handled.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // Typed handlers called by the base WindowProc.
    virtual int OnCreate(CREATESTRUCTW* cs);
    virtual void OnDestroy();
    virtual void OnPaint(HDC hdc, const PAINTSTRUCT& ps);
    virtual bool HasPaintHandler() const { return false; }
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnClose();
    // A child's WM_COMMAND, WM_NOTIFY or WM_DRAWITEM offered back to the child's own object first.
    virtual bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Called after the window's last message; self-owning windows delete themselves here.
    virtual void PostNcDestroy();

    HWND m_hWnd = nullptr;

private:
    friend class CLxDialog;
    static LRESULT CALLBACK StaticWndProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    void Detach();
    bool m_subclassed = false;
};

// The state of one menu item or control while the update-UI pass asks who enables it.
class LXWND_API CLxCmdUI {
public:
    CLxCmdUI(UINT id, HMENU menu, UINT index) noexcept : m_id(id), m_menu(menu), m_index(index) {}
    CLxCmdUI(UINT id, HWND control) noexcept : m_id(id), m_control(control) {}
    virtual ~CLxCmdUI() = default;

    UINT GetID() const noexcept { return m_id; }
    virtual void Enable(bool on = true);
    virtual void SetCheck(int state = 1);
    virtual void SetText(const wchar_t* text);
    bool WasHandled() const noexcept { return m_handled; }
    void SetHandled() noexcept { m_handled = true; }

private:
    UINT m_id;
    HMENU m_menu = nullptr;
    UINT m_index = 0;
    HWND m_control = nullptr;
    bool m_handled = false;
};

}  // namespace lxw
