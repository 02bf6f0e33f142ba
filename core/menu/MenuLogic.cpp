/*
 * Holds the rules that turn profile text into full paths, command lines, icons and descriptions,
 * without calling the system itself: file checks come in as a callback and icon work goes through
 * IconServices. Names pass through ExpandActionPath, which leaves joining to ChangeFilePath, and
 * are then tried in the profile folder before the program folder. ResolveFileName falls back to
 * the name as given, while ResolveProgramPath fails instead, so its result suits BuildCommandLine.
 * LoadItemIcons cuts the icon text into entries one after another, and later icons build on what
 * earlier ones found. The functions share no state.
 */
#include "MenuLogic_p.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace lxboard::menu {

namespace {

// Only the text is lowered, so the prefix must be passed in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    return ToLowerText(text.substr(0, prefix.size())) == prefix;
}

bool IsBlank(wchar_t c) noexcept { return c == L' ' || c == L'\t'; }

std::wstring_view SkipBlanks(std::wstring_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

}  // namespace

bool IsSeparator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

// Letters A to Z are folded by hand and do not depend on the locale; characters above 0x7F do. The
// length never changes, so positions in the result match those in the input.
std::wstring ToLowerText(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        else if (c > 0x7F)
            c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    }
    return out;
}

// Accepts any character before the colon; IsFullPath is the one that insists on a letter. The
// result points into the caller's text and must not outlive it.
std::wstring_view DriveOf(std::wstring_view path) noexcept {
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return {};
}

// "C:\a" and "\\srv" pass. "C:a", "\a" and "\\\a" do not, since they depend on a current folder or
// name no server.
bool IsFullPath(std::wstring_view path) noexcept {
    if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) {
        wchar_t d = path[0];
        return (d >= L'A' && d <= L'Z') || (d >= L'a' && d <= L'z');
    }
    return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

// Applies the relative path to the base piece by piece. "C:\App\bin" with "..\data\x.ini" first
// shrinks to "C:\App\", then grows to "C:\App\data" and "C:\App\data\x.ini". A null relative
// returns the base unchanged.
std::wstring ChangeFilePath(std::wstring_view base, const wchar_t* relative) {
    std::wstring result(base);
    if (!relative) return result;
    std::wstring_view rel(relative);
    std::size_t p = 0;
    std::wstring_view drive = DriveOf(rel);
    if (!drive.empty()) {
        // A drive in the relative path discards the base altogether: "D:x" gives "D:\x".
        result.assign(drive);
        result += L'\\';
        p = drive.size();
    }
    // Reading past the end gives a null character, so the look-ahead of one or two characters
    // needs no checks of its own.
    auto at = [&](std::size_t i) -> wchar_t { return i < rel.size() ? rel[i] : L'\0'; };
    // At least one piece is read, so an empty relative path still ends the base with a separator.
    do {
        wchar_t c = at(p);
        if (c == L'.' && at(p + 1) != L'.') {
            p += 1;
        } else if (c == L'.' && at(p + 1) == L'.' && at(p + 2) == L'.') {
            p += 1;
        } else if (c == L'.' && at(p + 1) == L'.') {
            const std::size_t n = result.size();
            // At a drive root there is nothing to go up to, so ".." is used up without effect for
            // both "C:" and "C:\".
            const bool atDriveRoot = (n >= 1 && result[n - 1] == L':') || (n >= 2 && result[n - 2] == L':');
            if (!atDriveRoot) {
                // The last separator before the final character (a trailing separator belongs to
                // the last segment).
                std::size_t cut = std::wstring::npos;
                for (std::size_t i = n >= 2 ? n - 1 : 0; i-- > 0;) {
                    if (IsSeparator(result[i])) {
                        cut = i;
                        break;
                    }
                }
                const std::size_t segStart = cut == std::wstring::npos ? 0 : cut + 1;
                std::size_t segEnd = segStart;
                while (segEnd < n && !IsSeparator(result[segEnd])) ++segEnd;
                const std::wstring_view segment =
                    std::wstring_view(result).substr(segStart, segEnd - segStart);
                // A relative base that is used up collects its steps up: an empty base with
                // "..\..\a" becomes "..\", then "..\..\", then "..\..\a".
                if (result.empty() || segment == L"..") {
                    if (!result.empty() && !IsSeparator(result.back())) result += L'\\';
                    result += L"..\\";
                } else {
                    // Cuts the last segment but keeps the separator before it, so the next name is
                    // joined without a second one.
                    result.resize(segStart);
                }
            }
            p += 2;
        } else if (IsSeparator(c) && at(p + 1) == L'\\') {
            // A doubled separator restarts at the root. A base of "C:\App" with "\\x" gives
            // "C:\x", while a base without a drive gives "\\x".
            std::wstring_view resultDrive = DriveOf(result);
            result = resultDrive.empty() ? std::wstring(L"\\\\") : std::wstring(resultDrive);
            p += 2;
        } else if (IsSeparator(c)) {
            // A single separator only divides pieces, so a leading one does not return to the
            // root: "\x" still lands under the base.
            p += 1;
        } else {
            std::size_t end = p;
            while (end < rel.size() && rel[end] != L'\0' && !IsSeparator(rel[end])) ++end;
            if (!result.empty() && !IsSeparator(result.back())) result += L'\\';
            result.append(rel.substr(p, end - p));
            p = end;
        }
    } while (p < rel.size());
    return result;
}

