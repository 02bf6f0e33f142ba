#pragma once
// The start-up splash's lines and the placement of the settings pads: the text rules, apart from
// the windows that show them.

#include <string>
#include <string_view>
#include <vector>

#include "LxBoard/LxTypes.h"

namespace ScriboraHost {

class SplashLines {
public:
    static constexpr size_t kKeep = 12;

    // Adds a progress ("L") or error ("E") text: trimmed, split at line feeds (each line but the
    // last trimmed on the right); before each line is appended, the oldest log lines give way while
    // 12 or more are held. Error lines are never dropped, and once one was added the splash stays.
    void Add(std::wstring_view text, bool error);

    // Entries with their prefix letter, oldest first.
    const std::vector<std::wstring>& Entries() const { return m_entries; }
    bool Sticky() const { return m_sticky; }

private:
    std::vector<std::wstring> m_entries;
    bool m_sticky = false;
};

// A pad goes beside its anchor: to its right, or to its left for right-to-left languages, top
// edges aligned. Returns the pad's top-left corner.
POINT PadPosition(const RECT& anchor, int padWidth, bool rightToLeft);

}  // namespace ScriboraHost
