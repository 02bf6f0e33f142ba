// Where the keyboard looks for the program it hands over to: the system's folders in the system's
// order, never the current folder or any other relative place.
#include <gtest/gtest.h>

#include <set>

#include "ProgramSearch.h"

using namespace tastiq;

TEST(ProgramSearch, CompletePathsOnly) {
    for (const wchar_t* path : {L"C:\\Tools", L"c:/tools", L"\\\\server\\share"})
        EXPECT_TRUE(IsAbsoluteWindowsPath(path)) << path;
    for (const wchar_t* path :
         {L"", L".", L".\\bin", L"bin", L"\\tools", L"C:", L"C:tools", L"\\\\", L"\\\\\\x"})
        EXPECT_FALSE(IsAbsoluteWindowsPath(path)) << path;
}

TEST(ProgramSearch, FoldersInTheSystemsOrderWithoutRelativeOnes) {
    const auto folders =
        ProgramSearchFolders(L"C:\\Apps\\Tastiq", L"C:\\windows\\system32", L"C:\\windows",
                             L"C:\\Bin;.;;\"D:\\Quoted Tools\";tools;C:\\WINDOWS\\System32\\;"
                             L"\\\\srv\\share;\\rooted");
    const std::vector<std::wstring> expected = {L"C:\\Apps\\Tastiq", L"C:\\windows\\system32",
                                                L"C:\\windows",      L"C:\\Bin",
                                                L"D:\\Quoted Tools", L"\\\\srv\\share"};
    EXPECT_EQ(folders, expected);
    // A program folder that could not be read is left out; the rest stands.
    EXPECT_EQ(ProgramSearchFolders(L"", L"C:\\w\\s", L"C:\\w", L"").size(), 2u);
}

TEST(ProgramSearch, FirstExistingFileWins) {
    const std::vector<std::wstring> folders = {L"C:\\Apps\\Tastiq", L"C:\\windows\\system32", L"C:\\Bin\\"};
    std::set<std::wstring> files = {L"C:\\windows\\system32\\Brenvo.exe", L"C:\\Bin\\Brenvo.exe"};
    auto exists = [&files](const std::wstring& path) { return files.count(path) != 0; };
    EXPECT_EQ(FindProgram(folders, L"Brenvo.exe", exists), L"C:\\windows\\system32\\Brenvo.exe");
    files.insert(L"C:\\Apps\\Tastiq\\Brenvo.exe");
    EXPECT_EQ(FindProgram(folders, L"Brenvo.exe", exists), L"C:\\Apps\\Tastiq\\Brenvo.exe");
    files = {L"C:\\Bin\\Brenvo.exe"};
    EXPECT_EQ(FindProgram(folders, L"Brenvo.exe", exists), L"C:\\Bin\\Brenvo.exe");
    files.clear();
    EXPECT_EQ(FindProgram(folders, L"Brenvo.exe", exists), L"");
}
