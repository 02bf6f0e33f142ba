#pragma once
// What both plug-in modules share: their own module handle and folder, the module's language
// start-up (its own language manager, the language files beside the module), the creation
// record's checks and the close notice that hands the module reference back.

#include <windows.h>

#include <string>

#include "LxBoard/IBoardContents.h"
#include "ScriboraHost/ContentsCreateInfo.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace bcn {

// The plug-in module itself: its resources, window classes and cursors.
inline HINSTANCE ModuleInstance() noexcept { return reinterpret_cast<HINSTANCE>(&__ImageBase); }
// The module's folder, without a final backslash.
std::wstring ModuleFolder();

// Sets the module's language manager up from the settings file's language index and the
// "Language" folder beside the module. Runs once per load (from the first start; never from
// DllMain, as it reads files); ReloadLanguage runs it again.
void StartModule();
void ReloadLanguage();
// At the module's unload (DllMain): the language manager and the module's window classes go.
void EndModule(const wchar_t* const* classNames, int count) noexcept;

// The plug-ins start only as tool-layer contents.
inline bool MayStart(const ContentsCreateInfo* info) noexcept {
    return info != nullptr && (info->dwFlags & CONTENTS_FLAG_SYSTOOL) != 0;
}

// The monitor the contents live on: the record's, or the primary monitor's when the record's is
// empty (the host had no tool bar).
RECT AreaOf(const ContentsCreateInfo& info);

// The module's text of a language key.
std::wstring Text(const wchar_t* section, const wchar_t* key);

// The end of a contents window whose handlers run modal loops (an overlay, a dialog, a menu):
// the host may close the window from inside such a loop, and the object, the close notice and,
// after it, the host's release of the module wait until the handler has left the stack.
class ContentsEnd {
public:
    // The window exists: from now on its end sends the notice with this module reference.
    void Begin(HWND host, HMODULE module) noexcept {
        m_host = host;
        m_module = module;
        m_live = true;
    }
    bool IsLive() const noexcept { return m_live; }
    void Enter() noexcept { ++m_depth; }
    // Leaves a handler: true when the window went meanwhile and the object goes now.
    bool Leave() noexcept { return --m_depth == 0 && m_ended; }
    // At the window's last message: true when a handler is still on the stack and the end waits.
    bool Defer() noexcept;
    // Sends the close notice that hands the module reference back. The host window may have gone
    // while the end waited (the host hid the board): the notice then goes to the window that
    // owned it, the host's main window, which takes contents notices as well.
    void SendNotice(BoardContentsInterface::IBoardContents* self) noexcept;

private:
    HWND m_host = nullptr;
    HWND m_hostOwner = nullptr;
    HMODULE m_module = nullptr;
    bool m_live = false;
    bool m_ended = false;
    int m_depth = 0;
};

}  // namespace bcn
