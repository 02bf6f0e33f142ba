#pragma once
// The application object: one per program, owns the message loop with idle processing and the
// message filter.

#include <windows.h>

#include "lxw/export.h"

namespace lxw {

class CLxWnd;

class LXWND_API CLxApp {
public:
    explicit CLxApp(HINSTANCE instance = nullptr) noexcept;
    virtual ~CLxApp();
    CLxApp(const CLxApp&) = delete;
    CLxApp& operator=(const CLxApp&) = delete;

    static CLxApp* Current() noexcept;

    HINSTANCE GetInstance() const noexcept { return m_instance; }
    CLxWnd* GetMainWnd() const noexcept { return m_mainWnd; }
    void SetMainWnd(CLxWnd* wnd) noexcept { m_mainWnd = wnd; }

    // Start-up: return FALSE to end at once (the exit code then comes from ExitInstance).
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return m_exitCode; }
    // Idle work while the queue is empty; count starts at 0 each time the queue empties.
    // Return TRUE for more idle calls.
    virtual BOOL OnIdle(LONG count);
    // The application's message filter; runs before the window chain and dialogs.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The last stop of command routing.
    virtual bool OnCmdMsg(UINT id, UINT code) {
        (void)id;
        (void)code;
        return false;
    }

    // Runs InitInstance, the message loop and ExitInstance; returns the process's exit code.
    int WinMain();
    // The message loop alone; returns the WM_QUIT code.
    int Run();
    // One message through the filters and on to its window; FALSE on WM_QUIT.
    BOOL PumpMessage();
    // Runs the filters of the application, the window chain and registered modeless dialogs.
    BOOL FilterMessage(MSG* msg);

    // Modeless dialogs get IsDialogMessage from the loop while registered.
    void AddModeless(HWND dialog);
    void RemoveModeless(HWND dialog);

protected:
    HINSTANCE m_instance;
    CLxWnd* m_mainWnd = nullptr;
    int m_exitCode = 0;

private:
    static constexpr int kMaxModeless = 32;
    HWND m_modeless[kMaxModeless] = {};
};

}  // namespace lxw
