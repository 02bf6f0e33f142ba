// Menu items on Windows: icons from a file and index and their grey copies, tooltips through the
// language files, programs started by full path and ended on the next click or with the host's
// job, and the exported path joiner.

#include <gtest/gtest.h>

#include <LxBoard/LangManager.h>
#include <LxBoard/LxBoardApp.h>
#include <LxBoard/MenuItem.h>

#include <shellapi.h>
#include <windows.h>

#include <lxw/handles.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../MenuLogic_p.h"
#include "FakeProfile.h"

namespace {

using BoardManagerInterface::CMenuItem;
using BoardManagerInterface::CMenuItemExec;

// GetModuleFileNameW fills path while the constructor's arguments are evaluated, before any text
// is read from it, and its result is the length. Cutting at the last backslash leaves the folder
// without a trailing separator, so callers add their own.
std::wstring ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    std::wstring p(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
    return p.substr(0, p.find_last_of(L'\\'));
}

// A folder under the temp path that lives as long as the object and is deleted with its contents.
// Items declared after it are destroyed before it.
class TempDir {
public:
    TempDir() {
        wchar_t base[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, base);
        static int counter = 0;
        // The process id keeps test programs that run at the same time apart, and the counter
        // keeps apart the folders of one process: lxmenu_1234_1, then lxmenu_1234_2. The temp path
        // already ends in a backslash, so none is added.
        m_path = std::wstring(base) + L"lxmenu_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                 std::to_wstring(++counter);
        ::CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TempDir() {
        std::wstring from = m_path + L'\0';  // double-terminated for the shell
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // With these flags the shell shows no prompt, error box or progress window, so an
        // unattended run cannot hang here.
        op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ::SHFileOperationW(&op);
    }
    const std::wstring& path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// One icon read into memory. Both vectors hold one entry per pixel in the same order; an empty
// colour vector means that no colour image could be read.
struct Pixels {
    std::vector<std::uint32_t> colour;
    std::vector<std::uint8_t> opaque;  // mask black
    int width = 0, height = 0;
};

// GetIconInfo creates two bitmaps that the caller must delete, so the wrappers take them before
// anything else can return. The icon itself stays with the caller. A null icon, or one without a
// colour bitmap, gives an empty result.
Pixels ReadIcon(HICON icon) {
    Pixels px;
    ICONINFO info = {};
    if (!icon || !::GetIconInfo(icon, &info)) return px;
    const lxw::unique_hbitmap colourBitmap(info.hbmColor), maskBitmap(info.hbmMask);
    BITMAP bm = {};
    if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bm, &bm)) {
        px.width = bm.bmWidth;
        px.height = bm.bmHeight;
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = bm.bmWidth;
        // A positive height asks for rows from the bottom up. Colour and mask are read with the
        // same header, so entry i means the same pixel in both.
        bi.bmiHeader.biHeight = bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        const lxw::WindowDC screen(nullptr);
        const HDC dc = screen.get();
        px.colour.resize(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
        std::vector<std::uint32_t> mask(px.colour.size());
        ::GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, px.colour.data(), &bi, DIB_RGB_COLORS);
        ::GetDIBits(dc, info.hbmMask, 0, bm.bmHeight, mask.data(), &bi, DIB_RGB_COLORS);
        // The mask arrives as 32-bit pixels too. A black mask pixel is one where the icon is
        // drawn; the top byte carries no colour and is left out of the test.
        for (std::uint32_t m : mask) px.opaque.push_back((m & 0xFFFFFF) == 0);
    }
    return px;
}

// Gets the reference picture straight from the system call, without the item's own lookup. An
// index that the file does not have leaves icon null and so gives empty pixels.
Pixels ExtractPixels(const std::wstring& file, int index) {
    HICON icon = nullptr;
    ::ExtractIconExW(file.c_str(), index, &icon, nullptr, 1);
    Pixels px = ReadIcon(icon);
    if (icon) ::DestroyIcon(icon);
    return px;
}

// Takes a copy, so the caller can still compare with the colours before greying. The grey icon of
// an item is expected to match this rule applied to its normal icon.
Pixels Greyed(Pixels px) {
    lxboard::menu::GreyPixels(px.colour.data(), px.colour.size(), px.opaque.data());
    return px;
}

// An item with no behaviour of its own, to look at the base's icons and texts.
class PlainItem : public CMenuItem {
public:
    PlainItem(BoardContentsInterface::IProfile* p, const wchar_t* def) : CMenuItem(p, def) {}
    BOOL Action() override { return FALSE; }
    BOOL IsActived() override { return FALSE; }
    BOOL IsEnabled() override { return TRUE; }
};

std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    return std::wstring(buffer, ::GetSystemDirectoryW(buffer, MAX_PATH));
}

