#pragma once
// The registrar: writes and removes registry keys described by declarative tables, the way a
// COM server registers its classes.
//
//   static constexpr lxcom::RegEntry kPen[] = {
//       {0, lxcom::RegKind::Key, L"Suite.Pen", L"Pen Class"},
//       {1, lxcom::RegKind::Key, L"CLSID", L"{...}"},
//       {0, lxcom::RegKind::NoRemoveKey, L"CLSID", nullptr},
//       {1, lxcom::RegKind::ForceRemoveKey, L"{...}", L"Pen Class"},
//       {2, lxcom::RegKind::Key, L"InprocServer32", L"%MODULE%"},
//       {3, lxcom::RegKind::Value, L"ThreadingModel", L"Apartment"},
//   };
//   lxcom::Registrar registrar(root);          // HKEY_CLASSES_ROOT, or HKCU\Software\Classes
//   registrar.AddReplacement(L"MODULE", path);
//   registrar.Register(kPen);
//
// Each entry is a key or a value; its depth counts from the root (0: directly under it), and a
// value or key belongs to the nearest key above it of one depth less. A key's data is its default
// value, a value's data its text (REG_SZ); both may name replacements as %NAME% (%% is one %).
// Registering creates every key and writes every value; a ForceRemove key is first deleted with
// everything below it, so that what it held before does not survive. Unregistering deletes a
// ForceRemove key whole; any other key has the entries below it removed first and is deleted
// when no subkey is left in it (a subkey someone else wrote keeps it); a NoRemove key is never
// deleted. Missing keys and values count as removed.

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lxw/handles.h"

namespace lxcom {

enum class RegKind { Key, NoRemoveKey, ForceRemoveKey, Value };

struct RegEntry {
    int depth;
    RegKind kind;
    const wchar_t* name;  // a value's null name is the key's default value
    const wchar_t* data;  // null: nothing written (a key without a default value)
};

class Registrar {
public:
    explicit Registrar(HKEY root) noexcept : m_root(root) {}

    void AddReplacement(std::wstring name, std::wstring value) {
        m_replacements.emplace_back(std::move(name), std::move(value));
    }

    // Text with the replacements made; false for an unknown name or a lone %.
    bool Expand(std::wstring_view text, std::wstring& out) const {
        out.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != L'%') {
                out += text[i];
                continue;
            }
            const size_t end = text.find(L'%', i + 1);
            if (end == std::wstring_view::npos) return false;
            const std::wstring_view name = text.substr(i + 1, end - i - 1);
            if (name.empty()) {
                out += L'%';
            } else {
                const std::wstring* value = Find(name);
                if (!value) return false;
                out += *value;
            }
            i = end;
        }
        return true;
    }

    // The first failure ends the run; what was written before it stays.
    HRESULT Register(std::span<const RegEntry> script) const { return Walk(m_root, script, 0, true); }
    // Goes on past a failure and returns the first one.
    HRESULT Unregister(std::span<const RegEntry> script) const { return Walk(m_root, script, 0, false); }

private:
    const std::wstring* Find(std::wstring_view name) const {
        for (const auto& [key, value] : m_replacements) {
            if (::CompareStringOrdinal(key.data(), static_cast<int>(key.size()), name.data(),
                                       static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
                return &value;
            }
        }
        return nullptr;
    }

    // The entries directly below: those of the given depth up to the first one of less depth.
    HRESULT Walk(HKEY parent, std::span<const RegEntry> entries, int depth, bool install) const {
        HRESULT first = S_OK;
        for (size_t i = 0; i < entries.size(); ++i) {
            const RegEntry& entry = entries[i];
            if (entry.depth < depth) break;
            if (entry.depth > depth) continue;  // below an earlier entry of this depth
            size_t end = i + 1;
            while (end < entries.size() && entries[end].depth > depth) ++end;
            const std::span<const RegEntry> below = entries.subspan(i + 1, end - i - 1);
            const HRESULT hr = install ? Write(parent, entry, below) : Remove(parent, entry, below);
            if (FAILED(hr)) {
                if (install) return hr;
                if (SUCCEEDED(first)) first = hr;
            }
        }
        return first;
    }

    HRESULT SetText(HKEY key, const wchar_t* name, const wchar_t* data) const {
        std::wstring text;
        if (!Expand(data, text)) return E_INVALIDARG;
        const LONG rc = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        return HRESULT_FROM_WIN32(rc);
    }

    HRESULT Write(HKEY parent, const RegEntry& entry, std::span<const RegEntry> below) const {
        if (entry.kind == RegKind::Value) return SetText(parent, entry.name, entry.data);
        std::wstring name;
        if (!Expand(entry.name, name)) return E_INVALIDARG;
        if (entry.kind == RegKind::ForceRemoveKey) {
            const LONG rc = ::RegDeleteTreeW(parent, name.c_str());
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(rc);
        }
        lxw::unique_hkey key;
        HKEY created = nullptr;
        LONG rc = ::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                    &created, nullptr);
        if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
        key.reset(created);
        if (entry.data) {
            const HRESULT hr = SetText(key.get(), nullptr, entry.data);
            if (FAILED(hr)) return hr;
        }
        return Walk(key.get(), below, entry.depth + 1, true);
    }

    HRESULT Remove(HKEY parent, const RegEntry& entry, std::span<const RegEntry> below) const {
        if (entry.kind == RegKind::Value) {
            const LONG rc = ::RegDeleteValueW(parent, entry.name);
            return rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
        }
        std::wstring name;
        if (!Expand(entry.name, name)) return E_INVALIDARG;
        if (entry.kind == RegKind::ForceRemoveKey) {
            const LONG rc = ::RegDeleteTreeW(parent, name.c_str());  // the key and all below it
            return rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
        }
        HKEY opened = nullptr;
        LONG rc = ::RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
        if (rc == ERROR_FILE_NOT_FOUND) return S_OK;
        if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
        lxw::unique_hkey key(opened);
        HRESULT hr = Walk(key.get(), below, entry.depth + 1, false);
        if (entry.kind == RegKind::NoRemoveKey) return hr;
        DWORD subkeys = 0;
        rc = ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
        key.reset();
        if (rc == ERROR_SUCCESS && subkeys == 0) {
            rc = ::RegDeleteKeyW(parent, name.c_str());
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && SUCCEEDED(hr))
                hr = HRESULT_FROM_WIN32(rc);
        }
        return hr;
    }

    HKEY m_root;
    std::vector<std::pair<std::wstring, std::wstring>> m_replacements;
};

}  // namespace lxcom
