/*
 * Ties Win32 window handles to C++ objects and turns raw messages into virtual calls. CreateEx
 * hands the object to StaticWndProc, which stores it in the window's user data; SubclassWindow
 * gives it to comctl32 and to a window property. Both procedures end in Dispatch, which runs
 * WindowProc and, on WM_NCDESTROY, cuts the tie through Detach. m_hWnd and m_subclassed record
 * that tie, so an object holds one window at a time. Control notifications are offered to the
 * control's own object before the parent handles them.
 */
#include "lxw/wnd.h"

#include <commctrl.h>

#include "lxw/app.h"

namespace lxw {
namespace {
// Subclass id of our comctl32 subclass entries.
constexpr UINT_PTR kSubclassId = 0x4C78576E;  // 'LxWn'
}  // namespace

// Subclassed controls and dialogs run procedures of their own; their object sits in this property.
extern const wchar_t* const kObjectProp = L"LxWnd.Object";

CLxWnd::~CLxWnd() {
    // A window must not outlive its object: the procedure would reach freed memory.
    if (m_hWnd) {
        HWND hwnd = m_hWnd;
        if (m_subclassed) {
            UnsubclassWindow();
        } else {
            // With the user data cleared first, StaticWndProc hands the messages of the
            // destruction to DefWindowProcW. The derived part is already gone, so its OnDestroy
            // and PostNcDestroy do not run here.
            Detach();
            ::DestroyWindow(hwnd);
        }
    }
}

bool CLxWnd::RegisterClass(const wchar_t* className, UINT style, HBRUSH background, HCURSOR cursor,
                           HICON icon, HICON smallIcon, HINSTANCE module) {
    HINSTANCE inst = module ? module : ::GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // A class already registered under this name counts as success and keeps its settings:
    // repeated calls cannot change style, brush or icons.
    if (::GetClassInfoExW(inst, className, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = &CLxWnd::StaticWndProc;
    wc.hInstance = inst;
    wc.hCursor = cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.lpszClassName = className;
    return ::RegisterClassExW(&wc) != 0;
}

bool CLxWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                      const RECT& rect, HWND parent, HMENU menuOrId, HINSTANCE module) {
    if (m_hWnd) return false;
    // The rectangle holds edges, not sizes: {10, 10, 210, 110} asks for a window of 200 by 100.
    // The object pointer comes back in WM_NCCREATE, so m_hWnd is already set when OnCreate runs.
    HWND hwnd = ::CreateWindowExW(exStyle, className, title, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent, menuOrId,
                                  module ? module : ::GetModuleHandleW(nullptr), this);
    return hwnd != nullptr && m_hWnd == hwnd;
}

bool CLxWnd::DestroyWindow() {
    if (!m_hWnd) return false;
    return ::DestroyWindow(m_hWnd) != FALSE;
}

CLxWnd* CLxWnd::FromHandle(HWND hwnd) noexcept {
    if (!hwnd) return nullptr;
    // A handle may come from a message of another process (the control of a WM_COMMAND, the sender
    // of a WM_NOTIFY): its user data and properties are that process's values, never our objects.
    DWORD process = 0;
    if (!::GetWindowThreadProcessId(hwnd, &process) || process != ::GetCurrentProcessId()) return nullptr;
    WNDPROC proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    // User data is read as an object only under our own procedure, since other classes may keep
    // anything there. A subclassed window has comctl32's procedure in front and takes the property
    // path.
    if (proc == &CLxWnd::StaticWndProc) {
        return reinterpret_cast<CLxWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    return static_cast<CLxWnd*>(::GetPropW(hwnd, kObjectProp));
}

bool CLxWnd::SubclassWindow(HWND hwnd) {
    if (m_hWnd || !hwnd) return false;
    // All objects share one procedure and id, so bind one object per window: a second would take
    // over the first one's entry. Members change only after success.
    if (!::SetWindowSubclass(hwnd, &CLxWnd::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    m_hWnd = hwnd;
    m_subclassed = true;
    ::SetPropW(hwnd, kObjectProp, this);
    return true;
}

bool CLxWnd::SubclassDlgItem(UINT id, CLxWnd* parent) {
    return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CLxWnd::UnsubclassWindow() {
    if (!m_subclassed) return nullptr;
    HWND hwnd = m_hWnd;
    Detach();
    return hwnd;
}

void CLxWnd::Detach() {
    HWND hwnd = m_hWnd;
    m_hWnd = nullptr;
    if (!hwnd) return;
    if (m_subclassed) {
        ::RemoveWindowSubclass(hwnd, &CLxWnd::SubclassProc, kSubclassId);
        m_subclassed = false;
    }
    // A slot is cleared only while it still holds this object, so a value stored there by someone
    // else survives.
    if (::GetPropW(hwnd, kObjectProp) == this) {
        ::RemovePropW(hwnd, kObjectProp);
    } else if (::GetWindowLongPtrW(hwnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
}

std::wstring CLxWnd::GetWindowText() const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    // The extra character takes the terminator: "hello" gives n = 5, a buffer of 6 and a copied
    // count of 5. The reported length may exceed the real one, so the copied count decides.
    std::wstring s(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
    int got = ::GetWindowTextW(m_hWnd, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    return s;
}

BOOL CLxWnd::PreTranslateMessage(MSG*) { return FALSE; }

bool CLxWnd::OnCmdMsg(UINT, UINT, HWND) { return false; }

bool CLxWnd::OnUpdateCmdUI(CLxCmdUI&) { return false; }

void CLxWnd::UpdateMenuItems(HMENU menu) {
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separator or popup
        // The item is addressed by its position. The handler's answer is ignored: an item nobody
        // updates keeps its state.
        CLxCmdUI ui(id, menu, static_cast<UINT>(i));
        OnUpdateCmdUI(ui);
    }
}

LRESULT CLxWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // DefSubclassProc goes on to the control's own procedure; DefWindowProcW would bypass it, and
    // an edit control would stop taking text.
    if (m_subclassed) return ::DefSubclassProc(m_hWnd, msg, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

// An override that returns -1 makes CreateWindowExW destroy the window and return null, so
// CreateEx reports failure.
int CLxWnd::OnCreate(CREATESTRUCTW*) { return 0; }
void CLxWnd::OnDestroy() {}
void CLxWnd::OnPaint(HDC, const PAINTSTRUCT&) {}
void CLxWnd::OnSize(UINT, int, int) {}
void CLxWnd::OnTimer(UINT_PTR) {}
void CLxWnd::OnClose() { DestroyWindow(); }
bool CLxWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return false; }
// Dispatch touches no member after this call, so an override may delete an object that lives on
// the heap.
void CLxWnd::PostNcDestroy() {}

LRESULT CLxWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
        case WM_DESTROY: OnDestroy(); break;
        case WM_PAINT:
            // Without a paint handler the default procedure must get the message: it validates the
            // region or draws the subclassed control. Otherwise WM_PAINT would keep coming.
            if (HasPaintHandler()) {
                PAINTSTRUCT ps;
                HDC hdc = ::BeginPaint(m_hWnd, &ps);
                OnPaint(hdc, ps);
                ::EndPaint(m_hWnd, &ps);
                return 0;
            }
            break;
        case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
        case WM_TIMER: OnTimer(wParam); return 0;
        case WM_CLOSE: OnClose(); return 0;
        case WM_COMMAND: {
            HWND control = reinterpret_cast<HWND>(lParam);
            if (control) {
                if (CLxWnd* child = FromHandle(control); child && child != this) {
                    LRESULT r = 0;
                    if (child->OnChildNotify(msg, wParam, lParam, &r)) return r;
                }
            }
            if (OnCmdMsg(LOWORD(wParam), HIWORD(wParam), control)) return 0;
            // Only menu and accelerator commands go on to the application, so a control whose id
            // equals a command's id cannot trigger it there.
            if (!control) {
                if (CLxApp* app = CLxApp::Current(); app && app->OnCmdMsg(LOWORD(wParam), HIWORD(wParam)))
                    return 0;
            }
            break;
        }
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            if (hdr && hdr->hwndFrom) {
                if (CLxWnd* child = FromHandle(hdr->hwndFrom); child && child != this) {
                    LRESULT r = 0;
                    if (child->OnChildNotify(msg, wParam, lParam, &r)) return r;
                }
            }
            break;
        }
        case WM_DRAWITEM: {
            // Owner-drawn controls draw themselves: the parent hands the record back to the control's
            // own object (menus, wParam 0, stay with the parent).
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (wParam && dis && dis->hwndItem) {
                if (CLxWnd* child = FromHandle(dis->hwndItem); child && child != this) {
                    LRESULT r = 0;
                    // The answer is a fixed TRUE, whatever the child put in r.
                    if (child->OnChildNotify(msg, wParam, lParam, &r)) return TRUE;
                }
            }
            break;
        }
        case WM_INITMENUPOPUP:
            // A nonzero high word marks the window's system menu, which gets no update pass.
            if (!HIWORD(lParam)) UpdateMenuItems(reinterpret_cast<HMENU>(wParam));
            break;
        default: break;
    }
    return DefWindowProc(msg, wParam, lParam);
}

LRESULT CLxWnd::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = WindowProc(msg, wParam, lParam);
    // Detach waits for WindowProc because the default handling still needs m_hWnd and
    // m_subclassed. It precedes PostNcDestroy, which therefore sees a null handle.
    if (msg == WM_NCDESTROY) {
        Detach();
        PostNcDestroy();
    }
    return r;
}

LRESULT CALLBACK CLxWnd::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CLxWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages such as WM_GETMINMAXINFO can arrive before WM_NCCREATE; with no object bound yet
    // they take the default path below, as does a window created without an object.
    if (!self && msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<CLxWnd*>(cs->lpCreateParams);
        if (self) {
            self->m_hWnd = hwnd;
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->Dispatch(msg, wParam, lParam);
}

LRESULT CALLBACK CLxWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR ref) {
    auto* self = reinterpret_cast<CLxWnd*>(ref);
    if (!self) return ::DefSubclassProc(hwnd, msg, wParam, lParam);
    return self->Dispatch(msg, wParam, lParam);
}

void CLxCmdUI::Enable(bool on) {
    m_handled = true;
    if (m_menu) {
        ::EnableMenuItem(m_menu, m_index, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_control) {
        ::EnableWindow(m_control, on ? TRUE : FALSE);
    }
}

// Any nonzero state checks a menu item, while a button receives the number itself: 2 checks the
// item but makes a three-state button indeterminate.
void CLxCmdUI::SetCheck(int state) {
    m_handled = true;
    if (m_menu) {
        ::CheckMenuItem(m_menu, m_index, MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_control) {
        ::SendMessageW(m_control, BM_SETCHECK, static_cast<WPARAM>(state), 0);
    }
}

void CLxCmdUI::SetText(const wchar_t* text) {
    m_handled = true;
    if (m_menu) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_STRING;
        // SetMenuItemInfoW only reads the text, hence the cast. MIIM_STRING alone leaves the
        // item's id and state as they were.
        mii.dwTypeData = const_cast<wchar_t*>(text);
        ::SetMenuItemInfoW(m_menu, m_index, TRUE, &mii);
    } else if (m_control) {
        ::SetWindowTextW(m_control, text);
    }
}

}  // namespace lxw
