/*
 * Stands in for the profile and the UI language with plain public members, so a test can preset
 * values before it builds a manager and inspect them afterwards. Several managers given one object
 * share its profile.
 */
#pragma once
// Surroundings for a language manager under test: a chosen UI-language abbreviation and an
// application profile held in memory; files are real.

#include <filesystem>
#include <map>
#include <string>

#include "LxBoard/LangManager.h"

class FakeLangEnvironment : public ILangEnvironment {
public:
    explicit FakeLangEnvironment(std::wstring abbreviation = L"ENU")
        : abbreviation(std::move(abbreviation)) {}

    std::wstring UiLanguageAbbreviation() override { return abbreviation; }
    int ReadProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
        auto it = values.find(Name(section, key));
        return it == values.end() ? def : it->second;
    }
    void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
        values[Name(section, key)] = value;
    }
    bool FileExists(const std::wstring& path) override {
        // The error_code form returns false for a path that can't be examined instead of throwing.
        std::error_code ec;
        return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
    }

    int Stored(const wchar_t* key) const {
        // The manager writes only row indexes and 0 or 1, so -999 can only mean never stored.
        auto it = values.find(Name(L"LANGUAGE", key));
        return it == values.end() ? -999 : it->second;
    }

    std::wstring abbreviation;
    std::map<std::wstring, int> values;

private:
    static std::wstring Name(const wchar_t* section, const wchar_t* key) {
        return std::wstring(section) + L"/" + key;
    }
};
