#pragma once
// What a profile document says, as a list: the profile tests and the fuzz target compare two
// documents by it.
#include <cstddef>
#include <string>
#include <vector>

#include "LxBoard/ProfileDocument.h"

namespace profile_test {

// Sections, entries and comment lines in file order; blank lines and which entry a comment
// is attached to do not count.
inline std::vector<std::wstring> Content(const CProfileDocument& doc) {
    std::vector<std::wstring> out;
    auto comments = [&out](const std::wstring& notes) {
        std::size_t pos = 0;
        while (pos < notes.size()) {
            std::size_t end = notes.find(L"\r\n", pos);
            if (end == std::wstring::npos) end = notes.size();
            if (end > pos) out.push_back(L"#" + notes.substr(pos, end - pos));
            pos = end + 2;
        }
    };
    const CProfileSection* s = &doc;
    do {
        out.push_back(L"[" + s->GetName() + L"]");
        comments(s->GetNotes());
        for (int i = 0; i < s->GetCount(); ++i) {
            comments(s->GetEntryNotes(i));
            out.push_back(s->GetKey(i) + L"\x1F" + s->GetValue(i));
        }
        comments(s->GetTrailingNotes());
        s = s->GetNextSection();
    } while (s != &doc);
    return out;
}

}  // namespace profile_test
