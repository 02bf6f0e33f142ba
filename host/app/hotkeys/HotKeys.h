#pragma once
// The profile's hot keys ("AcceleratorVirtualKey" values of section "HotKey") and their
// registration with the core library's keyboard hook: flag 1 keys while the board is shown, flag 0
// keys while drawing.

#include <string>
#include <vector>

#include "HotKeyRules.h"
#include "LxBoard/LxInputCapture.h"

class CBoardProfile;

namespace ScriboraHost {

class CHotKeys {
public:
    // Reads the profile's values; the first listed of two on one key wins.
    void Load(CBoardProfile& profile);
    void Clear() noexcept { m_entries.clear(); }

    // Registers (or removes) with the hook the keys of one flag.
    void Add(BoardManagerInterface::BiActionProc capture, unsigned flag) const;
    void Remove(BoardManagerInterface::BiActionProc capture, unsigned flag) const;
    // Removes every key, whatever its flag.
    void RemoveAll(BoardManagerInterface::BiActionProc capture) const;

    // The command of a key (modifiers in bits 8-15), or null.
    const std::wstring* Find(unsigned key) const;

private:
    std::vector<HotKeyEntry> m_entries;  // in the profile's order
};

}  // namespace ScriboraHost
