// The hooks and the dispatcher of the global input capture.
//
// All capture state is this process's own: window handles, hook handles and tables mean nothing
// in another process. The one fact that processes share is which of them owns the capture: the
// first process of the session that loads the library creates a named mutex and holds it for its
// life; a process that finds the mutex already there never owns the capture. When the owner ends,
// the name goes with it and the next process to load the library becomes the owner.

#include <windows.h>

#include <cstdarg>
#include <mutex>
#include <vector>

#include <lxw/handles.h>

#include "LxBoard/LxInputCapture.h"
#include "capture_logic_p.h"
#include "input_capture_p.h"

namespace lxboard::input {
namespace {

constexpr wchar_t kOwnerName[] = L"Local\\LxBoard.InputCapture.Owner";

struct Capture {
    HMODULE module = nullptr;
    lxw::unique_handle ownerToken;  // held only by the owner process
    bool attached = false;
    bool initialized = false;  // between BiInitialize and BiDeinitialize
    std::mutex lock;           // guards the two tables

    lxw::unique_hhook mouseHook;
    HWND mouseTarget = nullptr;
    UINT mouseMessage = 0;
    HWND captureWindow = nullptr;
    BOOL clientOnly = TRUE;
    std::vector<WindowId> passThrough;
    MouseCaptureState mouse;

