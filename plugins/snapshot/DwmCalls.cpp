/*
 * Each Dwm fills its own table in its constructor, from the installed table if there is one,
 * otherwise from dwmapi.dll, which m_library then holds.
 */
#include "DwmCalls_p.h"

namespace bcn {
namespace {

const DwmCalls* g_installed = nullptr;

template <typename Fn>
void Bind(HMODULE library, const char* name, Fn& fn) {
    // A missing export leaves fn null, so callers test each pointer before calling.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

}  // namespace

Dwm::Dwm() {
    if (g_installed) {
        // Copied, so a later SetDwmCalls doesn't change this object.
        m_calls = *g_installed;
        return;
    }
    m_library.reset(::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!m_library) return;
    Bind(m_library.get(), "DwmFlush", m_calls.flush);
    Bind(m_library.get(), "DwmSetWindowAttribute", m_calls.setWindowAttribute);
    Bind(m_library.get(), "DwmGetWindowAttribute", m_calls.getWindowAttribute);
}

const DwmCalls* SetDwmCalls(const DwmCalls* calls) noexcept {
    const DwmCalls* previous = g_installed;
    g_installed = calls;
    return previous;
}

}  // namespace bcn
