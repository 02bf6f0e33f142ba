// The main window's release of plug-in module references (UM_CONTENTS_REMOVED): only references
// handed to a start are freed, each once; foreign and repeated values are refused and free nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ContentsModules.h"
#include "SkinHost.h"
#include "lxw/handles.h"

namespace {

// A module of our own that nothing else in the process holds: the stand-in skin beside the test.
std::wstring StandinModulePath() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"standin_skin.dll";
}

bool Loaded() { return ::GetModuleHandleW(L"standin_skin.dll") != nullptr; }

TEST(ContentsModules, OnlyReferencesHandedToAStartAreFreedEachOnce) {
    ASSERT_FALSE(Loaded());
    lxw::unique_hmodule item(
        ::LoadLibraryExW(StandinModulePath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    ASSERT_TRUE(item) << "no stand-in module beside the test";
    ScriboraHost::CContentsModules modules;

    const HMODULE first = modules.HandOut(item.get());
    const HMODULE second = modules.HandOut(item.get());
    ASSERT_EQ(first, item.get());
    ASSERT_EQ(second, item.get());
    EXPECT_EQ(modules.Outstanding(item.get()), 2);

    // Values another process may post: null, a module of the process never handed out, an address
    // inside the module that is not its handle, made-up numbers.
    const HMODULE foreign[] = {nullptr,
                               ::GetModuleHandleW(L"kernel32.dll"),
                               ::GetModuleHandleW(nullptr),
                               reinterpret_cast<HMODULE>(reinterpret_cast<char*>(item.get()) + 0x1000),
                               reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(0x12340000)),
                               reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(1))};
    for (HMODULE value : foreign) EXPECT_FALSE(modules.Release(value)) << value;
    EXPECT_EQ(modules.Outstanding(item.get()), 2);

    // Each handed-out reference is given back once; a third notice for the same handle is refused,
    // so the item's own reference keeps the module loaded.
    EXPECT_TRUE(modules.Release(item.get()));
    EXPECT_TRUE(modules.Release(item.get()));
    EXPECT_FALSE(modules.Release(item.get()));
    EXPECT_FALSE(modules.Release(item.get()));
    EXPECT_EQ(modules.Outstanding(item.get()), 0);
    EXPECT_TRUE(Loaded());

    // The item's reference is the last one.
    item.reset();
    EXPECT_FALSE(Loaded());
    // A handle that no longer names a module cannot be handed out.
    EXPECT_EQ(modules.HandOut(first), nullptr);
}

TEST(ContentsModules, ReferencesStillOutAreFreedWithTheList) {
    lxw::unique_hmodule item(
        ::LoadLibraryExW(StandinModulePath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    ASSERT_TRUE(item);
    {
        ScriboraHost::CContentsModules modules;
        ASSERT_NE(modules.HandOut(item.get()), nullptr);
        item.reset();
        EXPECT_TRUE(Loaded());  // the contents' reference holds it
    }
    EXPECT_FALSE(Loaded());
}

// The skin host gives the skin up in the one safe order: the layers that run the skin's code, the
// skin object, the module. The stand-in skin records its side of it.
TEST(SkinHost, LayersGoFirstThenTheSkinThenTheModule) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring record = std::wstring(temp) + L"skin_host_test_calls.txt";
    ::DeleteFileW(record.c_str());
    ::SetEnvironmentVariableW(L"SCRIBORA_STANDIN_SKIN_LOG", record.c_str());
    auto calls = [&record] {
        std::ifstream in{std::filesystem::path(record)};
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    std::vector<std::string> log;
    {
        ScriboraHost::CSkinHost skin;
        auto quiet = [](const std::wstring&) {};
        EXPECT_FALSE(skin.Load(L"standin_skin.dll", nullptr, quiet));  // never a bare name
        ASSERT_TRUE(skin.Load(StandinModulePath(), nullptr, quiet));
        ASSERT_NE(skin.Skin(), nullptr);
        EXPECT_TRUE(Loaded());
        skin.Unload([&] {
            log = calls();
            EXPECT_TRUE(Loaded());  // the layers go while the skin's code is there
        });
        EXPECT_FALSE(Loaded());
        EXPECT_EQ(skin.Skin(), nullptr);
    }
    ::SetEnvironmentVariableW(L"SCRIBORA_STANDIN_SKIN_LOG", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"Load", "InitializeSkin without host"}));
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"Load", "InitializeSkin without host", "Release", "Unload"}));
    ::DeleteFileW(record.c_str());
}

}  // namespace
