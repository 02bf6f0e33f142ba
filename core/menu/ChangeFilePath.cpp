// The exported path joiner: the two-call text getter over the neutral rule.

#include <LxBoard/MenuItem.h>

#include <algorithm>
#include <climits>

#include "MenuLogic_p.h"

namespace BoardContentsInterface {

int ChangeFilePath(const wchar_t* base, const wchar_t* relative, wchar_t* out, int outLength) noexcept {
    try {
        // A null base counts as empty, while a null relative goes through as it is and leaves the
        // base unchanged.
        const std::wstring path = lxboard::menu::ChangeFilePath(base ? base : L"", relative);
        const int length = static_cast<int>(std::min<std::size_t>(path.size(), INT_MAX - 1));
        if (out && outLength > 0) {
            // With a 10-character path and outLength 5, 4 characters and the terminator are
            // written, yet 10 is returned.
            const int n = std::min(length, outLength - 1);
            std::copy_n(path.data(), n, out);
            out[n] = L'\0';
        }
        return length;
    } catch (...) {
        if (out && outLength > 0) out[0] = L'\0';
        return 0;
    }
}

}  // namespace BoardContentsInterface
