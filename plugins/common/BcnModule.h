#pragma once
// What both plug-in modules share: their own module handle and folder, the module's language
// start-up (its own language manager, the language files beside the module), the creation
// record's checks and the close notice that hands the module reference back.

#include <windows.h>

#include <string>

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

}  // namespace bcn
