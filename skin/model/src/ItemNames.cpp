/*
 * Classifies menu items by their id strings: one exact test of the part after the colon, the rest
 * searches for a known name inside the id.
 */
#include "lxskin/ItemNames.h"

#include <cwchar>

namespace lxskin {

// Only the text after the first colon counts, whole and without regard to ASCII case:
// "x:LINEINFOPICKER" passes, "x:LineInfoPicker2" does not.
bool IsLineInfoPickerId(const wchar_t* id) noexcept {
    if (!id) return false;
    const wchar_t* colon = std::wcschr(id, L':');
    if (!colon) return false;
    static constexpr wchar_t kName[] = L"LineInfoPicker";
    const wchar_t* p = colon + 1;
    for (const wchar_t* k = kName; *k; ++k, ++p) {
        wchar_t c = *p;
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        wchar_t e = *k;
        if (e >= L'A' && e <= L'Z') e = static_cast<wchar_t>(e - L'A' + L'a');
        if (c != e) return false;
    }
    return *p == L'\0';
}

bool IsIndicatorId(const std::wstring& id) { return IdContains(id, L"Sys.Indicator"); }

bool IsPenToolId(const std::wstring& id) {
    return IdContains(id, L"Sys.DrawEraser") || IdContains(id, L"Sys.DrawNormalPen") ||
           IdContains(id, L"Sys.DrawMarkerPen") || IdContains(id, L"Sys.DrawWritingBrush");
}

}  // namespace lxskin