    lxw::unique_hhook keyHook;
    HWND keyTarget = nullptr;
    UINT keyMessage = 0;
    std::vector<unsigned> hotkeys;
    HotkeyState keys;
};

Capture& State() {
    static Capture capture;
    return capture;
}

WindowId ParentOf(WindowId w) { return reinterpret_cast<WindowId>(::GetParent(reinterpret_cast<HWND>(w))); }

// The window that counts as under the event's point: with client only set, a window counts only
// while the point lies in its client area.
HWND WindowUnder(POINT pt, BOOL clientOnly) {
    HWND hwnd = ::WindowFromPoint(pt);
    if (hwnd && clientOnly) {
        RECT rc{};
        ::GetClientRect(hwnd, &rc);
        POINT origin{0, 0};
        ::ClientToScreen(hwnd, &origin);
        ::OffsetRect(&rc, origin.x, origin.y);
        if (!::PtInRect(&rc, pt)) hwnd = nullptr;
    }
    return hwnd;
}

void PostMouse(Capture& c, unsigned kind, POINT pt) {
    ::PostMessageW(c.mouseTarget, c.mouseMessage, PackMouseWParam(kind), PackScreenPoint(pt.x, pt.y));
}

LRESULT CALLBACK MouseCaptureHookProc(int code, WPARAM wParam, LPARAM lParam) {
    Capture& c = State();
    if (code < 0 || !c.mouseTarget) return ::CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    const auto message = static_cast<unsigned>(wParam);

    bool pass = false;
    if (!c.mouse.ButtonHeld()) {
        if (IsButtonUpMessage(message)) {
            pass = true;  // its press went to the system
        } else {
            bool lookUp = false;
            {
                std::lock_guard<std::mutex> guard(c.lock);
                lookUp = !c.passThrough.empty() || c.captureWindow;
            }
            if (lookUp) {
                // The window look-up may wait on other threads' windows, and this thread then takes
                // further hook calls: it runs outside the lock. The event's own point counts: the
                // cursor has not moved there yet while the hook runs.
                HWND under = WindowUnder(info->pt, c.clientOnly);
                std::lock_guard<std::mutex> guard(c.lock);
                pass = ShouldPass(reinterpret_cast<WindowId>(under), c.passThrough,
                                  reinterpret_cast<WindowId>(c.captureWindow), ParentOf);
            }
        }
    }

    if (pass) {
        if (unsigned kind = c.mouse.OnPassed(message)) PostMouse(c, kind, info->pt);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    ::CallNextHookEx(nullptr, code, wParam, lParam);
    unsigned kind = c.mouse.OnCaptured(message);
    if (kind == 0) return 1;
    // The swallowed event does not move the cursor; the capture moves it so the pointer follows.
    ::SetCursorPos(info->pt.x, info->pt.y);
    POINT pt = info->pt;
    ::GetCursorPos(&pt);
    PostMouse(c, kind, pt);
    return 1;
}

LRESULT CALLBACK HotkeyHookProc(int code, WPARAM wParam, LPARAM lParam) {
    Capture& c = State();
    if (code < 0 || code == 3 || !c.keyTarget) return ::CallNextHookEx(nullptr, code, wParam, lParam);
    const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    unsigned kind = c.keys.OnKey(static_cast<unsigned>(wParam), info->vkCode);
    if (kind != 0) {
        std::lock_guard<std::mutex> guard(c.lock);
        DispatchHotkey(c.hotkeys, kind, info->vkCode, c.keys.Modifiers(), [&](std::uintptr_t w) {
            return ::PostMessageW(c.keyTarget, c.keyMessage, static_cast<WPARAM>(w), 0) != FALSE;
        });
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void StopMouseHook(Capture& c) {
    if (c.mouseTarget) {
        std::vector<unsigned> ups = c.mouse.TakeHeldReleases();
        if (!ups.empty()) {
            POINT pt{};
            ::GetCursorPos(&pt);
            for (unsigned kind : ups) PostMouse(c, kind, pt);
        }
        c.mouse.Clear();
    }
    c.mouseHook.reset();
}

void StopKeyHook(Capture& c) {
    if (c.keyHook) {
        c.keys.Clear();
        c.keyHook.reset();
    }
}

INT_PTR Dispatch(BoardManagerInterface::BiAction action, va_list args) {
    using namespace BoardManagerInterface;
    Capture& c = State();
    switch (action) {
        case BI_MOUSE_HOOK_START: {
            c.mouseTarget = va_arg(args, HWND);
            c.mouseMessage = va_arg(args, UINT);
            if (!c.mouseHook)
                c.mouseHook.reset(::SetWindowsHookExW(WH_MOUSE_LL, &MouseCaptureHookProc, c.module, 0));
            return c.mouseHook ? TRUE : FALSE;
        }
        case BI_MOUSE_HOOK_STOP: StopMouseHook(c); return 1;
        case BI_MOUSE_SET_CAPTURE_WND:
            c.captureWindow = va_arg(args, HWND);
            c.clientOnly = va_arg(args, BOOL);
            return 1;
        case BI_MOUSE_ADD_PASSTHROUGH_WND: {
            HWND hwnd = va_arg(args, HWND);
            std::lock_guard<std::mutex> guard(c.lock);
            c.passThrough.push_back(reinterpret_cast<WindowId>(hwnd));
            return 1;
        }
        case BI_MOUSE_REMOVE_PASSTHROUGH_WND: {
            HWND hwnd = va_arg(args, HWND);
            std::lock_guard<std::mutex> guard(c.lock);
            RemoveEvery(c.passThrough, reinterpret_cast<WindowId>(hwnd));
            return 1;
        }
        case BI_KEY_HOOK_START: {
            c.keyTarget = va_arg(args, HWND);
            c.keyMessage = va_arg(args, UINT);
            if (!c.keyHook) {
                c.keys.Set(::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_MENU) < 0,
                           ::GetKeyState(VK_SHIFT) < 0,
                           ::GetKeyState(VK_LWIN) < 0 || ::GetKeyState(VK_RWIN) < 0);
                c.keyHook.reset(::SetWindowsHookExW(WH_KEYBOARD_LL, &HotkeyHookProc, c.module, 0));
            }
            return c.keyHook ? TRUE : FALSE;
        }
        case BI_KEY_HOOK_STOP: StopKeyHook(c); return 1;
        case BI_KEY_ADD_HOTKEY: {
            UINT entry = va_arg(args, UINT);
            std::lock_guard<std::mutex> guard(c.lock);
            c.hotkeys.push_back(entry);
            return 1;
        }
        case BI_KEY_REMOVE_HOTKEY: {
            UINT entry = va_arg(args, UINT);
            std::lock_guard<std::mutex> guard(c.lock);
            RemoveEvery(c.hotkeys, static_cast<unsigned>(entry));
            return 1;
        }
        default: return 0;
    }
}

INT_PTR BiActionDispatcher(BoardManagerInterface::BiAction action, ...) {
    va_list args;
    va_start(args, action);
    INT_PTR result = Dispatch(action, args);
    va_end(args);
    return result;
}

// Runs the process's attach when the library is loaded and the detach when it is unloaded, so the
// capture needs nothing from whoever starts the library.
struct AutoAttach {
    AutoAttach() {
        HMODULE self = nullptr;
        ::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&BiActionDispatcher), &self);
        AttachProcess(self);
    }
    ~AutoAttach() { DetachProcess(); }
};
AutoAttach g_autoAttach;

}  // namespace

void AttachProcess(HMODULE module) noexcept {
    Capture& c = State();
    if (c.attached) return;
    c.attached = true;
    c.module = module;
    lxw::unique_handle token(::CreateMutexW(nullptr, FALSE, kOwnerName));
    if (token && ::GetLastError() == ERROR_ALREADY_EXISTS) token.reset();
    c.ownerToken = std::move(token);
}

void DetachProcess() noexcept {
    Capture& c = State();
    if (!c.attached) return;
    // A hook left behind would call into unloaded code: both go with the library.
    c.mouseHook.reset();
    c.keyHook.reset();
    c.ownerToken.reset();
    c.attached = false;
}

bool IsCaptureOwner() noexcept { return static_cast<bool>(State().ownerToken); }

}  // namespace lxboard::input

namespace BoardManagerInterface {

BiActionProc BiInitialize() {
    auto& c = lxboard::input::State();
    if (!lxboard::input::IsCaptureOwner() || c.initialized) return nullptr;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        c.passThrough.clear();
        c.hotkeys.clear();
    }
    c.initialized = true;
    return &lxboard::input::BiActionDispatcher;
}

BOOL BiDeinitialize(BiActionProc dispatcher) {
    auto& c = lxboard::input::State();
    if (!lxboard::input::IsCaptureOwner() || !c.initialized ||
        dispatcher != &lxboard::input::BiActionDispatcher) {
        return FALSE;
    }
    lxboard::input::StopMouseHook(c);
    {
        std::lock_guard<std::mutex> guard(c.lock);
        c.passThrough.clear();
        c.passThrough.shrink_to_fit();
        c.hotkeys.clear();
        c.hotkeys.shrink_to_fit();
    }
    c.initialized = false;
    return TRUE;
}

}  // namespace BoardManagerInterface
