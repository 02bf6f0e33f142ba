// Native stand-in surroundings: an English user interface, a profile held in memory.
#if !defined(_WIN32)
#include <map>
#include <sys/stat.h>

#include "LangEnvironment_p.h"

namespace lxlang {

namespace {

std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        auto c = static_cast<char32_t>(w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class NativeEnvironment : public ILangEnvironment {
public:
    std::wstring UiLanguageAbbreviation() override { return L"ENU"; }
    int ReadProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
        auto it = m_values.find(std::wstring(section) + L'\n' + key);
        return it == m_values.end() ? def : it->second;
    }
    void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
        m_values[std::wstring(section) + L'\n' + key] = value;
    }
    bool FileExists(const std::wstring& path) override {
        struct stat st {};
        return ::stat(Utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

private:
    std::map<std::wstring, int> m_values;
};

}  // namespace

ILangEnvironment* CreateDefaultEnvironment(const void*) { return new NativeEnvironment(); }

UINT UsableCodePage(int codePage) { return static_cast<UINT>(codePage); }

}  // namespace lxlang
#endif