TEST(MenuIcons, FromFileAndIndexWithGreyCopies) {
    const std::wstring shell32 = SystemFolder() + L"\\shell32.dll";
    // An index of -1 with no arrays asks only for the number of icons. The highest index used
    // below is 6, so at least 7 are needed.
    ASSERT_GE(::ExtractIconExW(shell32.c_str(), -1, nullptr, nullptr, 0), 7u)
        << "the system's shell32.dll carries the icons this test uses";
    TempDir profileDir;
    // The copy gets a name of its own, so that finding "tools.dll" shows that the profile's folder
    // was searched.
    ASSERT_TRUE(::CopyFileW(shell32.c_str(), (profileDir / L"tools.dll").c_str(), FALSE));
    const std::wstring tools = profileDir / L"tools.dll";

    {
        PlainItem item(new FakeProfile(profileDir.path(), {{L"icon", L"\"tools.dll\" 3,4,5,6"}}), nullptr);
        // State n is expected to show index 3 + n: state 0 shows icon 3 and state 3 shows icon 6.
        for (int state = 0; state < 4; ++state) {
            const Pixels got = ReadIcon(item.GetIcon(static_cast<CMenuItem::State>(state)));
            ASSERT_FALSE(got.colour.empty()) << "state " << state;
            EXPECT_EQ(got.colour, ExtractPixels(tools, 3 + state).colour) << "state " << state;
        }
        // 4 lies just past the last state and must give null rather than read beyond the four
        // icons.
        EXPECT_EQ(item.GetIcon(static_cast<CMenuItem::State>(4)), nullptr);
    }
    {
        // The disabled index has no comma after it: both disabled states are grey copies.
        PlainItem item(new FakeProfile(profileDir.path(), {{L"icon", L"\"tools.dll\" 3,4"}}), nullptr);
        const Pixels normal = ReadIcon(item.GetIcon(CMenuItem::Normal));
        ASSERT_FALSE(normal.colour.empty());
        EXPECT_EQ(normal.colour, ExtractPixels(tools, 3).colour);
        const Pixels disabled = ReadIcon(item.GetIcon(CMenuItem::Disabled));
        EXPECT_EQ(disabled.colour, Greyed(normal).colour);
        EXPECT_EQ(disabled.opaque, normal.opaque);
        // Without this check the grey comparison would also hold for an icon that greying does not
        // change.
        EXPECT_NE(disabled.colour, normal.colour);
        // There is no third entry, so the active state repeats index 3 of the normal one, and its
        // disabled form is the same grey copy.
        EXPECT_EQ(ReadIcon(item.GetIcon(CMenuItem::Actived)).colour, normal.colour);
        EXPECT_EQ(ReadIcon(item.GetIcon(CMenuItem::ActivedDisabled)).colour, disabled.colour);
    }
    {
        // A bare system name is found where the system keeps it.
        PlainItem item(new FakeProfile(profileDir.path(), {{L"icon", L"\"shell32.dll\" 5"}}), nullptr);
        EXPECT_EQ(ReadIcon(item.GetIcon(CMenuItem::Normal)).colour, ExtractPixels(shell32, 5).colour);
    }
}

