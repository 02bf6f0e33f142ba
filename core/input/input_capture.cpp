// The hooks and the dispatcher of the global input capture.
//
// All capture state is this process's own: window handles, hook handles and tables mean nothing
// in another process. The one fact that processes share is which of them owns the capture: the
// first process of the session that loads the library creates a named mutex and holds it for its
// life; a process that finds the mutex already there never owns the capture. When the owner ends,
// the name goes with it and the next process to load the library becomes the owner.

#include <windows.h>

#include <cstdarg>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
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
    CursorFollow follow;

    lxw::unique_hhook keyHook;
    HWND keyTarget = nullptr;
    UINT keyMessage = 0;
    std::vector<unsigned> hotkeys;
    HotkeyState keys;

    // The hooks' own thread (see RunOnHookThread).
    std::thread hookThread;
    DWORD hookThreadId = 0;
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
        c.follow.Passed(ScreenPoint{info->pt.x, info->pt.y});
        if (unsigned kind = c.mouse.OnPassed(message)) PostMouse(c, kind, info->pt);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    ::CallNextHookEx(nullptr, code, wParam, lParam);
    unsigned kind = c.mouse.OnCaptured(message);
    if (kind == 0) return 1;
    // The swallowed event does not move the cursor; the capture moves it so the pointer follows
    // (unless the event only reports where the cursor was before a move: see CursorFollow).
    POINT pt = info->pt;
    POINT cursor = pt;
    ::GetCursorPos(&cursor);
    if (c.follow.ShouldMove(ScreenPoint{pt.x, pt.y}, ScreenPoint{cursor.x, cursor.y}, info->time)) {
        ::SetCursorPos(pt.x, pt.y);
        ::GetCursorPos(&pt);
    }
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

// Low-level hooks are called on the thread that set them, and only while it takes messages: a
// thread that is busy, or that has not asked for a message for a few seconds when it turns its own
// window's input into events (Wine then counts its queue as hung), has the event go past the hook.
// So the hooks are set, called and removed on a thread of their own that does nothing but wait for
// messages; every request of the dispatcher runs there too, so the capture state has one thread.
constexpr UINT kRunMessage = WM_APP + 1;

struct HookJob {
    std::function<INT_PTR()> work;
    INT_PTR result = 0;
    std::promise<void> done;
};

void HookThreadMain(std::promise<DWORD>* ready) {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the message queue
    ready->set_value(::GetCurrentThreadId());
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == kRunMessage) {
            auto* job = reinterpret_cast<HookJob*>(msg.lParam);
            job->result = job->work();
            job->done.set_value();
        }
    }
}

INT_PTR RunOnHookThread(Capture& c, std::function<INT_PTR()> work) {
    if (!c.hookThread.joinable()) {
        std::promise<DWORD> ready;
        std::future<DWORD> id = ready.get_future();
        c.hookThread = std::thread(&HookThreadMain, &ready);
        c.hookThreadId = id.get();
    }
    HookJob job;
    job.work = std::move(work);
    std::future<void> done = job.done.get_future();
    if (!::PostThreadMessageW(c.hookThreadId, kRunMessage, 0, reinterpret_cast<LPARAM>(&job))) return 0;
    // While waiting, messages sent to this thread are answered: the mouse hook's window look-up
    // may send to this thread's windows.
    while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return job.result;
}

void EndHookThread(Capture& c) {
    if (!c.hookThread.joinable()) return;
    ::PostThreadMessageW(c.hookThreadId, WM_QUIT, 0, 0);
    c.hookThread.join();
    c.hookThreadId = 0;
}

struct Request {
    BoardManagerInterface::BiAction action{};
    HWND window = nullptr;
    UINT value = 0;
    BOOL flag = FALSE;
};

