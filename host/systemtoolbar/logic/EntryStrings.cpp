/*
 * Counts, reads and writes values through a section view; a null view gives 0, an empty string or
 * FALSE. Reading calls GetData twice, first for the length and then for the text.
 */
#include "EntryStrings.h"

#include <LxBoard/LangManager.h>

#include <cwchar>

namespace SystemToolbar {

int GetEntryDataCount(BoardContentsInterface::IProfile* profile, const wchar_t* key) {
    if (!profile) return 0;
    int count = -1;
    if (!profile->GetData(key, nullptr, nullptr, &count)) return 0;
    return count > 0 ? count : 0;
}

std::wstring GetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, int index) {
    if (!profile) return std::wstring();
    int at = index;
    int* indexArg = index < 0 ? nullptr : &at;
    int length = 0;
    if (!profile->GetData(key, nullptr, &length, indexArg) || length <= 0) return std::wstring();
    std::wstring value(static_cast<size_t>(length), L'\0');
    // The first call received the address of at, so the index is set again for the second.
    at = index;
    if (!profile->GetData(key, value.data(), &length, indexArg)) return std::wstring();
    // Cuts at the first null character, so a length that includes the terminator leaves no
    // padding.
    value.resize(std::wcslen(value.c_str()));
    if (CLangManager::IsLangReference(value.c_str())) {
        if (CLangManager* lang = CLangManager::GetInstance()) return lang->ResolveText(value.c_str());
    }
    return value;
}

BOOL SetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key, const wchar_t* value,
                    int index) {
    return profile ? profile->SetData(key, value, index) : FALSE;
}

}  // namespace SystemToolbar