bool IsWebAddress(std::wstring_view path) {
    return StartsWithNoCase(path, L"http://") || StartsWithNoCase(path, L"https://");
}

// Tests the special forms before joining. With a system folder of "C:\Windows\System32",
// "%System32%\Calc.exe" becomes "C:\Windows\System32\calc.exe"; the base plays no part in that.
std::wstring ExpandActionPath(std::wstring_view base, std::wstring_view path,
                              std::wstring_view systemFolder) {
    // Web addresses leave first, so that their % escapes are not lowered and no folder is put in
    // front.
    if (IsWebAddress(path)) return std::wstring(path);
    if (path.find(L'%') != std::wstring_view::npos) {
        std::wstring lowered = ToLowerText(path);
        static constexpr std::wstring_view kSystem = L"%system32%";
        std::wstring out;
        std::size_t from = 0;
        for (std::size_t hit; (hit = lowered.find(kSystem, from)) != std::wstring::npos;) {
            out.append(lowered, from, hit - from);
            out.append(systemFolder);
            from = hit + kSystem.size();
        }
        // Other %names% stay in the text, though lowered with the rest.
        out.append(lowered, from, std::wstring::npos);
        return out;
    }
    // A network path must not reach ChangeFilePath, which would keep the base's drive and turn
    // "\\srv\x" into "C:\srv\x".
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return std::wstring(path);
    // ChangeFilePath reads up to a null character, which a view does not guarantee.
    const std::wstring relative(path);
    return ChangeFilePath(base, relative.c_str());
}

namespace {

// The candidate full paths of a profile name, profile folder first.
template <typename Take>
bool ForEachCandidate(std::wstring_view name, const PathContext& paths, const FileExistsFn& exists,
                      Take take) {
    for (const std::wstring* folder : {&paths.profileFolder, &paths.programFolder}) {
        std::wstring candidate = ExpandActionPath(*folder, name, paths.systemFolder);
        // The full path test comes first, so a relative candidate is never checked against the
        // current directory. Without a callback nothing is found.
        if (IsFullPath(candidate) && exists && exists(candidate)) {
            take(std::move(candidate));
            return true;
        }
    }
    return false;
}

}  // namespace

// Does not report a failed search: the name comes back as given, which lets a bare "shell32.dll"
// go on to the icon search.
std::wstring ResolveFileName(std::wstring_view name, const PathContext& paths, const FileExistsFn& exists) {
    std::wstring found(name);
    ForEachCandidate(name, paths, exists, [&](std::wstring c) { found = std::move(c); });
    return found;
}

// On failure fullPath is left as it was. The existence test is the caller's and decides whether
// folders count.
bool ResolveProgramPath(std::wstring_view name, const PathContext& paths, const FileExistsFn& exists,
                        std::wstring* fullPath) {
    std::wstring found;
    const std::wstring stripped = StripQuotes(name);
    if (stripped.empty() || IsWebAddress(stripped)) return false;
    if (!ForEachCandidate(stripped, paths, exists, [&](std::wstring c) { found = std::move(c); }))
        return false;
    if (fullPath) *fullPath = std::move(found);
    return true;
}

std::wstring BuildCommandLine(std::wstring_view fullPath, std::wstring_view parameters) {
    // A quote inside the path would end the quoted first word early, so such a path gives an empty
    // line, which callers must treat as failure.
    if (fullPath.empty() || fullPath.find(L'"') != std::wstring_view::npos) return {};
    std::wstring line;
    // The 3 extra characters are the two quotes and the blank before the parameters.
    line.reserve(fullPath.size() + parameters.size() + 3);
    line += L'"';
    line.append(fullPath);
    line += L'"';
    if (!parameters.empty()) {
        line += L' ';
        line.append(parameters);
    }
    return line;
}

