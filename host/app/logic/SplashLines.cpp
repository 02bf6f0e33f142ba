/*
 * Keeps the splash's text as prefixed lines, dropping old progress lines to make room, and
 * separately works out where a pad goes.
 */
#include "SplashLines.h"

namespace ScriboraHost {
namespace {
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring_view TrimRight(std::wstring_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}
std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return TrimRight(s);
}
}  // namespace

void SplashLines::Add(std::wstring_view text, bool error) {
    const wchar_t prefix = error ? L'E' : L'L';
    if (error) m_sticky = true;
    std::wstring_view rest = Trim(text);
    std::vector<std::wstring_view> lines;
    for (size_t lf; (lf = rest.find(L'\n')) != std::wstring_view::npos; rest.remove_prefix(lf + 1)) {
        lines.push_back(TrimRight(rest.substr(0, lf)));
    }
    lines.push_back(rest);
    for (std::wstring_view line : lines) {
        // When only error lines are left to drop, the loop gives up and the list grows past kKeep:
        // twelve errors held, the next line makes thirteen.
        while (m_entries.size() >= kKeep) {
            auto it = m_entries.begin();
            while (it != m_entries.end() && (*it)[0] == L'E') ++it;
            if (it == m_entries.end()) break;
            m_entries.erase(it);
        }
        // The prefix goes in even for an empty line, so reading the first character above is
        // valid.
        m_entries.push_back(prefix + std::wstring(line));
    }
}

POINT PadPosition(const RECT& anchor, int padWidth, bool rightToLeft) {
    POINT pt;
    // For an anchor from 100 to 140 and a pad 50 wide, x is 140, or 50 for right-to-left.
    pt.x = rightToLeft ? anchor.left - padWidth : anchor.right;
    pt.y = anchor.top;
    return pt;
}

}  // namespace ScriboraHost
