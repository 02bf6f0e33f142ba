/*
 * Answers profile lookups from a map held in memory, so a test can give an item its settings in
 * one expression. A caller asks GetData with a null buffer for the length, which counts the
 * terminator, then passes a buffer of that size to be filled.
 */
#pragma once
// A section view over a plain key-value map, as the host's board profile hands one out.

#include <LxBoard/IProfile.h>

#include <algorithm>
#include <map>
#include <string>

class FakeProfile : public BoardContentsInterface::IProfile {
public:
    FakeProfile(std::wstring folder, std::map<std::wstring, std::wstring> values)
        : m_folder(std::move(folder)), m_values(std::move(values)) {}

    IProfile* Clone() override { return new FakeProfile(m_folder, m_values); }
    const wchar_t* GetFolder() override { return m_folder.empty() ? nullptr : m_folder.c_str(); }
    BOOL GetData(const wchar_t* key, wchar_t* buffer, int* length, int* index) override {
        if (!key || (index && *index > 0)) return FALSE;
        auto it = m_values.find(key);
        if (it == m_values.end()) return FALSE;
        // A negative index asks for the first value and comes back as 1, so a repeated call is
        // refused above.
        if (index && *index < 0) *index = 1;
        if (buffer) {
            std::copy(it->second.begin(), it->second.end(), buffer);
            buffer[it->second.size()] = L'\0';
        }
        if (length) *length = static_cast<int>(it->second.size()) + 1;
        return TRUE;
    }
    BOOL SetData(const wchar_t* key, const wchar_t* value, int) override {
        if (!key) return FALSE;
        m_values[key] = value ? value : L"";
        return TRUE;
    }

private:
    std::wstring m_folder;
    std::map<std::wstring, std::wstring> m_values;
};