TEST(MenuIcons, ProgramWithoutIconsShowsItsShellIcon) {
    TempDir profileDir;
    ASSERT_TRUE(::CopyFileW((ExeFolder() + L"\\menu_test_waiter.exe").c_str(),
                            (profileDir / L"app.exe").c_str(), FALSE));
    // The quotes belong to the profile value and have to be removed before the name is joined onto
    // the folder.
    PlainItem item(new FakeProfile(profileDir.path(), {{L"action", L"\"app.exe\""}}), nullptr);
    const Pixels normal = ReadIcon(item.GetIcon(CMenuItem::Normal));
    ASSERT_FALSE(normal.colour.empty());
    // The shell is asked for an open-state icon here, which may differ from the normal one, so the
    // test only requires that there is one.
    EXPECT_FALSE(ReadIcon(item.GetIcon(CMenuItem::Actived)).colour.empty());
    EXPECT_EQ(ReadIcon(item.GetIcon(CMenuItem::Disabled)).colour, Greyed(normal).colour);

    // No profile: no icons, no text, nothing to run.
    CMenuItemExec none(nullptr, nullptr);
    EXPECT_EQ(none.GetIcon(CMenuItem::Normal), nullptr);
    EXPECT_FALSE(none.IsEnabled());
    EXPECT_FALSE(none.Action());
    // Starting at -1 shows that the 0 checked below was written by the call.
    int length = -1;
    EXPECT_TRUE(none.GetDescription(nullptr, &length));
    EXPECT_EQ(length, 0);
}

// SHGFI_ICON hands over an icon that the caller must destroy. A file or address for which the
// shell gives none yields empty pixels.
Pixels ShellPixels(const std::wstring& file) {
    SHFILEINFOW info = {};
    if (!::SHGetFileInfoW(file.c_str(), 0, &info, sizeof info, SHGFI_ICON)) return {};
    Pixels px = ReadIcon(info.hIcon);
    ::DestroyIcon(info.hIcon);
    return px;
}

TEST(MenuIcons, WebAddressShowsTheBrowsersIcon) {
    // The browser named by the registered open command of web pages, read here on its own.
    wchar_t command[1024] = {};
    // The size is in bytes and leaves out the last character, which stays zero and ends the text.
    DWORD size = sizeof command - sizeof(wchar_t);
    ASSERT_EQ(::RegGetValueW(HKEY_CLASSES_ROOT, L"htmlfile\\shell\\open\\command", nullptr, RRF_RT_REG_SZ,
                             nullptr, command, &size),
              ERROR_SUCCESS);
    const std::wstring browser = lxboard::menu::ExecutableOfOpenCommand(command);
    ASSERT_FALSE(browser.empty()) << "no browser registered";
    // This is a precondition: the browser's icon is a fall-back, so if the shell had an icon for
    // the address itself, the comparison below would test the wrong step.
    ASSERT_TRUE(ShellPixels(L"http://example.org/").colour.empty())
        << "the shell gives web addresses an icon of their own here";
    const Pixels expected = ShellPixels(browser);
    ASSERT_FALSE(expected.colour.empty());

    TempDir dir;
    PlainItem item(new FakeProfile(dir.path(), {{L"action", L"http://example.org/"}}), nullptr);
    EXPECT_EQ(ReadIcon(item.GetIcon(CMenuItem::Normal)).colour, expected.colour);
    CMenuItemExec exec(
        new FakeProfile(dir.path(), {{L"action", L"http://example.org/"}, {L"action_type", L"run/run"}}),
        nullptr);
    // An enabled item is no promise of a start: the address resolves to no program file, so Action
    // still returns FALSE.
    EXPECT_TRUE(exec.IsEnabled());
    EXPECT_FALSE(exec.Action()) << "a web address is no program";
}

// Reads a text by the two-call rule. The first call gives the length without terminator, the
// second writes the text and its terminator, and the final resize drops the terminator: "Pen"
// reports 3, needs 4 characters and is cut back to 3.
std::wstring Description(CMenuItem& item) {
    int length = 0;
    if (!item.GetDescription(nullptr, &length)) return L"(failed)";
    std::wstring text(static_cast<std::size_t>(length) + 1, L'#');
    if (!item.GetDescription(text.data(), nullptr)) return L"(failed)";
    text.resize(static_cast<std::size_t>(length));
    return text;
}

