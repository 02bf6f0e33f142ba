/*
 * Looks after the state a plug-in module keeps from its first start to its unload, and the end of
 * a contents window that may be closed from inside its own modal loop. StartModule sets up the
 * language manager that Text later reads, and EndModule deletes it together with the window
 * classes. For a closing window, Defer and Leave decide when the end may happen, and SendNotice
 * then reports it to the host.
 */
#include "BcnModule.h"

#include <mutex>

#include "LxBoard/LangManager.h"
#include "LxBoard/LxBoardApp.h"

namespace bcn {
namespace {
std::once_flag g_started;
}  // namespace

std::wstring ModuleFolder() {
    std::wstring path(520, L'\0');
    // GetModuleFileNameW returns the full buffer size when it had to cut the path, so only a
    // smaller count proves the path complete. Otherwise the buffer doubles, from 520 to 1040 and
    // on, and the call is repeated.
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(ModuleInstance(), path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void ReloadLanguage() { SetupLanguageManager(CLangManager::GetInstance(), ModuleFolder().c_str()); }

void StartModule() {
    std::call_once(g_started, [] { ReloadLanguage(); });
}

void EndModule(const wchar_t* const* classNames, int count) noexcept {
    for (int i = 0; i < count; ++i) ::UnregisterClassW(classNames[i], ModuleInstance());
    CLangManager::DeleteInstance();
}

RECT AreaOf(const ContentsCreateInfo& info) {
    const RECT& r = info.rcMonitor;
    // A record whose rectangle lacks width or height falls through to the primary monitor.
    if (r.right > r.left && r.bottom > r.top) return r;
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi))
        return mi.rcMonitor;
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

std::wstring Text(const wchar_t* section, const wchar_t* key) {
    return CLangManager::GetInstance()->GetText(section, key);
}

bool ContentsEnd::Defer() noexcept {
    // At depth 0 the caller can finish at once. Otherwise the mark set here makes the outermost
    // Leave return true.
    if (m_depth == 0) return false;
    m_ended = true;
    // Taken now, while the host window still stands.
    m_hostOwner = ::GetAncestor(m_host, GA_ROOTOWNER);
    return true;
}

void ContentsEnd::SendNotice(BoardContentsInterface::IBoardContents* self) noexcept {
    HWND target = ::IsWindow(m_host) ? m_host : m_hostOwner;
    HMODULE module = m_module;
    // Cleared before the send, so a second notice would carry a null module. The send is
    // synchronous, and no member is touched after it.
    m_module = nullptr;
    if (::IsWindow(target)) {
        ::SendMessageW(target, UM_CONTENTS_DESTROYED, reinterpret_cast<WPARAM>(self),
                       reinterpret_cast<LPARAM>(module));
    }
}

}  // namespace bcn
