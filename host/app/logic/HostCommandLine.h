#pragma once
// The host's command-line grammar and the rules that turn a command line into work: which
// profile to load and which switches count; the text helpers the other rule families share.
// Plain functions, no window system: the main window feeds them and acts on their answers.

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

// An integer in base-0 notation (decimal, 0x hexadecimal, leading-zero octal), as strtol reads it:
// leading blanks, an optional sign, then as many digits as fit; 0 when there are none.
long ParseBase0(std::wstring_view text);

}  // namespace ScriboraHost
