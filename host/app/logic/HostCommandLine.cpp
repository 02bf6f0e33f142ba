/*
 * Splits a command line into switches and one profile path, then settles which file that path
 * means. ParseCommandLine does the splitting; ChooseProfilePath completes short forms from the
 * program's own path, using the path helpers. No state is kept between calls. The helpers that
 * return views point into the caller's text, which must outlive them.
 */
#include "HostCommandLine.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "TextRules_p.h"

namespace ScriboraHost {
using namespace text;

// Lower folds A to Z alone, so accented letters must match exactly.
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool StartsWithIgnoreCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

ParsedCommandLine ParseCommandLine(std::wstring_view text) {
    ParsedCommandLine out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) break;
        std::wstring token;
        // A quote counts only at the start of a token: a"b c" gives the two tokens a"b and c".
        if (text[i] == L'"') {
            size_t close = text.find(L'"', i + 1);
            size_t end = close == std::wstring_view::npos ? text.size() : close;
            token.assign(text.substr(i + 1, end - i - 1));
            i = close == std::wstring_view::npos ? text.size() : close + 1;
        } else {
            size_t end = i;
            while (end < text.size() && !IsBlank(text[end])) ++end;
            token.assign(text.substr(i, end - i));
            i = end;
        }
        // The quotes are already gone here, so a quoted "-Tray" is a switch too. An empty pair of
        // quotes can fill the profile slot, so hasProfilePath may be true with an empty path.
        if (!token.empty() && (token[0] == L'-' || token[0] == L'/')) {
            out.switches.push_back(token.substr(1));
        } else if (!out.hasProfilePath) {
            out.profilePath = std::move(token);
            out.hasProfilePath = true;
        }
    }
    return out;
}

bool IsTrayStart(const ParsedCommandLine& cmd, bool own) {
    return own && !cmd.switches.empty() && EqualsIgnoreCase(cmd.switches[0], L"Tray");
}

bool IsHotKeyStart(const ParsedCommandLine& cmd, bool own) {
    return own && !cmd.switches.empty() && StartsWithIgnoreCase(cmd.switches[0], L"HotKey");
}

std::wstring_view FileNameOf(std::wstring_view path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

std::wstring_view FolderOf(std::wstring_view path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring_view::npos ? std::wstring_view{} : path.substr(0, slash);
}

std::wstring_view ExtensionOf(std::wstring_view path) {
    std::wstring_view name = FileNameOf(path);
    size_t dot = name.find(L'.');
    return dot == std::wstring_view::npos ? std::wstring_view{} : name.substr(dot);
}

std::wstring ProfileTitle(std::wstring_view path) {
    std::wstring_view name = FileNameOf(path);
    size_t dot = name.rfind(L'.');
    return std::wstring(dot == std::wstring_view::npos ? name : name.substr(0, dot));
}

ProfileChoice ChooseProfilePath(std::wstring_view path, bool firstCommandLine,
                                std::wstring_view programPath) {
    ProfileChoice choice;
    std::wstring_view ext = ExtensionOf(path);
    if (!EqualsIgnoreCase(ext, L".brd") && !(firstCommandLine && ext.empty())) return choice;
    choice.accepted = true;
    // With the program at C:\x\Host.exe the result is C:\x\Host.brd, whatever name was given; an
    // empty path also lands here.
    if (ext.empty()) {
        std::wstring p(programPath);
        // The size test keeps the unsigned subtraction from wrapping when the path is shorter than
        // four characters.
        p.resize(p.size() >= 4 ? p.size() - 4 : 0);
        choice.path = p + L".brd";
    } else if (FileNameOf(path).size() == path.size()) {
        // A bare a.brd with the program at C:\x\Host.exe becomes C:\x\a.brd, so the current
        // directory plays no part.
        choice.path = std::wstring(FolderOf(programPath)) + L"\\" + std::wstring(path);
    } else {
        choice.path = std::wstring(path);
    }
    return choice;
}

long ParseBase0(std::wstring_view text) {
    // Reads as the platform's strtol does with base 0, saturating at the limits of a 32-bit long
    // (the width of long on Windows), so the result is the same on every build.
    constexpr long long kMax = 2147483647LL;
    std::wstring_view s = TrimLeft(text);
    bool negative = false;
    if (!s.empty() && (s[0] == L'+' || s[0] == L'-')) {
        negative = s[0] == L'-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() >= 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
        // The prefix is taken off only when a hexadecimal digit follows: 0x1F gives 31.
        if (s.size() > 2 && std::iswxdigit(s[2])) {
            base = 16;
            s.remove_prefix(2);
        } else {
            return 0;  // "0x" alone reads as the 0
        }
    } else if (!s.empty() && s[0] == L'0') {
        // The zero stays in the text and is read as a digit, so "0" gives 0 and "017" gives 15.
        base = 8;
    }
    long long v = 0;
    for (wchar_t c : s) {
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            break;
        if (d >= base) break;
        // The cap sits one above kMax, so 64 bits cannot overflow however long the text is, and a
        // negative number can still reach -2147483648. A positive one is cut to 2147483647 at the
        // end.
        v = std::min(v * base + d, kMax + 1);
    }
    if (negative) return static_cast<long>(-std::min(v, kMax + 1));
    return static_cast<long>(std::min(v, kMax));
}

}  // namespace ScriboraHost
