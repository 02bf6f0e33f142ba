/*
 * Holds the parsed hot keys and passes them one by one to the hook's callback as add or remove
 * actions. Load replaces the whole list, so registered keys should be removed before it runs: a
 * key gone from the new list can no longer be removed through it. A null callback makes the
 * registration methods do nothing.
 */
#include "HotKeys.h"

#include "BoardProfile.h"

namespace ScriboraHost {

void CHotKeys::Load(CBoardProfile& profile) {
    m_entries.clear();
    const int n = profile.GetDataCount(L"HotKey", L"AcceleratorVirtualKey");
    for (int i = 0; i < n; ++i) {
        // A malformed value is skipped and the ones after it are still read.
        if (auto entry = ParseHotKeyValue(profile.GetString(L"HotKey", L"AcceleratorVirtualKey", i)))
            m_entries.push_back(*entry);
    }
}

void CHotKeys::Add(BoardManagerInterface::BiActionProc capture, unsigned flag) const {
    if (!capture) return;
    for (const HotKeyEntry& e : m_entries) {
        if (e.flag == flag) capture(BoardManagerInterface::BI_KEY_ADD_HOTKEY, static_cast<UINT>(e.key));
    }
}

void CHotKeys::Remove(BoardManagerInterface::BiActionProc capture, unsigned flag) const {
    if (!capture) return;
    for (const HotKeyEntry& e : m_entries) {
        if (e.flag == flag) capture(BoardManagerInterface::BI_KEY_REMOVE_HOTKEY, static_cast<UINT>(e.key));
    }
}

void CHotKeys::RemoveAll(BoardManagerInterface::BiActionProc capture) const {
    if (!capture) return;
    for (const HotKeyEntry& e : m_entries)
        capture(BoardManagerInterface::BI_KEY_REMOVE_HOTKEY, static_cast<UINT>(e.key));
}

const std::wstring* CHotKeys::Find(unsigned key) const {
    for (const HotKeyEntry& e : m_entries) {
        if (e.key == key) return &e.command;
    }
    return nullptr;
}

}  // namespace ScriboraHost
