// The registrar against a scratch key of the current user, standing in for HKEY_CLASSES_ROOT.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lxcom/registrar.h"

namespace {

// SetUp and TearDown delete this whole tree, so it must name a key that nothing else uses. Being
// under the current user, it needs no administrator rights.
constexpr wchar_t kScratch[] = L"Software\\ScriboraLxComRegistrarTest";

using lxcom::RegEntry;
using lxcom::RegKind;

// A class the way a server registers it: ProgID, NoRemove CLSID, ForceRemove class key.
constexpr RegEntry kClass[] = {
    {0, RegKind::Key, L"Suite.Pen.1", L"Pen Class"},
    {1, RegKind::Key, L"CLSID", L"{11111111-2222-3333-4444-555555555555}"},
    {0, RegKind::NoRemoveKey, L"CLSID", nullptr},
    {1, RegKind::ForceRemoveKey, L"{11111111-2222-3333-4444-555555555555}", L"Pen Class"},
    {2, RegKind::Key, L"InprocServer32", L"%MODULE%"},
    {3, RegKind::Value, L"ThreadingModel", L"Apartment"},
    {2, RegKind::Key, L"Programmable", nullptr},
    {2, RegKind::Value, L"AppID", L"%APPID%"},
    {2, RegKind::Value, L"Share", L"100%% %appid%"},
};

// Gives each test an empty root key and helpers that read and write below it with paths relative
// to that root.
class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
        // The tree is deleted first in case an interrupted run left it behind. That result is
        // ignored, since the key is normally absent.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    m_root.put(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is closed before the tree is deleted.
        m_root.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    }
    bool Exists(const wchar_t* path) const {
        lxw::unique_hkey key;
        return ::RegOpenKeyExW(m_root.get(), path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
    }
    // The text of a value, or "<none>".
    std::wstring Text(const wchar_t* path, const wchar_t* name) const {
        wchar_t buffer[256] = {};
        DWORD size = sizeof(buffer);
        if (::RegGetValueW(m_root.get(), path, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
            ERROR_SUCCESS) {
            return L"<none>";
        }
        return buffer;
    }
    // Counts direct subkeys or values, the default value included if it is set. A missing key also
    // gives 0, so a zero proves nothing about existence without Exists.
    DWORD Count(const wchar_t* path, bool values) const {
        lxw::unique_hkey key;
        if (::RegOpenKeyExW(m_root.get(), path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return 0;
        DWORD subkeys = 0, valueCount = 0;
        ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &valueCount,
                           nullptr, nullptr, nullptr, nullptr);
        return values ? valueCount : subkeys;
    }
    void Put(const wchar_t* path, const wchar_t* name, const wchar_t* text) {
        lxw::unique_hkey key;
        // Creates missing parent keys on the way, so a nested path can be given at once.
        ASSERT_EQ(
            ::RegCreateKeyExW(m_root.get(), path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
        // The size is in bytes and includes the final zero: "old" takes (3 + 1) * 2 = 8.
        ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                   static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    lxw::unique_hkey m_root;
};

constexpr wchar_t kClassKey[] = L"CLSID\\{11111111-2222-3333-4444-555555555555}";

TEST_F(RegistrarTest, RegistersKeysValuesAndReplacements) {
    lxcom::Registrar registrar(m_root.get());
    registrar.AddReplacement(L"MODULE", L"C:\\x\\pen.dll");
    registrar.AddReplacement(L"APPID", L"{AAAAAAAA-0000-0000-0000-000000000001}");
    // The number at the start of each entry is its depth. ThreadingModel at 3 lands in
    // InprocServer32, while AppID at 2 goes back to the class key although Programmable comes just
    // before it.
    ASSERT_EQ(registrar.Register(kClass), S_OK);
    EXPECT_EQ(Text(L"Suite.Pen.1", nullptr), L"Pen Class");
    EXPECT_EQ(Text(L"Suite.Pen.1\\CLSID", nullptr), L"{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(Text(kClassKey, nullptr), L"Pen Class");
    const std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
    EXPECT_EQ(Text(server.c_str(), nullptr), L"C:\\x\\pen.dll");
    EXPECT_EQ(Text(server.c_str(), L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(Text(kClassKey, L"AppID"), L"{AAAAAAAA-0000-0000-0000-000000000001}");
    // Doubled percent signs shrink to one, and %appid% finds the replacement added as APPID.
    EXPECT_EQ(Text(kClassKey, L"Share"), L"100% {AAAAAAAA-0000-0000-0000-000000000001}") << "%% and any case";
    const std::wstring programmable = std::wstring(kClassKey) + L"\\Programmable";
    EXPECT_TRUE(Exists(programmable.c_str()));
    EXPECT_EQ(Count(programmable.c_str(), true), 0u) << "a key without data has no default value";

    // Twice leaves one set.
    ASSERT_EQ(registrar.Register(kClass), S_OK);
    // Suite.Pen.1 and CLSID; the empty path opens the root itself.
    EXPECT_EQ(Count(L"", false), 2u);
    EXPECT_EQ(Count(L"CLSID", false), 1u);
    // The subkeys are InprocServer32 and Programmable. The three values are the default text,
    // AppID and Share.
    EXPECT_EQ(Count(kClassKey, false), 2u);
    EXPECT_EQ(Count(kClassKey, true), 3u);
}

TEST_F(RegistrarTest, ForceRemoveReplacesAStaleKeyWhole) {
    // Plants a leftover value and subkey inside the class key and a neighbour beside it.
    // ForceRemove must clear the first two, while the neighbour stays because CLSID itself is a
    // NoRemove key.
    Put(kClassKey, L"Stale", L"left over");
    const std::wstring old = std::wstring(kClassKey) + L"\\Old";
    Put(old.c_str(), nullptr, L"old");
    Put(L"CLSID\\{99999999-0000-0000-0000-000000000000}", nullptr, L"a neighbour");
    lxcom::Registrar registrar(m_root.get());
    registrar.AddReplacement(L"MODULE", L"m");
    registrar.AddReplacement(L"APPID", L"a");
    // The class key is emptied before its new entries are written, so AppID is present afterwards
    // and Stale is not.
    ASSERT_EQ(registrar.Register(kClass), S_OK);
    EXPECT_EQ(Text(kClassKey, L"Stale"), L"<none>");
    EXPECT_FALSE(Exists(old.c_str()));
    EXPECT_EQ(Text(kClassKey, L"AppID"), L"a");
    EXPECT_EQ(Text(L"CLSID\\{99999999-0000-0000-0000-000000000000}", nullptr), L"a neighbour");
}

TEST_F(RegistrarTest, UnregisterRemovesOursAndKeepsNoRemoveAndForeignSubkeys) {
    lxcom::Registrar registrar(m_root.get());
    registrar.AddReplacement(L"MODULE", L"m");
    registrar.AddReplacement(L"APPID", L"a");
    ASSERT_EQ(registrar.Register(kClass), S_OK);
    // The same table drives removal, so it must describe the same keys that Register wrote.
    ASSERT_EQ(registrar.Unregister(kClass), S_OK);
    EXPECT_FALSE(Exists(L"Suite.Pen.1"));
    EXPECT_FALSE(Exists(kClassKey));
    EXPECT_TRUE(Exists(L"CLSID")) << "NoRemove";
    // A second run finds its keys already gone and still succeeds, so unregistering can be
    // repeated.
    EXPECT_EQ(registrar.Unregister(kClass), S_OK) << "nothing left to remove is no failure";

    // A plain key that holds someone else's subkey stays, without our entries.
    ASSERT_EQ(registrar.Register(kClass), S_OK);
    // This subkey is not in the table. It keeps Suite.Pen.1 alive, while the CLSID subkey from the
    // table is still removed.
    Put(L"Suite.Pen.1\\Theirs", nullptr, L"x");
    ASSERT_EQ(registrar.Unregister(kClass), S_OK);
    EXPECT_TRUE(Exists(L"Suite.Pen.1\\Theirs"));
    EXPECT_FALSE(Exists(L"Suite.Pen.1\\CLSID"));
    // The foreign subkey under the ProgID does not stop the removal of the class key.
    EXPECT_FALSE(Exists(kClassKey));
}

TEST_F(RegistrarTest, RegisterStopsAtTheFirstFailureAndKeepsWhatWasWritten) {
    // The middle entry cannot be expanded, because no replacement named UNKNOWN is added.
    constexpr RegEntry script[] = {
        {0, RegKind::Key, L"First", L"1"},
        {0, RegKind::Key, L"Second", L"%UNKNOWN%"},
        {0, RegKind::Key, L"Third", L"3"},
    };
    lxcom::Registrar registrar(m_root.get());
    std::wstring out;
    // A single percent sign without a partner is an error, not literal text; a literal one is
    // written as %%.
    EXPECT_FALSE(registrar.Expand(L"50%", out));
    EXPECT_FALSE(registrar.Expand(L"%UNKNOWN%", out));
    // There is no rollback: First stays written, and Third is never reached. A caller that wants a
    // clean state after a failure has to unregister.
    EXPECT_EQ(registrar.Register(script), E_INVALIDARG);
    EXPECT_EQ(Text(L"First", nullptr), L"1");
    EXPECT_FALSE(Exists(L"Third"));
}

}  // namespace
