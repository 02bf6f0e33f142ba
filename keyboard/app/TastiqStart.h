#pragma once
// The start of Tastiq.exe apart from its windows: the system facts the start decision reads, the
// hand-over to Brenvo, the single-instance hand-over to a running keyboard and the owner
// dialog's window class.

#include <windows.h>

#include <string>

namespace tastiq {

// The owner dialog's class; a second start finds the running keyboard by it.
inline constexpr wchar_t kOwnerClass[] = L"Veltrano Virtual Keyboard";
// Sent by a second start to the owner dialog: show the keyboard at the cursor.
inline constexpr UINT UM_SHOW_KEYBOARD = WM_USER + 0x100;
static_assert(UM_SHOW_KEYBOARD == 0x500);
// How long a second start waits for the running keyboard to answer.
inline constexpr UINT kShowKeyboardTimeoutMs = 5000;
// The program that takes over outside a Korean user interface.
inline constexpr wchar_t kBrenvoFile[] = L"Brenvo.exe";

// TRUE when the system's user-interface language is Korean.
BOOL IsKoreanUserInterface();
// The Windows version code from GetVersionExW (6.1 gives 4, 6.0 3, 5.x above 5.0 2, 5.0 1,
// anything else 0).
int GetOsVersionCode();
// The folder of the running program, without a trailing backslash.
std::wstring GetModuleFolder();

// Starts Brenvo found in the program's folder or the system's folders (never the current
// folder); FALSE when none was found or it could not be started.
BOOL StartBrenvo();

// A second start: asks the running keyboard's owner dialog to show the keyboard at the cursor,
// waiting at most timeoutMs for the answer, then shows the dialog and brings it forward.
// FALSE when the running keyboard did not answer in time.
BOOL ShowRunningKeyboard(HWND ownerDialog, UINT timeoutMs = kShowKeyboardTimeoutMs);

// Registers the owner dialog's class: the system's dialog procedure, the dialog's window extra
// bytes, icon 128, the arrow cursor and the button-face brush.
BOOL RegisterOwnerClass(HINSTANCE instance);

}  // namespace tastiq
