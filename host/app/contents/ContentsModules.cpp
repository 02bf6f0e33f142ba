/*
 * Keeps a ledger of module references: HandOut takes one and files it, Release finds a matching
 * entry and drops it, and Outstanding counts what is left. The list owns the references, so
 * erasing an entry is what frees it.
 */
#include "ContentsModules.h"

#include <algorithm>
#include <utility>

namespace ScriboraHost {

HMODULE CContentsModules::HandOut(HMODULE module) {
    if (!module) return nullptr;
    lxw::unique_hmodule reference;
    // The call also succeeds for an address in the middle of a module; the comparison refuses a
    // value that is not the module's base.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(module),
                              reference.put()) ||
        reference.get() != module) {
        return nullptr;
    }
    const HMODULE handedOut = reference.get();
    m_references.push_back(std::move(reference));
    return handedOut;
}

bool CContentsModules::Release(HMODULE reference) {
    if (!reference) return false;
    auto it = std::find_if(m_references.begin(), m_references.end(),
                           [reference](const lxw::unique_hmodule& m) { return m.get() == reference; });
    if (it == m_references.end()) return false;
    m_references.erase(it);  // frees the reference
    return true;
}

int CContentsModules::Outstanding(HMODULE module) const {
    return static_cast<int>(
        std::count_if(m_references.begin(), m_references.end(),
                      [module](const lxw::unique_hmodule& m) { return m.get() == module; }));
}

}  // namespace ScriboraHost
