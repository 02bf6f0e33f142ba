#pragma once
// Platform-neutral rules behind the profile-driven menu items: path joining and expansion, how a
// program named by a profile becomes a full path and a command line, the "icon" value's grammar
// and the order in which icons are tried, the tooltip copy rules and the grey copy of an icon's
// pixels. The Windows side supplies the file system and the shell through IconServices.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lxboard::menu {

bool IsSeparator(wchar_t c) noexcept;
// Lower case as the shell compares paths: ASCII always, other letters where the C library knows
// them.
std::wstring ToLowerText(std::wstring_view text);
// The drive of a path as the C runtime's splitter finds it: the first two characters when the
// second is ":", else empty.
std::wstring_view DriveOf(std::wstring_view path) noexcept;
// "X:\", "X:/" or a network path "\\...": the only forms that never depend on the current
// directory.
bool IsFullPath(std::wstring_view path) noexcept;

// Joins a relative path onto a base folder the way profile paths are resolved: "." and ".."
// pieces are folded, a drive restarts the path, a double separator restarts it at the drive (or
// as a network path), and ".." never climbs above a drive root. A null relative gives the base.
std::wstring ChangeFilePath(std::wstring_view base, const wchar_t* relative);

// "http://" or "https://", compared ignoring case.
bool IsWebAddress(std::wstring_view path);

// A profile value made into a path against a base folder: web addresses and network paths stay
// as they are; a value with "%" is lowered and "%system32%" becomes the system folder; anything
// else is joined onto the base with ChangeFilePath.
std::wstring ExpandActionPath(std::wstring_view base, std::wstring_view path, std::wstring_view systemFolder);

struct PathContext {
    std::wstring profileFolder;  // the profile's folder; may be empty
    std::wstring programFolder;  // the running program's folder
    std::wstring systemFolder;   // where "%system32%" points
};
using FileExistsFn = std::function<bool(const std::wstring&)>;

// A file name from a profile: the profile's folder first, then the program's folder; only a full
// path that exists is taken (never one that the current directory would complete). Otherwise the
// name is returned unchanged.
std::wstring ResolveFileName(std::wstring_view name, const PathContext& paths, const FileExistsFn& exists);

// The program an item starts: the same two folders, but a name that resolves to no existing full
// path is refused (false), so a program is never looked up in the current directory or along the
// search path.
bool ResolveProgramPath(std::wstring_view name, const PathContext& paths, const FileExistsFn& exists,
                        std::wstring* fullPath);

// The program's full path in double quotes as the first word, then the parameters unchanged.
// Empty when the path cannot be quoted (it holds a double quote, which no file name may).
std::wstring BuildCommandLine(std::wstring_view fullPath, std::wstring_view parameters);

// Removes every leading and trailing double quote.
std::wstring StripQuotes(std::wstring_view text);

// An integer in base-0 notation (decimal, 0x hexadecimal, leading-0 octal) after optional
// blanks; text that is no number gives 0. Values beyond the int range are clamped.
int ParseIconIndex(std::wstring_view text);

// One comma-separated entry of an "icon" value: an optional file name in double quotes followed
// by an icon index.
struct IconEntry {
    bool hasFile = false;
    std::wstring file;
    int index = 0;
    bool empty = true;             // nothing but blanks was left for this entry
    bool commaAfterStart = false;  // a comma at position 1 or later: an index followed by a comma
    std::wstring rest;             // what is left for the next entry
};
IconEntry ParseIconEntry(std::wstring_view text);

// The executable named by a registered open command: the text between its first two double
// quotes; empty when it has none.
std::wstring ExecutableOfOpenCommand(std::wstring_view command);

// What the icon loader needs of the platform. Icons are opaque handles owned by the caller of
// LoadItemIcons once returned.
class IconServices {
public:
    using Icon = void*;
    virtual ~IconServices() = default;
    virtual bool FileExists(const std::wstring& path) = 0;
    virtual Icon ExtractIcon(const std::wstring& file, int index) = 0;
    virtual Icon ShellIcon(const std::wstring& file, bool openState) = 0;
    // The executable of the registered web-browser open command; empty when none.
    virtual std::wstring BrowserExecutable() = 0;
    virtual Icon GreyCopy(Icon icon) = 0;
};

// The four state icons of an item (normal, disabled, active, active and disabled) from its
// "icon" value, its resolved action and the default icon file, with the fall-backs: shell icons,
// the browser's icon for web addresses, the default icon file, and grey copies for the disabled
// states.
std::array<IconServices::Icon, 4> LoadItemIcons(std::wstring_view iconSpec, std::wstring_view action,
                                                const wchar_t* defaultIconFile, const PathContext& paths,
                                                IconServices& services);

// A tooltip text handed out by the two-call rule: a null buffer reports the length (without
// terminator); a buffer with a length gets at most *length characters and no terminator; a
// buffer without a length gets the whole text and its terminator.
bool CopyDescription(const std::wstring& text, wchar_t* buffer, int* length) noexcept;

// The grey copy of an icon's 32-bit pixels (blue, green, red, alpha in memory order): each colour
// becomes the mean of the three and the alpha about three quarters of its own. When no pixel has
// any alpha, the alpha comes from the mask instead: 127 where maskOpaque[i] is non-zero, else 0
// (a null mask then leaves every alpha 0).
void GreyPixels(std::uint32_t* pixels, std::size_t count, const std::uint8_t* maskOpaque) noexcept;

}  // namespace lxboard::menu
