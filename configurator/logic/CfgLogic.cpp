/*
 * Holds the configurator's decisions apart from Windows: reading the run command, building paths,
 * finishing Apply, restarting the host and computing the layout. FinishApply and RestartHost act
 * through the interfaces they are given and fix only the order of the steps. The remaining
 * functions compute their result from their arguments alone.
 */
#include "CfgLogic.h"

namespace lxcfg {

RunCommand ParseRunCommand(std::wstring_view commandLine) {
    constexpr std::wstring_view marker = L"/run:";
    const std::size_t at = commandLine.find(marker);
    if (at == std::wstring_view::npos) return RunCommand::Dialog;
    // The whole rest of the line has to match, in the same case: "/run:init" gives Init, but a
    // further space or argument gives Unknown.
    const std::wstring_view word = commandLine.substr(at + marker.size());
    if (word == L"run_autorun") return RunCommand::RunAutorun;
    if (word == L"stop_autorun") return RunCommand::StopAutorun;
    if (word == L"init") return RunCommand::Init;
    return RunCommand::Unknown;
}

std::wstring FolderOf(std::wstring_view path) {
    const std::size_t at = path.rfind(L'\\');
    // "C:\\Apps\\a.exe" gives "C:\\Apps"; a text without a backslash comes back whole.
    return std::wstring(at == std::wstring_view::npos ? path : path.substr(0, at));
}

std::wstring HostProgramPath(std::wstring_view folder) {
    return std::wstring(folder) + L"\\" + kHostProgramName;
}

std::wstring AutoStartData(std::wstring_view folder) { return L"\"" + HostProgramPath(folder) + L"\" /tray"; }

bool ApplyNeedsShield(bool elevated, bool startWithWindows, bool registered) {
    return !elevated && startWithWindows != registered;
}

ApplyEnd FinishApply(IStartupSystem& system, bool startWithWindows) {
    const bool registered = system.IsAutoStartRegistered();
    if (startWithWindows != registered && !system.IsProcessElevated()) {
        if (std::optional<std::wstring> self = system.OwnPath()) {
            const unsigned long error =
                system.StartElevated(*self, registered ? kStopAutorunParameters : kRunAutorunParameters);
            if (error == 0) {
                system.RestartHost();
                return ApplyEnd::StayOpen;
            }
            if (error == kErrorCancelled) return ApplyEnd::StayOpen;
            // Any other failure: on with the direct path, which leaves the entry as it is.
        }
    }
    // Reached when already elevated, when the own path is unknown, or when the elevated start
    // failed.
    if (startWithWindows != registered) system.SetAutoStart(startWithWindows);
    system.RestartHost();
    return ApplyEnd::CloseDialog;
}

void RestartHost(IHostControl& host) {
    if (!host.FindHost()) return;
    // Opened before the close request, since the process is found through its window, which is
    // gone afterwards.
    const bool opened = host.OpenHostProcess();
    host.SendClose();
    const bool closed = host.WaitHostExit(kCloseWaitMs);
    host.Debug(closed ? L"Close Scribora OK\r\n" : L"Close Scribora Failure\r\n");
    if (!closed && opened) {
        const unsigned long start = host.Ticks();
        for (;;) {
            if (host.TerminateHost(kTerminateExitCode)) {
                const unsigned long spent = host.Ticks() - start;
                // Ending a process takes effect later, so the rest of the time limit is spent
                // waiting; the test keeps the unsigned difference from going below zero.
                host.WaitHostExit(spent < kTerminateWaitMs ? static_cast<unsigned>(kTerminateWaitMs - spent)
                                                           : 0);
                break;
            }
            host.Debug(L"TerminateProcess Fail: " + std::to_wstring(host.LastError()) + L"\r\n");
            if (host.Ticks() - start > kTerminateWaitMs) break;
            host.Sleep(50);
        }
    }
    host.Sleep(kRestartPauseMs);
    host.StartHost();
}

Rect MirrorHorizontally(const Rect& r, int clientWidth) {
    return Rect{clientWidth - r.right, r.top, clientWidth - r.left, r.bottom};
}

LowerLayout LayOutLower(const Rect& anchor, int clientWidth, const Rect& apply, const Rect& cancel) {
    LowerLayout l;
    // With anchor.bottom 200 and a width of 300, the separator runs from 5 to 275 at 210 and the
    // expand button from 275 to 295 at 200. The buttons start at 225; a Cancel button 23 high ends
    // at 248, giving a client height of 258.
    l.separator = Rect{5, anchor.bottom + 10, 5 + (clientWidth - 30), anchor.bottom + 10 + 1};
    l.expandButton = Rect{clientWidth - 25, anchor.bottom, clientWidth - 25 + 20, anchor.bottom + 20};
    const int y = anchor.bottom + 10 + 15;
    l.apply = Rect{apply.left, y, apply.left + apply.Width(), y + apply.Height()};
    l.cancel = Rect{cancel.left, y, cancel.left + cancel.Width(), y + cancel.Height()};
    l.clientHeight = l.cancel.bottom + 10;
    return l;
}

}  // namespace lxcfg
