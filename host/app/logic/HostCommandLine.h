#pragma once
// The host's command-line grammar and the rules that turn a command line into work: which
// profile to load, which switches count, the hot-key commands and their aliases. Plain functions,
// no window system: the main window feeds them and acts on their answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ScriboraHost {

struct ParsedCommandLine {
    std::vector<std::wstring> switches;  // names without the leading "-" or "/", in order
    std::wstring profilePath;            // the first token that is not a switch
    bool hasProfilePath = false;
};

// Tokens are separated by blanks; a token that starts with a double quote runs to the next one
// (or to the end of the text) and loses its quotes; "-" or "/" starts a switch.
ParsedCommandLine ParseCommandLine(std::wstring_view text);

// Switches count only on the host's own command line, and only the first switch.
bool IsTrayStart(const ParsedCommandLine& cmd, bool own);
bool IsHotKeyStart(const ParsedCommandLine& cmd, bool own);

bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);
bool StartsWithIgnoreCase(std::wstring_view text, std::wstring_view prefix);

// The file name of a path (the text after its last backslash).
std::wstring_view FileNameOf(std::wstring_view path);
// The folder of a path (the text before its last backslash; empty when there is none).
std::wstring_view FolderOf(std::wstring_view path);
// The extension as the host sees it: the file name from its FIRST "." on (so a.b.brd has ".b.brd").
std::wstring_view ExtensionOf(std::wstring_view path);
// The profile's title: the file name without the part from its last "." on.
std::wstring ProfileTitle(std::wstring_view path);

struct ProfileChoice {
    bool accepted = false;
    std::wstring path;  // the path to load (rewritten for a name without extension or a bare name)
};
// Accepts ".brd" (any case) always and a name without extension on the first command line only;
// a name without extension becomes the program's path with ".brd" for its last four characters;
// a bare file name is taken relative to the program's folder.
ProfileChoice ChooseProfilePath(std::wstring_view path, bool firstCommandLine, std::wstring_view programPath);

// One "AcceleratorVirtualKey" value, key:flag:command.
struct HotKeyEntry {
    std::uint16_t key = 0;  // virtual-key code in bits 0-7, modifiers (Ctrl 1, Shift 2, Alt 4, Win 8) in 8-15
    std::uint16_t flag = 0;  // 1 while the board is shown, 0 while drawing, other values never
    std::wstring command;
};
std::optional<HotKeyEntry> ParseHotKeyValue(std::wstring_view value);

// An integer in base-0 notation (decimal, 0x hexadecimal, leading-zero octal), as strtol reads it:
// leading blanks, an optional sign, then as many digits as fit; 0 when there are none.
long ParseBase0(std::wstring_view text);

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

// The average colour of a picture's border: the first and the last (at most) two rows, the first
// (at most) 51 pixels of each; pixels are 0xAARRGGBB words, rows strideWords apart. Returns a
// COLORREF 0x00BBGGRR. An empty picture gives black.
std::uint32_t ComputeEdgeColor(const std::uint32_t* pixels, int width, int height, int strideWords);

// The tip of the host's own tray icon: the application name, and " [description]" when there is
// one, cut to what the tray record holds (127 characters).
std::wstring TrayTip(std::wstring_view appName, std::wstring_view description);

// Values of the ".brd" association.
std::wstring AssociationIconValue(std::wstring_view iconPath, int iconIndex);
std::wstring AssociationOpenCommand(std::wstring_view programPath);

// Settings of the host read from the settings file; a missing key leaves the value as it was.
struct HostSettings {
    bool useHidTpt = false;
    bool autoHideCursor = true;
    bool annotationHistories = false;
    bool screenLockAnimation = true;
    int days = 30;
};
// Applies the settings file's keys; lookup(section, key) gives the first value or nullopt.
// Returns the language index to select (nullopt when the file names none, or a negative one).
std::optional<int> ApplySettings(
    HostSettings& settings,
    const std::function<std::optional<std::wstring>(const wchar_t* section, const wchar_t* key)>& lookup);

}  // namespace ScriboraHost