INT_PTR Dispatch(const Request& r) {
    using namespace BoardManagerInterface;
    Capture& c = State();
    switch (r.action) {
        case BI_MOUSE_HOOK_START: {
            c.mouseTarget = r.window;
            c.mouseMessage = r.value;
            if (!c.mouseHook) {
                POINT cursor{};
                ::GetCursorPos(&cursor);
                c.follow.Reset(ScreenPoint{cursor.x, cursor.y});
                c.mouseHook.reset(::SetWindowsHookExW(WH_MOUSE_LL, &MouseCaptureHookProc, c.module, 0));
            }
            return c.mouseHook ? TRUE : FALSE;
        }
        case BI_MOUSE_HOOK_STOP: StopMouseHook(c); return 1;
        case BI_MOUSE_SET_CAPTURE_WND:
            c.captureWindow = r.window;
            c.clientOnly = r.flag;
            return 1;
        case BI_MOUSE_ADD_PASSTHROUGH_WND: {
            std::lock_guard<std::mutex> guard(c.lock);
            c.passThrough.push_back(reinterpret_cast<WindowId>(r.window));
            return 1;
        }
        case BI_MOUSE_REMOVE_PASSTHROUGH_WND: {
            std::lock_guard<std::mutex> guard(c.lock);
            RemoveEvery(c.passThrough, reinterpret_cast<WindowId>(r.window));
            return 1;
        }
        case BI_KEY_HOOK_START: {
            c.keyTarget = r.window;
            c.keyMessage = r.value;
            if (!c.keyHook) {
                // The modifiers held now are the caller's: this thread has no key state of its own.
                c.keys.Set((r.flag & 1) != 0, (r.flag & 2) != 0, (r.flag & 4) != 0, (r.flag & 8) != 0);
                c.keyHook.reset(::SetWindowsHookExW(WH_KEYBOARD_LL, &HotkeyHookProc, c.module, 0));
            }
            return c.keyHook ? TRUE : FALSE;
        }
        case BI_KEY_HOOK_STOP: StopKeyHook(c); return 1;
        case BI_KEY_ADD_HOTKEY: {
            std::lock_guard<std::mutex> guard(c.lock);
            c.hotkeys.push_back(r.value);
            return 1;
        }
        case BI_KEY_REMOVE_HOTKEY: {
            std::lock_guard<std::mutex> guard(c.lock);
            RemoveEvery(c.hotkeys, static_cast<unsigned>(r.value));
            return 1;
        }
        default: return 0;
    }
}

Request Decode(BoardManagerInterface::BiAction action, va_list args) {
    using namespace BoardManagerInterface;
    Request r;
    r.action = action;
    switch (action) {
        case BI_MOUSE_HOOK_START:
            r.window = va_arg(args, HWND);
            r.value = va_arg(args, UINT);
            break;
        case BI_KEY_HOOK_START:
            r.window = va_arg(args, HWND);
            r.value = va_arg(args, UINT);
            r.flag = (::GetKeyState(VK_CONTROL) < 0 ? 1 : 0) | (::GetKeyState(VK_MENU) < 0 ? 2 : 0) |
                     (::GetKeyState(VK_SHIFT) < 0 ? 4 : 0) |
                     (::GetKeyState(VK_LWIN) < 0 || ::GetKeyState(VK_RWIN) < 0 ? 8 : 0);
            break;
        case BI_MOUSE_SET_CAPTURE_WND:
            r.window = va_arg(args, HWND);
            r.flag = va_arg(args, BOOL);
            break;
        case BI_MOUSE_ADD_PASSTHROUGH_WND:
        case BI_MOUSE_REMOVE_PASSTHROUGH_WND: r.window = va_arg(args, HWND); break;
        case BI_KEY_ADD_HOTKEY:
        case BI_KEY_REMOVE_HOTKEY: r.value = va_arg(args, UINT); break;
        default: break;
    }
    return r;
}

INT_PTR BiActionDispatcher(BoardManagerInterface::BiAction action, ...) {
    va_list args;
    va_start(args, action);
    const Request request = Decode(action, args);
    va_end(args);
    return RunOnHookThread(State(), [&request] { return Dispatch(request); });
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
    // The hooks belong to the hooks' thread. At the process's end it is gone already; a library
    // unloaded earlier cannot wait for it here (the loader's lock is held), so it is only told to
    // end, and the hooks are removed from here.
    if (c.hookThread.joinable()) {
        ::PostThreadMessageW(c.hookThreadId, WM_QUIT, 0, 0);
        c.hookThread.detach();
        c.hookThreadId = 0;
    }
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
    lxboard::input::RunOnHookThread(c, [&c] {
        lxboard::input::StopMouseHook(c);
        return INT_PTR{1};
    });
    // The thread ends with its last hook (a key hook left set keeps it).
    if (!c.keyHook) lxboard::input::EndHookThread(c);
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