TEST(MenuDescription, LanguageReferencesFollowTheCurrentLanguage) {
    // The shipped files, from the Language folder that the build puts beside the library.
    TempDir dir;
    const std::wstring languageDir = dir / L"Language";
    ::CreateDirectoryW(languageDir.c_str(), nullptr);
    for (const wchar_t* name : {L"english.txt", L"korean.txt", L"arabic.txt"}) {
        ASSERT_TRUE(::CopyFileW((LxBoardFolder() + L"\\Language\\" + name).c_str(),
                                (languageDir + L"\\" + name).c_str(), FALSE))
            << "missing shipped language file";
    }
    LxBoardStartup();
    CLangManager* lang = CLangManager::GetInstanceFor(LxBoardModule());
    ASSERT_TRUE(lang->SetFolder(languageDir.c_str()));

    PlainItem pen(new FakeProfile(dir.path(), {{L"description", L"LANG://msg_item_normal_pen"}}), nullptr);
    PlainItem plain(new FakeProfile(dir.path(), {{L"description", L"language://MSG_ITEM_UNDO"}}), nullptr);
    struct Case {
        int language;
        const wchar_t* pen;
    } cases[] = {{4, L"\xD39C"}, {27, L"\x0642\x0644\x0645"}, {0, L"Pen"}};
    // The items are built once, before the language changes. A text fixed at construction would
    // fail here, so it has to be looked up when it is asked for.
    for (const Case& c : cases) {
        ASSERT_TRUE(lang->SetLanguage(c.language)) << c.language;
        EXPECT_EQ(Description(pen), c.pen) << c.language;
        EXPECT_EQ(Description(plain), L"language://MSG_ITEM_UNDO");
    }
    EXPECT_TRUE(lang->SetLanguage(27));
    EXPECT_TRUE(lang->IsRightToLeft());

    // A bounded copy: two characters, no terminator.
    lang->SetLanguage(0);
    // The '#' filling shows which characters were written: with a length of 2 only "Pe" arrives
    // and the third character stays '#'.
    wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
    int length = 2;
    EXPECT_TRUE(pen.GetDescription(buffer, &length));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::wstring(buffer, 3), L"Pe#");
}

// Looks once at the start and again after each pause of 50 ms, so a limit of 500 gives 11 looks.
// The time is counted in pauses, not measured.
bool WaitForFile(const std::wstring& path, DWORD ms) {
    for (DWORD waited = 0; waited <= ms; waited += 50) {
        if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        ::Sleep(50);
    }
    return false;
}

// Takes the bytes as they are, up to 4096 characters. ReadFile counts bytes, hence the division:
// 24 bytes are 12 characters. A file that cannot be opened gives a marker text, which then shows
// up in the failed comparison.
std::wstring ReadUtf16(const std::wstring& path) {
    const lxw::unique_file f(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!f) return L"(unreadable)";
    std::wstring text(4096, L'\0');
    DWORD got = 0;
    ::ReadFile(f.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &got, nullptr);
    text.resize(got / sizeof(wchar_t));
    return text;
}

