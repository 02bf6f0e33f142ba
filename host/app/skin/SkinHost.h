#pragma once
// The skin module and the skin object inside it: loaded from the profile's "skin" entry,
// initialised with the host's board service, and given up in the one safe order: first everything
// that runs the skin's code (its tool bar among the layers), then the skin object, then the module.

#include <windows.h>

#include <functional>
#include <string>

#include "LxBoard/IBoardMain.h"
#include "ScriboraHost/IScriboraSkin.h"
#include "lxw/handles.h"

namespace ScriboraHost {

class CSkinHost {
public:
    CSkinHost() = default;
    ~CSkinHost();
    CSkinHost(const CSkinHost&) = delete;
    CSkinHost& operator=(const CSkinHost&) = delete;

    // Loads the module at path (a full path to an existing file) and asks its InitializeSkin for
    // the skin object. False when there is no module; a module without a skin object stays loaded
    // until Unload, as the module of a skin that declined.
    bool Load(const std::wstring& path, BoardManagerInterface::IBoardManagerMain* service,
              const std::function<void(const std::wstring&)>& log);

    // Gives the skin up: removeLayers first (it must delete every layer the skin made, so no code of
    // the module runs afterwards), then the skin object's Release, then the module. removeLayers
    // runs only when there is a skin object.
    void Unload(const std::function<void()>& removeLayers);

    IScriboraSkin* Skin() const noexcept { return m_skin; }
    bool HasModule() const noexcept { return static_cast<bool>(m_module); }

private:
    lxw::unique_hmodule m_module;
    IScriboraSkin* m_skin = nullptr;  // released through its own Release, before the module goes
};

}  // namespace ScriboraHost
