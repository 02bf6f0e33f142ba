#include "SkinHost.h"

#include <utility>

#include "HostPaths.h"

namespace ScriboraHost {

CSkinHost::~CSkinHost() {
    // The owner unloads the skin in order before it goes; a skin left here has no layers to remove.
    Unload([] {});
}

bool CSkinHost::Load(const std::wstring& path, BoardManagerInterface::IBoardManagerMain* service,
                     const std::function<void(const std::wstring&)>& log) {
    Unload([] {});
    // Only a full path to an existing file on a local drive: a bare or relative name would let
    // the loader search the current directory and the search path, and a share would run code
    // from another machine.
    if (!IsLocalFullPath(path)) {
        log(L"skin not loaded, modules load only from a full path on a local drive: " + path);
        return false;
    }
    if (!FileExists(path)) {
        log(L"skin not loaded, no such file: " + path);
        return false;
    }
    m_module.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!m_module) {
        log(L"skin not loaded, the module did not load: " + path);
        return false;
    }
    auto init = reinterpret_cast<InitializeSkinProc>(
        reinterpret_cast<void*>(::GetProcAddress(m_module.get(), kInitializeSkinExport)));
    if (init) m_skin = init(service);
    return true;
}

void CSkinHost::Unload(const std::function<void()>& removeLayers) {
    if (m_skin) {
        removeLayers();
        IScriboraSkin* skin = std::exchange(m_skin, nullptr);
        skin->Release();
    }
    m_module.reset();
}

}  // namespace ScriboraHost