TEST(MenuExec, StartsByQuotedFullPathStopsAndRestarts) {
    TempDir work;
    const std::wstring out = work / L"cmd.txt";
    // A command shell would split this at "&" and replace %PATH%. The text must reach the program
    // unchanged, which shows that no shell stands in between.
    const std::wstring parameters = L"--out \"" + out + L"\" a&b \"c d\" %PATH%";
    CMenuItemExec item(
        new FakeProfile(work.path(), {{L"action", L"menu_test_waiter.exe"}, {L"parameters", parameters}}),
        nullptr);
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_FALSE(item.IsActived());

    ASSERT_TRUE(item.Action());
    ASSERT_TRUE(WaitForFile(out, 10000));
    // The program writes its own command line to the file: the quoted full path, one space, then
    // the parameters.
    EXPECT_EQ(ReadUtf16(out), L"\"" + ExeFolder() + L"\\menu_test_waiter.exe\" " + parameters);
    EXPECT_TRUE(item.IsActived());
    const DWORD firstPid = ::GetProcessId(item.GetProcess());
    // The test opens its own handle before the second click, so it can wait for the end whatever
    // the item does with its handle. While this handle is open the system cannot give the process
    // id to another process, which the comparison with firstPid below relies on.
    const lxw::unique_handle first(::OpenProcess(SYNCHRONIZE, FALSE, firstPid));
    ASSERT_TRUE(first);

    EXPECT_TRUE(item.Action());  // a second click ends it
    EXPECT_FALSE(item.IsActived());
    EXPECT_EQ(::WaitForSingleObject(first.get(), 10000), WAIT_OBJECT_0);

    ::DeleteFileW(out.c_str());
    EXPECT_TRUE(item.Action());  // and a third starts it again
    // The file was deleted after the first run, so seeing it again proves that a new process wrote
    // it.
    EXPECT_TRUE(WaitForFile(out, 10000));
    EXPECT_TRUE(item.IsActived());
    EXPECT_NE(::GetProcessId(item.GetProcess()), firstPid);
    // Ends the second run, so that no program is left running when the test is over.
    EXPECT_TRUE(item.Action());
    EXPECT_FALSE(item.IsActived());
}

