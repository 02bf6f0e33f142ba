#pragma once
// The tests on tool-bar item ids (their profile section names) that the panel and the picker share.

#include <string>

namespace lxskin {

// The id contains the text (case-sensitive, anywhere).
inline bool IdContains(const std::wstring& id, const wchar_t* text) {
    return id.find(text) != std::wstring::npos;
}
// The whole text after the first ':' equals "LineInfoPicker", ignoring case.
bool IsLineInfoPickerId(const wchar_t* id) noexcept;
bool IsIndicatorId(const std::wstring& id);
bool IsPenToolId(const std::wstring& id);

}  // namespace lxskin
