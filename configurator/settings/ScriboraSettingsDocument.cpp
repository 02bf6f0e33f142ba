/*
 * Connects the settings rules to a profile: reading wraps it in a lookup, writing fills a new
 * document and serializes it.
 */
#include "ScriboraSettingsDocument.h"

#include <cwchar>

namespace lxsettings {

Lookup ProfileLookup(CLxProfile& profile) {
    return [&profile](const wchar_t* section, const wchar_t* key) -> std::optional<std::wstring> {
        int length = 0;
        int index = 0;
        if (!profile.GetData(section, key, nullptr, &length, &index) || length <= 0) return std::nullopt;
        std::wstring text(static_cast<std::size_t>(length), L'\0');
        // Both calls must ask for the same first value, so the index is set back to 0.
        index = 0;
        if (!profile.GetData(section, key, text.data(), &length, &index)) return std::nullopt;
        // The length counts the terminating null: 5 for "True" leaves 4 characters.
        text.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
        text.resize(std::wcslen(text.c_str()));
        return text;
    };
}

bool FillProfile(CLxProfile& profile, const std::vector<Entry>& entries) {
    profile.New();
    bool ok = true;
    for (const Entry& e : entries) {
        // A refused entry does not stop the rest, but FileBytes then returns an empty string.
        if (!profile.SetData(e.section, e.key, e.value.c_str())) ok = false;
    }
    return ok;
}

std::string FileBytes(const std::vector<Entry>& entries) {
    CLxProfile profile;
    if (!FillProfile(profile, entries) || profile.GetDocument() == nullptr) return {};
    return profile.GetDocument()->ToBytes();
}

}  // namespace lxsettings
