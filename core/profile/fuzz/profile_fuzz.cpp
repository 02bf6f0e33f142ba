// Fuzzing the profile reader and writer. Whatever the bytes, reading must not fail, and what is
// written must read back as the same sections, entries and comment lines in the same order. A second mode
// sets keys and values taken from the input through CLxProfile and checks that every accepted text reads back
// unchanged from the saved file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/ProfileContent.h"
#include "LxBoard/LxProfile.h"

namespace {

using profile_test::Content;

void Check(bool condition) {
    if (!condition) std::abort();
}

void RoundTrip(const std::string& bytes, UINT codePage) {
    CProfileDocument first;
    CProfileMemoryFile in(bytes);
    Check(first.Load(&in, codePage));
    const std::string saved = first.ToBytes();
    CProfileDocument second;
    CProfileMemoryFile again(saved);
    // Files are written in the ANSI code page (or UTF-8 with a mark): read them back as
    // CLxProfile::Load does.
    Check(second.Load(&again, lxboard::profile::kCodePageAnsi));
    Check(Content(first) == Content(second));
    // Where comments wait with no entry to attach to, the first rewrite may move them into the
    // section's own notes; from then on the bytes stay the same.
    const std::string resaved = second.ToBytes();
    CProfileDocument third;
    CProfileMemoryFile once_more(resaved);
    Check(third.Load(&once_more, lxboard::profile::kCodePageAnsi));
    Check(Content(third) == Content(first));
    Check(third.ToBytes() == resaved);
}

void SetAndReadBack(const std::string& bytes) {
    // Pieces separated by NUL: section, key, value, section, key, value, ...
    std::vector<std::wstring> pieces(1);
    for (unsigned char c : bytes) {
        if (c == 0) {
            pieces.emplace_back();
        } else {
            pieces.back() += static_cast<wchar_t>(c < 0x80 ? c : 0x100 + c);  // some beyond Latin-1
        }
    }
    CLxProfile profile;
    profile.New();
    struct Stored {
        std::wstring section, key;
    };
    std::vector<Stored> stored;
    for (std::size_t i = 0; i + 2 < pieces.size(); i += 3) {
        const wchar_t* section = pieces[i].empty() ? nullptr : pieces[i].c_str();
        if (profile.SetData(section, pieces[i + 1].c_str(), pieces[i + 2].c_str(), 0)) {
            stored.push_back({pieces[i], pieces[i + 1]});
        }
        profile.SetNotes(section, nullptr, pieces[i + 2].c_str(), 0);
    }
    CProfileMemoryFile out;
    Check(profile.Save(&out));
    CLxProfile reread;
    out.Rewind();
    Check(reread.Load(&out));
    Check(Content(*reread.GetDocument()) == Content(*profile.GetDocument()));
    for (const Stored& s : stored) {
        const wchar_t* section = s.section.empty() ? nullptr : s.section.c_str();
        int a = 0, b = 0;
        Check(profile.GetData(section, s.key.c_str(), nullptr, &a, nullptr) ==
              reread.GetData(section, s.key.c_str(), nullptr, &b, nullptr));
        Check(a == b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: RoundTrip(bytes, 1252); break;
        case 1: RoundTrip(bytes, lxboard::profile::kCodePageUtf8); break;
        default: SetAndReadBack(bytes); break;
    }
    return 0;
}