TEST(MenuExec, ProfileFolderFirstAndNeverTheCurrentDirectory) {
    TempDir profileDir, cwdDir;
    const std::wstring waiter = ExeFolder() + L"\\menu_test_waiter.exe";
    ASSERT_TRUE(::CopyFileW(waiter.c_str(), (profileDir / L"menu_test_waiter.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(waiter.c_str(), (cwdDir / L"cwd_only.exe").c_str(), FALSE));

    {
        // The profile's own copy wins over the one in the program's folder.
        const std::wstring out = profileDir / L"which.txt";
        CMenuItemExec item(new FakeProfile(profileDir.path(), {{L"action", L"menu_test_waiter.exe"},
                                                               {L"parameters", L"--out \"" + out + L"\""},
                                                               {L"action_type", L"run/run"}}),
                           nullptr);
        ASSERT_TRUE(item.Action());
        ASSERT_TRUE(WaitForFile(out, 10000));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // line begins with the quoted path in the profile's folder.
        EXPECT_EQ(ReadUtf16(out).rfind(L"\"" + profileDir.path() + L"\\menu_test_waiter.exe\"", 0), 0u);
        // A running program's file cannot be deleted, so the copy has to end before profileDir is
        // removed.
        EXPECT_TRUE(item.Action());
    }

    // The current directory belongs to the whole process. It is put back after the loop, for later
    // tests and because a folder in use as current directory cannot be removed.
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(cwdDir.path().c_str()));
    const std::wstring out = cwdDir / L"ran.txt";
    // Both folders lead to a relative candidate that the current directory would complete: the
    // empty one is reported as null, the other is no full path.
    for (const wchar_t* folder : {L"", L"relative"}) {
        CMenuItemExec item(new FakeProfile(folder, {{L"action", L"cwd_only.exe"},
                                                    {L"parameters", L"--out \"" + out + L"\""},
                                                    {L"action_type", L"run/run"}}),
                           nullptr);
        EXPECT_TRUE(item.IsEnabled());
        EXPECT_FALSE(item.Action()) << "started a program from the current directory";
        EXPECT_EQ(item.GetProcess(), nullptr);
    }
    ::SetCurrentDirectoryW(saved);
    // The missing file confirms the refusal: had a program started after all, it would have
    // written its command line here.
    EXPECT_FALSE(WaitForFile(out, 500));
}

TEST(MenuExec, JobEndsTiedProgramsWithTheHost) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    lxw::unique_handle inRead, inWrite, outRead, outWrite;
    // Both pipes start out inheritable, then the ends kept by the test are made private again. If
    // the host inherited inWrite, it would hold its own input open and closing it here would not
    // end it.
    ASSERT_TRUE(::CreatePipe(inRead.put(), inWrite.put(), &sa, 0));
    ASSERT_TRUE(::CreatePipe(outRead.put(), outWrite.put(), &sa, 0));
    ::SetHandleInformation(inWrite.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);

    TempDir work;
    const std::wstring host = ExeFolder() + L"\\menu_test_host.exe";
    // CreateProcessW may write into the command line, so it is passed as a modifiable string.
    std::wstring commandLine = L"\"" + host + L"\" \"" + work.path() + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead.get();
    si.hStdOutput = outWrite.get();
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessW(host.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &si, &pi));
    const lxw::unique_handle process(pi.hProcess), thread(pi.hThread);
    // The host has its own copies of these ends now. If outWrite stayed open here, the read below
    // would wait forever should the host end without printing.
    inRead.reset();
    outWrite.reset();

    char line[64] = {};
    DWORD got = 0, total = 0;
    // A pipe may deliver the line in pieces, so they are gathered until the newline. At most 63
    // bytes are read, which leaves the last zero in place for sscanf.
    while (total < sizeof line - 1 &&
           ::ReadFile(outRead.get(), line + total, sizeof line - 1 - total, &got, nullptr) && got) {
        total += got;
        if (std::memchr(line, '\n', total)) break;
    }
    unsigned long tiedPid = 0, loosePid = 0;
    ASSERT_EQ(std::sscanf(line, "%lu %lu", &tiedPid, &loosePid), 2) << line;
    // Both processes are opened while the host still runs, so the printed ids surely name them.
    // SYNCHRONIZE is for waiting, PROCESS_TERMINATE for the clean-up at the end.
    const lxw::unique_handle tied(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, tiedPid));
    const lxw::unique_handle loose(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, loosePid));
    ASSERT_TRUE(tied);
    ASSERT_TRUE(loose);
    // A wait of 0 ms only asks for the state. The program must still be running here, or its end
    // below would prove nothing about the host.
    EXPECT_EQ(::WaitForSingleObject(tied.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // This is the last write end, so the host's read loop sees the end of its input and the host
    // returns without destroying its items.
    inWrite.reset();  // the host ends
    EXPECT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(::WaitForSingleObject(tied.get(), 10000), WAIT_OBJECT_0) << "tied program outlived the host";
    // Here the timeout is the wanted result. No job ends this program, so the test has to do it
    // below.
    EXPECT_EQ(::WaitForSingleObject(loose.get(), 500), static_cast<DWORD>(WAIT_TIMEOUT))
        << "a run/run program ended with the host";

    ::TerminateProcess(tied.get(), 0);
    ::TerminateProcess(loose.get(), 0);
    ::WaitForSingleObject(loose.get(), 5000);
}

TEST(MenuPaths, ChangeFilePathTwoCallGetter) {
    using BoardContentsInterface::ChangeFilePath;
    const int n = ChangeFilePath(L"C:\\Board\\Profiles", L"..\\Tools\\app.exe", nullptr, 0);
    // The length leaves out the terminator: "C:\Board\Tools\app.exe" has 22 characters.
    ASSERT_EQ(n, 22);
    std::wstring out(static_cast<std::size_t>(n) + 1, L'#');
    EXPECT_EQ(ChangeFilePath(L"C:\\Board\\Profiles", L"..\\Tools\\app.exe", out.data(), n + 1), n);
    // One character more than n was passed, so the terminator fits too; the comparison includes
    // it.
    EXPECT_EQ(out, std::wstring(L"C:\\Board\\Tools\\app.exe") + L'\0');
    // "C:\a": the ".." is dropped at the drive root.
    EXPECT_EQ(ChangeFilePath(L"C:\\", L"..\\a", nullptr, 0), 4);
}

}  // namespace
