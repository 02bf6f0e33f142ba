// Native stand-in surroundings: an English user interface, a profile held in memory.
#if !defined(_WIN32)
#include <map>
#include <sys/stat.h>

#include "CodePage_p.h"
#include "LangEnvironment_p.h"
#include "LxBoard/ProfileDocument.h"

namespace lxboard::lang {

namespace {

// Turns a wide path into the bytes that stat expects.
std::string Utf8(const std::wstring& text) {
    std::string out;
    lxboard::profile::EncodeText(text, lxboard::profile::kCodePageUtf8, out);
    return out;
}

class NativeEnvironment : public ILangEnvironment {
public:
    std::wstring UiLanguageAbbreviation() override { return L"ENU"; }
    int ReadProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
        // The newline keeps pairs apart: "AB" with "C" and "A" with "BC" would otherwise share one
        // entry. Reading and writing must build the key alike.
        auto it = m_values.find(std::wstring(section) + L'\n' + key);
        return it == m_values.end() ? def : it->second;
    }
    void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
        m_values[std::wstring(section) + L'\n' + key] = value;
    }
    bool FileExists(const std::wstring& path) override {
        struct stat st {};
        // A directory or a failed stat counts as no file.
        return ::stat(Utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

private:
    std::map<std::wstring, int> m_values;
};

}  // namespace

// The module is ignored, and each call starts with an empty profile of its own.
ILangEnvironment* CreateDefaultEnvironment(const void*) { return new NativeEnvironment(); }

// No substitution here: the number passes through unchanged.
UINT UsableCodePage(int codePage) { return static_cast<UINT>(codePage); }

}  // namespace lxboard::lang
#endif
