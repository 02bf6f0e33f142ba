/*
 * Answers profile reads from an in-memory map and counts the writes, so that a test can seed a
 * section's keys and check what was saved.
 */
#pragma once
// A section view over a map of keys to single values, for the preset readers and writers.

#include <LxBoard/IProfile.h>

#include <cwchar>
#include <map>
#include <string>

class FakeSection : public BoardContentsInterface::IProfile {
public:
    std::map<std::wstring, std::wstring> values;
    std::wstring name = L"Sys.DrawMarkerPen:1";
    int writes = 0;

    IProfile* Clone() override { return new FakeSection(*this); }
    const wchar_t* GetFolder() override { return L""; }
    BOOL GetData(const wchar_t* key, wchar_t* buffer, int* length, int* index) override {
        const std::wstring* value = &name;
        if (key) {
            auto it = values.find(key);
            // A negative index asks how many values the key has; the map holds one per key, so the
            // answer is 0 or 1, and an index above 0 finds nothing.
            if (index && *index < 0) {
                *index = it == values.end() ? 0 : 1;
                return TRUE;
            }
            if (it == values.end() || (index && *index > 0)) return FALSE;
            value = &it->second;
        }
        if (!length) return FALSE;
        // Lengths count the terminating null: "25" needs 3. A shorter buffer fails with nothing
        // written.
        const int needed = static_cast<int>(value->size()) + 1;
        if (!buffer) {
            *length = needed;
            return TRUE;
        }
        if (*length < needed) return FALSE;
        std::wmemcpy(buffer, value->c_str(), value->size() + 1);
        return TRUE;
    }
    BOOL SetData(const wchar_t* key, const wchar_t* value, int) override {
        values[key] = value;
        ++writes;
        return TRUE;
    }
};