// Removes every quote at either end, paired or not, and keeps those inside. Text made only of
// quotes becomes empty.
std::wstring StripQuotes(std::wstring_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == L'"') ++b;
    while (e > b && text[e - 1] == L'"') --e;
    return std::wstring(text.substr(b, e - b));
}

// Base 0 lets the prefix choose the notation: "16" and "0x10" both give 16, but "010" gives 8.
// Text without a number gives 0.
int ParseIconIndex(std::wstring_view text) {
    const std::wstring copy(text);
    errno = 0;
    wchar_t* end = nullptr;
    const long v = std::wcstol(copy.c_str(), &end, 0);
    if (end == copy.c_str()) return 0;
    // Clamping matters where long is wider than int; a plain cast could turn a huge index into an
    // unrelated one.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Takes one entry off the front and leaves the others in rest. From "a.dll"2,"b.dll"1 with its
// quotes come the file a.dll, the index 2 and a rest that starts at the quote before b.dll.
IconEntry ParseIconEntry(std::wstring_view text) {
    IconEntry e;
    std::wstring_view t = SkipBlanks(text);
    e.empty = t.empty();
    const std::size_t comma = t.find(L',');
    // A comma in first place means the entry was left out, so it does not count as an entry of its
    // own.
    e.commaAfterStart = comma != std::wstring_view::npos && comma >= 1;
    std::size_t indexStart = 0;
    if (!t.empty() && t[0] == L'"') {
        const std::size_t close = t.find(L'"', 1);
        // Without a closing quote the remaining text is all file name, which leaves index 0 and no
        // further entries.
        const std::size_t nameEnd = close == std::wstring_view::npos ? t.size() : close;
        e.hasFile = true;
        e.file.assign(t.substr(1, nameEnd - 1));
        indexStart = close == std::wstring_view::npos ? t.size() : close + 1;
    }
    std::wstring_view after = t.substr(indexStart);
    const std::size_t nextComma = after.find(L',');
    std::wstring_view indexText = after.substr(0, nextComma);
    e.index = ParseIconIndex(indexText);
    if (nextComma != std::wstring_view::npos) {
        e.rest.assign(after.substr(nextComma + 1));
    } else {
        // Two quoted names may follow each other without a comma; the next quote then starts the
        // rest.
        const std::size_t quote = after.find(L'"');
        if (quote != std::wstring_view::npos) e.rest.assign(after.substr(quote));
    }
    return e;
}

// Returns what stands between the first two quotes, so arguments after them are dropped. A command
// without a quoted part gives an empty string.
std::wstring ExecutableOfOpenCommand(std::wstring_view command) {
    const std::size_t first = command.find(L'"');
    if (first == std::wstring_view::npos) return {};
    const std::size_t second = command.find(L'"', first + 1);
    if (second == std::wstring_view::npos) return {};
    return std::wstring(command.substr(first + 1, second - first - 1));
}

// Fills the slots in the order normal, disabled, active, active and disabled. The caller owns the
// icons, and a slot stays null when all its sources fail.
std::array<IconServices::Icon, 4> LoadItemIcons(std::wstring_view iconSpec, std::wstring_view action,
                                                const wchar_t* defaultIconFile, const PathContext& paths,
                                                IconServices& services) {
    std::array<IconServices::Icon, 4> icons{};
    const FileExistsFn exists = [&](const std::wstring& p) { return services.FileExists(p); };
    auto resolve = [&](const std::wstring& name) { return ResolveFileName(name, paths, exists); };

    // The fallback source is the action if there is one, else the default icon file, else the
    // profile folder.
    std::wstring iconSource = defaultIconFile
                                  ? ExpandActionPath(paths.profileFolder, defaultIconFile, paths.systemFolder)
                                  : paths.profileFolder;
    if (!action.empty()) iconSource.assign(action);

    // Normal icon.
    IconEntry entry = ParseIconEntry(iconSpec);
    std::wstring current = entry.hasFile ? resolve(entry.file) : iconSource;
    int index = entry.index;
    int rememberedIndex = index;
    // Runs at most twice: once with the entry's own file and index, and once more with the default
    // icon file at index 0.
    for (bool retried = false;; retried = true) {
        if ((icons[0] = services.ExtractIcon(current, index))) {
            // Later entries without a file of their own now draw on the file that supplied the
            // normal icon.
            iconSource = current;
            break;
        }
        if ((icons[0] = services.ShellIcon(iconSource, false))) {
            // Marks that the icon came from the shell and not from an index, so the active icon
            // does not reuse the entry's index.
            rememberedIndex = -1;
            break;
        }
        if (StartsWithNoCase(iconSource, L"http://") || StartsWithNoCase(iconSource, L"https://")) {
            const std::wstring browser = services.BrowserExecutable();
            // A web address may have no icon of its own, so the browser's stands in and becomes
            // the source for the later icons.
            if (!browser.empty() && (icons[0] = services.ShellIcon(browser, false))) {
                iconSource = browser;
                break;
            }
        }
        if (retried || !defaultIconFile) break;
        current.assign(defaultIconFile);
        index = 0;
    }

    // Disabled icon: only an entry of its own; the file is not looked for in the two folders.
    std::wstring rest = std::move(entry.rest);
    entry = ParseIconEntry(rest);
    if (entry.hasFile || entry.commaAfterStart) {
        current = entry.hasFile ? ExpandActionPath(paths.profileFolder, entry.file, paths.systemFolder)
                                : iconSource;
        icons[1] = services.ExtractIcon(current, entry.index);
    }
    // The grey copy is made from the normal icon only when the entry gave nothing, and it needs a
    // normal icon to start from.
    if (!icons[1] && icons[0]) icons[1] = services.GreyCopy(icons[0]);

    // Active icon: without an index of its own it repeats the normal icon's index.
    rest = std::move(entry.rest);
    entry = ParseIconEntry(rest);
    current = entry.hasFile ? resolve(entry.file) : iconSource;
    index = entry.commaAfterStart ? entry.index : rememberedIndex;
    icons[2] = services.ExtractIcon(current, index);
    // Asks the shell for the open form, which for a folder can differ from the normal icon.
    if (!icons[2]) icons[2] = services.ShellIcon(iconSource, true);

    // Active and disabled icon.
    rest = std::move(entry.rest);
    entry = ParseIconEntry(rest);
    // As the last entry it has no comma after it, so any text at all makes it count: a plain "4"
    // takes icon 4 from the current source.
    if (entry.hasFile || !entry.empty) {
        current = entry.hasFile ? resolve(entry.file) : iconSource;
        icons[3] = services.ExtractIcon(current, entry.index);
    }
    // Greys the active icon, not the normal one, so the item still looks active while disabled.
    if (!icons[3] && icons[2]) icons[3] = services.GreyCopy(icons[2]);
    return icons;
}

// Without a buffer only the size is reported, and without both pointers it fails. With a length,
// "Hello" and room for 3 gives "Hel" and 3, with no terminator written. With a buffer alone, the
// caller must have room for the whole text and its terminator.
bool CopyDescription(const std::wstring& text, wchar_t* buffer, int* length) noexcept {
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX - 1));
    if (!buffer) {
        if (!length) return false;
        *length = size;
        return true;
    }
    if (length) {
        // A negative length is taken as 0, so nothing is copied.
        const int n = std::max(0, std::min(*length, size));
        std::copy_n(text.data(), n, buffer);
        *length = n;
        return true;
    }
    std::copy_n(text.data(), size, buffer);
    buffer[size] = L'\0';
    return true;
}

