#include "HostSettings.h"

#include "HostCommandLine.h"
#include "TextRules_p.h"

namespace ScriboraHost {
using namespace text;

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

}  // namespace ScriboraHost
