#pragma once
// The hot-key rules: the profile's "AcceleratorVirtualKey" values, the hot-key commands with their
// aliases, and the tool toggle. Plain functions, no window system.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ScriboraHost {

// One "AcceleratorVirtualKey" value, key:flag:command.
struct HotKeyEntry {
    std::uint16_t key = 0;  // virtual-key code in bits 0-7, modifiers (Ctrl 1, Shift 2, Alt 4, Win 8) in 8-15
    std::uint16_t flag = 0;  // 1 while the board is shown, 0 while drawing, other values never
    std::wstring command;
};
std::optional<HotKeyEntry> ParseHotKeyValue(std::wstring_view value);

// What a hot-key command needs of the host.
struct HotKeyHost {
    // A "Sys.Cmd." word: TRUE when handled (result written). It may rewrite the command (a tool
    // toggle names the item to run) and return FALSE to let the search go on.
    std::function<bool(std::wstring& command, const std::wstring& argument, int* result)> runSystemCommand;
    // An item of the tool-bar tree with that name (ignoring case): nullopt when there is none,
    // else whether it is enabled.
    std::function<std::optional<bool>(const std::wstring& name)> findItem;
    // Runs the item's action at (x, y).
    std::function<void(const std::wstring& name, int x, int y)> runItem;
    // The first value of a key of section "HotKey" (an alias), empty when missing.
    std::function<std::wstring(const std::wstring& key)> hotKeyValue;
};

// Runs a hot-key command: a "Sys.Cmd." word, an item name, or an alias followed through section
// "HotKey" (a cycle of aliases ends in false). An optional ",argument" follows the command.
bool RunHotKeyCommand(const HotKeyHost& host, std::wstring command, std::vector<std::wstring>& visited);

// The four drawing-tool item names a hot-key start compares exactly (no colon suffix, case counts).
bool IsDrawingToolCommand(std::wstring_view command);

// The tool-bar item name of a tool type, as the tool toggle compares it.
std::wstring ToolNameOfType(int toolType);
// The tool toggle: the entry after the current tool's name in the "{a, b, ...}" list of the
// argument, or the first entry; empty when the argument holds no list.
std::wstring NextToggleTool(std::wstring_view argument, int currentToolType);

}  // namespace ScriboraHost