// Greys pixels in place, with blue in the lowest byte and alpha in the highest. 0xFF102030
// averages 48, 32 and 16 to 32, and its alpha falls from 255 to 191, giving 0xBF202020.
void GreyPixels(std::uint32_t* pixels, std::size_t count, const std::uint8_t* maskOpaque) noexcept {
    bool anyAlpha = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t px = pixels[i];
        // Looks at the alpha before the pixel is overwritten, as the scaled value could already
        // have dropped to 0.
        if (px >> 24) anyAlpha = true;
        const std::uint32_t b = px & 0xFF, g = (px >> 8) & 0xFF, r = (px >> 16) & 0xFF;
        const std::uint32_t grey = (b + g + r) / 3;
        // Three quarters of the whole pixel value keeps about three quarters of its alpha byte.
        const std::uint32_t alpha = ((px / 2 + px / 4) >> 24) & 0xFF;
        pixels[i] = (alpha << 24) | (grey << 16) | (grey << 8) | grey;
    }
    // Any alpha at all means the image carries its own transparency, so the mask is ignored.
    if (anyAlpha) return;
    for (std::size_t i = 0; i < count; ++i) {
        // Without alpha the drawn pixels get 127, about half opaque, and the others 0. A null mask
        // makes every pixel transparent.
        const std::uint32_t alpha = maskOpaque && maskOpaque[i] ? 127u : 0u;
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | (alpha << 24);
    }
}

}  // namespace lxboard::menu
