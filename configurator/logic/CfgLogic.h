#pragma once
// The configurator's rules apart from windows: its command words, the start-up entry's data, the
// second half of Apply (start-up entry and host restart) and the restart of the host, each
// over a small system interface so that every path runs against a fake as well. The dialog's
// layout arithmetic lives here too.

#include <optional>
#include <string>
#include <string_view>

namespace lxcfg {

// ---- command line ----

enum class RunCommand {
    Dialog,       // no "/run:": the settings dialog
    RunAutorun,   // "/run:run_autorun"
    StopAutorun,  // "/run:stop_autorun"
    Init,         // "/run:init"
    Unknown,      // any other word after "/run:": nothing happens
};
// The command word is the whole text after the first "/run:", compared exactly.
RunCommand ParseRunCommand(std::wstring_view commandLine);
inline constexpr const wchar_t* kRunAutorunParameters = L"/run:run_autorun";
inline constexpr const wchar_t* kStopAutorunParameters = L"/run:stop_autorun";

// ---- start-up entry and host program ----

inline constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kRunValue = L"Scribora Auto Start";
inline constexpr const wchar_t* kHostWindowClass = L"Quorvik Interactive Board 1.0";
inline constexpr const wchar_t* kHostProgramName = L"Scribora.exe";
inline constexpr const wchar_t* kDialogClass = L"Scribora Configurator Dialog";

// The text before the last backslash (the whole text when there is none).
std::wstring FolderOf(std::wstring_view path);
// "<folder>\Scribora.exe".
std::wstring HostProgramPath(std::wstring_view folder);
// The entry's data: "\"<folder>\Scribora.exe\" /tray".
std::wstring AutoStartData(std::wstring_view folder);

// ---- second half of Apply ----

inline constexpr unsigned long kErrorCancelled = 1223;  // the user declined the elevation

// What Apply needs of the system: the process token, the registry, the shell and the host.
class IStartupSystem {
public:
    virtual ~IStartupSystem() = default;
    virtual bool IsProcessElevated() = 0;
    virtual bool IsAutoStartRegistered() = 0;
    // Writes (on) or deletes (off) the entry; false when not elevated or on failure.
    virtual bool SetAutoStart(bool on) = 0;
    // The configurator's own full path; nullopt when it cannot be read.
    virtual std::optional<std::wstring> OwnPath() = 0;
    // Starts the program elevated ("runas") with the parameters and does not wait for it.
    // 0 when started, else the system's error number.
    virtual unsigned long StartElevated(const std::wstring& program, const std::wstring& parameters) = 0;
    virtual void RestartHost() = 0;
};

enum class ApplyEnd {
    CloseDialog,  // direct path: the entry was changed here (or needed no change)
    StayOpen,     // an elevated configurator changes the entry, or the user declined
};
// After the settings file is written: changes the start-up entry (directly or through an
// elevated start of the configurator) and restarts a running host.
ApplyEnd FinishApply(IStartupSystem& system, bool startWithWindows);

// Whether Apply carries the elevation shield: not elevated and the box differs from the entry.
bool ApplyNeedsShield(bool elevated, bool startWithWindows, bool registered);

// ---- host restart ----

inline constexpr unsigned kCloseWaitMs = 999;
inline constexpr unsigned kTerminateWaitMs = 999;
inline constexpr unsigned kRestartPauseMs = 500;
inline constexpr unsigned kTerminateExitCode = 1;

// What the restart needs of the system. The host's process is opened once, before it is asked
// to close, and that one handle is waited on and terminated: a process id read again later could
// name another program by then.
class IHostControl {
public:
    virtual ~IHostControl() = default;
    // Finds the host's main window; false when no host runs.
    virtual bool FindHost() = 0;
    // Opens the found window's process for waiting and termination; false when it cannot.
    virtual bool OpenHostProcess() = 0;
    // Asks the host to close (WM_CLOSE) and waits a bounded time for it to handle the message.
    virtual void SendClose() = 0;
    // Waits up to ms for the host to end; true when it has ended.
    virtual bool WaitHostExit(unsigned ms) = 0;
    // Terminates the opened process; false (with LastError) when that failed.
    virtual bool TerminateHost(unsigned exitCode) = 0;
    virtual unsigned long LastError() = 0;
    virtual unsigned long Ticks() = 0;
    virtual void Sleep(unsigned ms) = 0;
    virtual void StartHost() = 0;
    virtual void Debug(const std::wstring& text) = 0;
};
void RestartHost(IHostControl& host);

// ---- dialog layout ----

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// A control's place mirrored in a client area of the given width (top and bottom kept).
Rect MirrorHorizontally(const Rect& r, int clientWidth);

// The lower part of the dialog below the anchor (the sidebar group when expanded, the start-up
// check box when collapsed), in client coordinates.
struct LowerLayout {
    Rect separator;
    Rect expandButton;
    Rect apply;
    Rect cancel;
    int clientHeight = 0;  // the client area ends 10 pixels below Cancel
};
LowerLayout LayOutLower(const Rect& anchor, int clientWidth, const Rect& apply, const Rect& cancel);

}  // namespace lxcfg
