/*
 * Parses hot-key values and runs the commands they name. RunHotKeyCommand tries a system word,
 * then a tool-bar item, then an alias, whose value it runs by calling itself. NextToggleTool finds
 * the current tool in a list through the name ToolNameOfType gives it.
 */
#include "HotKeyRules.h"

#include <climits>

#include "HostCommandLine.h"
#include "TextRules_p.h"

namespace ScriboraHost {
using namespace text;

// Only the first two colons split, so the command may hold more of them. For example, "0x0141:1:
// Sys.Select" gives key 321, flag 1 and command "Sys.Select". An empty key or flag field refuses
// the value; an empty command does not.
std::optional<HotKeyEntry> ParseHotKeyValue(std::wstring_view value) {
    size_t c1 = value.find(L':');
    if (c1 == std::wstring_view::npos || c1 == 0) return std::nullopt;
    std::wstring_view rest = value.substr(c1 + 1);
    size_t c2 = rest.find(L':');
    if (c2 == std::wstring_view::npos || c2 == 0) return std::nullopt;
    HotKeyEntry e;
    e.key = static_cast<std::uint16_t>(ParseBase0(value.substr(0, c1)));
    e.flag = static_cast<std::uint16_t>(ParseBase0(rest.substr(0, c2)));
    e.command.assign(TrimLeft(rest.substr(c2 + 1)));
    return e;
}

bool RunHotKeyCommand(const HotKeyHost& host, std::wstring command, std::vector<std::wstring>& visited) {
    std::wstring argument;
    if (size_t comma = command.find(L','); comma != std::wstring::npos) {
        argument.assign(TrimLeft(std::wstring_view(command).substr(comma + 1)));
        command.resize(comma);
    }
    // The caller starts with an empty list. For aliases A to B to A, the third call finds A here
    // and stops.
    for (const std::wstring& seen : visited) {
        if (EqualsIgnoreCase(seen, command)) return false;
    }
    int result = 0;
    if (host.runSystemCommand && host.runSystemCommand(command, argument, &result)) return result != 0;
    if (host.findItem) {
        if (std::optional<bool> enabled = host.findItem(command)) {
            // A disabled item ends the search; an alias of the same name is not tried.
            if (!*enabled) return false;
            if (argument.empty()) {
                host.runItem(command, 10, 10);
            } else {
                // An argument travels in y, with INT_MAX in x to set it apart from a position:
                // ",3" arrives as (INT_MAX, 3).
                host.runItem(command, INT_MAX, static_cast<int>(ParseBase0(argument)));
            }
            return true;
        }
    }
    std::wstring next = host.hotKeyValue ? host.hotKeyValue(command) : std::wstring();
    visited.push_back(command);
    if (next.empty()) return false;
    return RunHotKeyCommand(host, std::move(next), visited);
}

std::wstring ToolNameOfType(int toolType) {
    switch (toolType) {
        case 100: return L"Sys.DrawEraser";
        case 200: return L"Sys.DrawNormalPen";
        case 300: return L"Sys.DrawMarkerPen";
        case 350: return L"Sys.DrawWritingBrush";
        case 400: return L"Sys.DrawRegularPolygon";
        default: return L"Sys.Select";
    }
}

std::wstring NextToggleTool(std::wstring_view argument, int currentToolType) {
    size_t open = argument.find(L'{');
    if (open == std::wstring_view::npos) return {};
    size_t close = argument.find(L'}', open + 1);
    // Without a closing brace the list runs to the end of the argument.
    std::wstring_view list = argument.substr(
        open + 1, close == std::wstring_view::npos ? std::wstring_view::npos : close - open - 1);
    std::vector<std::wstring> names;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(L',', start);
        std::wstring_view item = Trim(
            list.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start));
        if (!item.empty()) names.push_back(L"Sys." + std::wstring(item));
        if (comma == std::wstring_view::npos) break;
        start = comma + 1;
    }
    if (names.empty()) return {};
    const std::wstring current = ToolNameOfType(currentToolType);
    // The last name is left out of the loop so that it falls through to the first. With
    // "{DrawNormalPen, DrawEraser}", type 200 gives Sys.DrawEraser and type 100 gives
    // Sys.DrawNormalPen.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        if (EqualsIgnoreCase(names[i], current)) return names[i + 1];
    }
    return names.front();
}

bool IsDrawingToolCommand(std::wstring_view command) {
    return command == L"Sys.DrawNormalPen" || command == L"Sys.DrawMarkerPen" ||
           command == L"Sys.DrawWritingBrush" || command == L"Sys.DrawEraser";
}

}  // namespace ScriboraHost
