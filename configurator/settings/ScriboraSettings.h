#pragma once
// The suite's settings file ScriboraCfg.ini, once for every program that touches it: its keys,
// each reader's rule and default (the host, the configurator, the skin), and the two orders in
// which the configurator writes it (Apply and the command "init").
//
// Standard C++ only; the profile store is reached through a lookup function, so the rules are
// the same whatever holds the file. ScriboraSettingsDocument.h binds them to the profile store.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lxsettings {

// Where the file lives: this folder of the user's Documents folder, this name.
inline constexpr const wchar_t* kFolderName = L"Scribora";
inline constexpr const wchar_t* kFileName = L"ScriboraCfg.ini";

// Section and key names (matched ignoring case when read).
inline constexpr const wchar_t* kSectionLanguage = L"Language";
inline constexpr const wchar_t* kSectionMode = L"Mode";
inline constexpr const wchar_t* kSectionSidebar = L"Sidebar";
inline constexpr const wchar_t* kSectionSound = L"Sound";
inline constexpr const wchar_t* kKeyIndex = L"Index";
inline constexpr const wchar_t* kKeyUseHidTpt = L"Use HID TPT";
inline constexpr const wchar_t* kKeyScreenLockAnimation = L"Screen Lock Animation";
inline constexpr const wchar_t* kKeyAutoHideCursor = L"Auto Hide Cursor";
inline constexpr const wchar_t* kKeyAnnotationHistories = L"Annotation Histories";
inline constexpr const wchar_t* kKeyDays = L"Days";
inline constexpr const wchar_t* kKeyPosition = L"Position";
inline constexpr const wchar_t* kKeyClick = L"Click";

inline constexpr const wchar_t* kTrue = L"True";
inline constexpr const wchar_t* kFalse = L"False";
// Position is stored inverted with respect to the screen edge: "Right" puts the skin's tool bar
// at the LEFT edge (the configurator's first radio button, captioned "Left"). Files rely on it.
inline constexpr const wchar_t* kPositionRight = L"Right";
inline constexpr const wchar_t* kPositionLeft = L"Left";

inline constexpr int kDefaultDays = 30;
inline constexpr int kMinDays = 1;
inline constexpr int kMaxDays = 365;

// lookup(section, key): the key's first value in that section, or nullopt when it is missing.
using Lookup = std::function<std::optional<std::wstring>(const wchar_t* section, const wchar_t* key)>;

// ---- value rules shared by the readers ----

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept;
// TRUE only for the word "True" in any case.
bool IsTrueWord(std::wstring_view value) noexcept;
// TRUE unless the word "False" in any case.
bool IsNotFalseWord(std::wstring_view value) noexcept;
// The C library's wcstol in base 10: leading white space and a sign, then as many digits as
// there are; text without digits gives 0; values beyond the int range are clamped.
int DecimalValue(std::wstring_view value) noexcept;

// ---- the host program ----
// The host applies the file over its current values: a missing key leaves its value as it was,
// so these initial values are its defaults.
struct HostSettings {
    bool useHidTpt = false;            // TRUE only for "True"
    bool autoHideCursor = true;        // TRUE unless "False"
    bool annotationHistories = false;  // TRUE unless "False"
    bool screenLockAnimation = true;   // TRUE unless "False"
    int days = kDefaultDays;           // taken when 1 or more
};
// Applies the keys in the host's order (Index, Use HID TPT, Auto Hide Cursor, Annotation
// Histories, Screen Lock Animation, Days). Returns the language index to select: the file's
// index when it is 0 or more, else nullopt.
std::optional<int> ApplyHostSettings(HostSettings& settings, const Lookup& lookup);

// ---- the configurator ----
struct ConfiguratorSettings {
    int language = -1;  // -1: the language manager's own choice stays
    bool useHidTpt = true;
    bool screenLockAnimation = true;
    bool autoHideCursor = true;
    bool annotationHistories = false;
    int days = kDefaultDays;  // shown as stored, even out of range; a stored 0 keeps 30
    int sidebarChoice = 0;    // 0: first radio button (stored "Right"), 1: second ("Left")
    bool click = false;
};
ConfiguratorSettings ReadConfiguratorSettings(const Lookup& lookup);

// ---- the skin ----
struct SkinSettings {
    int language = -1;
    bool toolBarAtLeftEdge = true;  // "Right" in any case, or missing
    bool clickSound = false;        // only "True" in any case
};
SkinSettings ReadSkinSettings(const Lookup& lookup);

// The language index rule of every reader: decimal, -1 when missing.
int ReadLanguageIndex(const Lookup& lookup);

// ---- the writer ----
struct Entry {
    const wchar_t* section;
    const wchar_t* key;
    std::wstring value;
};
// The eight keys of Apply, in the order written: Index; Use HID TPT, Screen Lock Animation, Auto
// Hide Cursor, Annotation Histories, Days; Position; Click.
std::vector<Entry> ApplyEntries(const ConfiguratorSettings& settings);
// The six keys of the command "init": Index; Use HID TPT, Auto Hide Cursor, Screen Lock
// Animation (all "True"); Position "Right"; Click "False".
std::vector<Entry> InitEntries(int languageIndex);

}  // namespace lxsettings
