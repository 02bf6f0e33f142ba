#include "HostCommandLine.h"

#include <algorithm>
#include <climits>
#include <cwctype>

namespace ScriboraHost {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

wchar_t Lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring_view TrimLeft(std::wstring_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

std::wstring_view Trim(std::wstring_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A strict decimal integer: blanks, optional sign, digits, blanks; nothing else.
std::optional<int> ParseDecimal(std::wstring_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (s[0] == L'+' || s[0] == L'-') {
        negative = s[0] == L'-';
        i = 1;
    }
    if (i >= s.size()) return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < L'0' || s[i] > L'9') return std::nullopt;
        v = v * 10 + (s[i] - L'0');
        if (v > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(negative ? -v : v);
}

}  // namespace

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
    if (ext.empty()) {
        std::wstring p(programPath);
        p.resize(p.size() >= 4 ? p.size() - 4 : 0);
        choice.path = p + L".brd";
    } else if (FileNameOf(path).size() == path.size()) {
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
        if (s.size() > 2 && std::iswxdigit(s[2])) {
            base = 16;
            s.remove_prefix(2);
        } else {
            return 0;  // "0x" alone reads as the 0
        }
    } else if (!s.empty() && s[0] == L'0') {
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
        v = std::min(v * base + d, kMax + 1);
    }
    if (negative) return static_cast<long>(-std::min(v, kMax + 1));
    return static_cast<long>(std::min(v, kMax));
}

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
    for (const std::wstring& seen : visited) {
        if (EqualsIgnoreCase(seen, command)) return false;
    }
    int result = 0;
    if (host.runSystemCommand && host.runSystemCommand(command, argument, &result)) return result != 0;
    if (host.findItem) {
        if (std::optional<bool> enabled = host.findItem(command)) {
            if (!*enabled) return false;
            if (argument.empty()) {
                host.runItem(command, 10, 10);
            } else {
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
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        if (EqualsIgnoreCase(names[i], current)) return names[i + 1];
    }
    return names.front();
}

std::uint32_t ComputeEdgeColor(const std::uint32_t* pixels, int width, int height, int strideWords) {
    if (!pixels || width <= 0 || height <= 0 || strideWords < width) return 0;
    const int bandRows = height > 1 ? 2 : height;
    // Up to 51 pixels of a row; never past its last pixel, however narrow the picture.
    const int columns = std::min(width, 51);
    double sumR = 0, sumG = 0, sumB = 0;
    long long count = 0;
    auto addRow = [&](int row) {
        const std::uint32_t* p = pixels + static_cast<std::ptrdiff_t>(row) * strideWords;
        for (int x = 0; x < columns; ++x) {
            sumR += (p[x] >> 16) & 0xFF;
            sumG += (p[x] >> 8) & 0xFF;
            sumB += p[x] & 0xFF;
            ++count;
        }
    };
    for (int r = 0; r < bandRows; ++r) addRow(r);
    for (int r = height - bandRows; r < height; ++r) addRow(r);
    auto average = [&](double sum) {
        return static_cast<std::uint32_t>(std::min(255.0, sum / static_cast<double>(count)));
    };
    return average(sumR) | (average(sumG) << 8) | (average(sumB) << 16);
}

std::wstring TrayTip(std::wstring_view appName, std::wstring_view description) {
    std::wstring tip(appName);
    if (!description.empty()) {
        tip += L" [";
        tip += description;
        tip += L"]";
    }
    if (tip.size() > 127) tip.resize(127);
    return tip;
}

std::wstring AssociationIconValue(std::wstring_view iconPath, int iconIndex) {
    return std::wstring(iconPath) + L", " + std::to_wstring(iconIndex);
}

std::wstring AssociationOpenCommand(std::wstring_view programPath) {
    // The program path is quoted: a path with blanks must not split into a different program.
    return L"\"" + std::wstring(programPath) + L"\" \"%1\"";
}

std::optional<int> ApplySettings(
    HostSettings& settings,
    const std::function<std::optional<std::wstring>(const wchar_t*, const wchar_t*)>& lookup) {
    std::optional<int> language;
    if (auto v = lookup(L"Language", L"Index")) {
        if (auto n = ParseDecimal(*v); n && *n >= 0) language = *n;
    }
    if (auto v = lookup(L"Mode", L"Use HID TPT")) settings.useHidTpt = EqualsIgnoreCase(*v, L"True");
    if (auto v = lookup(L"Mode", L"Auto Hide Cursor"))
        settings.autoHideCursor = !EqualsIgnoreCase(*v, L"False");
    if (auto v = lookup(L"Mode", L"Annotation Histories"))
        settings.annotationHistories = !EqualsIgnoreCase(*v, L"False");
    if (auto v = lookup(L"Mode", L"Screen Lock Animation"))
        settings.screenLockAnimation = !EqualsIgnoreCase(*v, L"False");
    if (auto v = lookup(L"Mode", L"Days")) {
        if (auto n = ParseDecimal(*v); n && *n >= 1) settings.days = *n;
    }
    return language;
}

bool IsDrawingToolCommand(std::wstring_view command) {
    return command == L"Sys.DrawNormalPen" || command == L"Sys.DrawMarkerPen" ||
           command == L"Sys.DrawWritingBrush" || command == L"Sys.DrawEraser";
}

}  // namespace ScriboraHost
