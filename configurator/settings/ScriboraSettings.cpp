/*
 * Turns the raw texts of the settings file into typed values and back, keeping no state of its
 * own. Each reader starts from its struct's defaults (the host's from the caller's current values)
 * and asks the lookup key by key, so a missing key changes nothing. The readers share the word and
 * number rules but differ in their defaults and in the day counts they accept. The two entry
 * builders go the other way and give the ordered lists that FillProfile sets one after another.
 */
#include "ScriboraSettings.h"

#include <climits>

namespace lxsettings {

namespace {

// Folds only A to Z, so the result does not depend on the locale; any other letter must match
// exactly.
wchar_t LowerAscii(wchar_t c) noexcept {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool IsSpace(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::wstring Decimal(int value) { return std::to_wstring(value); }

// Writes the exact spellings that both word rules understand, so a written flag reads back the
// same under either rule.
const wchar_t* Word(bool on) noexcept { return on ? kTrue : kFalse; }

}  // namespace

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept {
    // Equal lengths also keep b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

bool IsTrueWord(std::wstring_view value) noexcept { return EqualsNoCase(value, kTrue); }

bool IsNotFalseWord(std::wstring_view value) noexcept { return !EqualsNoCase(value, kFalse); }

// Example: " -12days" skips the blank, notes the sign, gathers 1 and then 12, stops at "d" and
// returns -12.
int DecimalValue(std::wstring_view value) noexcept {
    std::size_t i = 0;
    while (i < value.size() && IsSpace(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == L'+' || value[i] == L'-')) {
        negative = value[i] == L'-';
        ++i;
    }
    long long n = 0;
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
        n = n * 10 + (value[i] - L'0');
        // Holding n at 2147483648 keeps the next n * 10 far inside long long, however many digits
        // follow. The cap is one above INT_MAX so that INT_MIN can still be reached once the sign
        // is applied.
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

// Text without digits counts as index 0, not as missing: "two" gives 0, while an absent key gives
// -1.
int ReadLanguageIndex(const Lookup& lookup) {
    if (auto v = lookup(kSectionLanguage, kKeyIndex)) return DecimalValue(*v);
    return -1;
}

std::optional<int> ApplyHostSettings(HostSettings& settings, const Lookup& lookup) {
    std::optional<int> language;
    if (int index = ReadLanguageIndex(lookup); index >= 0) language = index;
    if (auto v = lookup(kSectionMode, kKeyUseHidTpt)) settings.useHidTpt = IsTrueWord(*v);
    if (auto v = lookup(kSectionMode, kKeyAutoHideCursor)) settings.autoHideCursor = IsNotFalseWord(*v);
    if (auto v = lookup(kSectionMode, kKeyAnnotationHistories))
        settings.annotationHistories = IsNotFalseWord(*v);
    if (auto v = lookup(kSectionMode, kKeyScreenLockAnimation))
        settings.screenLockAnimation = IsNotFalseWord(*v);
    if (auto v = lookup(kSectionMode, kKeyDays)) {
        // A count below 1 leaves the caller's value alone: with 7 set, a stored "0" or "-3" keeps
        // 7. There is no upper limit, so "400" is taken.
        if (int days = DecimalValue(*v); days >= 1) settings.days = days;
    }
    return language;
}

ConfiguratorSettings ReadConfiguratorSettings(const Lookup& lookup) {
    ConfiguratorSettings s;
    s.language = ReadLanguageIndex(lookup);
    if (auto v = lookup(kSectionMode, kKeyUseHidTpt)) s.useHidTpt = IsTrueWord(*v);
    if (auto v = lookup(kSectionMode, kKeyScreenLockAnimation)) s.screenLockAnimation = IsNotFalseWord(*v);
    if (auto v = lookup(kSectionMode, kKeyAutoHideCursor)) s.autoHideCursor = IsNotFalseWord(*v);
    if (auto v = lookup(kSectionMode, kKeyAnnotationHistories)) s.annotationHistories = IsNotFalseWord(*v);
    if (auto v = lookup(kSectionMode, kKeyDays)) {
        // Looser than the host's rule: only 0 is turned away, so "-3" arrives here as -3.
        if (int days = DecimalValue(*v); days != 0) s.days = days;
    }
    // Any stored word other than "Right", even "middle", selects the second button; only a missing
    // key keeps the default 0.
    if (auto v = lookup(kSectionSidebar, kKeyPosition))
        s.sidebarChoice = EqualsNoCase(*v, kPositionRight) ? 0 : 1;
    if (auto v = lookup(kSectionSound, kKeyClick)) s.click = IsTrueWord(*v);
    return s;
}

SkinSettings ReadSkinSettings(const Lookup& lookup) {
    SkinSettings s;
    s.language = ReadLanguageIndex(lookup);
    if (auto v = lookup(kSectionSidebar, kKeyPosition))
        s.toolBarAtLeftEdge = EqualsNoCase(*v, kPositionRight);
    if (auto v = lookup(kSectionSound, kKeyClick)) s.clickSound = IsTrueWord(*v);
    return s;
}

// The order of this list is the order of the written file, and the keys of one section stand
// together. The values are written as held, with no range check on days.
std::vector<Entry> ApplyEntries(const ConfiguratorSettings& s) {
    return {
        {kSectionLanguage, kKeyIndex, Decimal(s.language)},
        {kSectionMode, kKeyUseHidTpt, Word(s.useHidTpt)},
        {kSectionMode, kKeyScreenLockAnimation, Word(s.screenLockAnimation)},
        {kSectionMode, kKeyAutoHideCursor, Word(s.autoHideCursor)},
        {kSectionMode, kKeyAnnotationHistories, Word(s.annotationHistories)},
        {kSectionMode, kKeyDays, Decimal(s.days)},
        {kSectionSidebar, kKeyPosition, s.sidebarChoice == 0 ? kPositionRight : kPositionLeft},
        {kSectionSound, kKeyClick, Word(s.click)},
    };
}

// Annotation Histories and Days are left out, so each reader falls back on its own default for
// them. Auto Hide Cursor comes before Screen Lock Animation here, the reverse of ApplyEntries.
std::vector<Entry> InitEntries(int languageIndex) {
    return {
        {kSectionLanguage, kKeyIndex, Decimal(languageIndex)},
        {kSectionMode, kKeyUseHidTpt, kTrue},
        {kSectionMode, kKeyAutoHideCursor, kTrue},
        {kSectionMode, kKeyScreenLockAnimation, kTrue},
        {kSectionSidebar, kKeyPosition, kPositionRight},
        {kSectionSound, kKeyClick, kFalse},
    };
}

}  // namespace lxsettings
