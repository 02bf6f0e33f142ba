#pragma once
// The desktop composition calls of the SnapShot window, bound by name from the system folder's
// dwmapi.dll (never one found along the search path), and the test seam in front of them. Where
// the system has no such library or it lacks a call, that call is null and nothing is asked.

#include <windows.h>

#include "lxw/handles.h"

namespace bcn {

struct DwmCalls {
    HRESULT(WINAPI* flush)() = nullptr;
    HRESULT(WINAPI* setWindowAttribute)(HWND, DWORD, LPCVOID, DWORD) = nullptr;
    HRESULT(WINAPI* getWindowAttribute)(HWND, DWORD, PVOID, DWORD) = nullptr;
};

// The calls for as long as the object lives (the library stays loaded meanwhile): the system's,
// or those a test put in front of them.
class Dwm {
public:
    Dwm();
    const DwmCalls& operator*() const noexcept { return m_calls; }
    const DwmCalls* operator->() const noexcept { return &m_calls; }

private:
    lxw::unique_hmodule m_library;
    DwmCalls m_calls;
};

// Test seam: every later Dwm takes calls (null: the system's again); returns the previous.
const DwmCalls* SetDwmCalls(const DwmCalls* calls) noexcept;

}  // namespace bcn
