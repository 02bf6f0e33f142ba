#pragma once
// The module references the host hands to starts of board contents. Each start takes one more
// reference on its plug-in's module; the contents hands it back in its close notice, which reaches
// the main window as UM_CONTENTS_REMOVED. Any process can post that message, so a reference is
// freed only when it is one handed out here and not yet given back.

#include <windows.h>

#include <vector>

#include "lxw/handles.h"

namespace ScriboraHost {

class CContentsModules {
public:
    CContentsModules() = default;
    CContentsModules(const CContentsModules&) = delete;
    CContentsModules& operator=(const CContentsModules&) = delete;

    // One more reference on the module for a start (the module named by any address inside it, so
    // never by a path); null when the module is not loaded in this process.
    HMODULE HandOut(HMODULE module);
    // Gives back a reference handed out: true when it was one (and is freed now); false, and
    // nothing freed, for a value never handed out or already given back.
    bool Release(HMODULE reference);
    // References handed out and not yet given back, for one module.
    int Outstanding(HMODULE module) const;

private:
    std::vector<lxw::unique_hmodule> m_references;  // one entry per reference handed out
};

}  // namespace ScriboraHost
