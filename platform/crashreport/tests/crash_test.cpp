/*
 * Exercises the crash reporter's install, uninstall and error-text calls in the test process, then
 * checks real crash reports made by a second process. A fault ends the process it happens in, so
 * the parent test starts this same executable again with a filter that picks one disabled test,
 * and hands over the folder and the kind of fault through two environment variables. That child
 * installs the reporter and faults. The parent then reads the exit code, dump, text, screenshot
 * and archive from the folder. Reporter state is process-wide, so each in-process test has to end
 * uninstalled.
 */
#include <cxxabi.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <dbghelp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "lxcrash/LxCrash.h"
#include "lxw/handles.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kFolderVar[] = L"LXCRASH_TEST_FOLDER";
constexpr wchar_t kModeVar[] = L"LXCRASH_TEST_MODE";

// Gives a path that does not exist yet rather than an empty folder: tag "errors" in process 1234
// becomes lxcrash-errors-1234 under the temp folder. The process id keeps parallel runs apart, and
// is also why a child must be told its folder instead of working it out.
fs::path FreshFolder(const std::wstring& tag) {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    fs::path p = fs::path(temp) / (L"lxcrash-" + tag + L"-" + std::to_wstring(::GetCurrentProcessId()));
    std::error_code ec;
    // With the error code, a removal that fails is ignored instead of throwing.
    fs::remove_all(p, ec);
    return p;
}

// The record keeps a raw pointer into folder, so the caller's string must outlive every use of the
// record. Pass a named string, not a temporary.
LXCRASH_INSTALL_INFO ValidInfo(const std::wstring& folder) {
    LXCRASH_INSTALL_INFO info{};
    info.cb = sizeof info;
    // The name and version are repeated as literals in the child test's checks of crashinfo.txt;
    // change them together.
    info.appName = L"LxCrashTest";
    info.appVersion = L"2.5.1";
    info.mailTo = L"support@example.invalid";
    info.mailSubject = L"LxCrashTest 2.5.1 Error Report";
    info.transportPriority[LXCRASH_TRANSPORT_HTTP] = 3;
    info.transportPriority[LXCRASH_TRANSPORT_SMTP] = 2;
    info.transportPriority[LXCRASH_TRANSPORT_MAPI] = 1;
    info.flags = LXCRASH_FLAG_HTTP_BINARY | LXCRASH_FLAG_DONT_SEND | LXCRASH_FLAG_ZIP_ARCHIVES;
    info.reportFolder = folder.c_str();
    return info;
}

std::wstring LastErrorText() {
    wchar_t text[512];
    LxCrashGetLastErrorText(text, 512);
    return text;
}

// A file that is missing or cannot be opened reads as an empty string, so the caller's content
// checks fail instead of an exception. Binary mode keeps the bytes and sizes exact.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies with memcpy because file fields can sit at unaligned offsets, such as the bitmap size at
// byte 2. A read past the end gives a zeroed value.
template <typename T>
T ReadAt(const std::string& bytes, size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

TEST(LxCrash, InstallRejectsBadRecordsWithAnErrorText) {
    fs::path root = FreshFolder(L"errors");
    fs::create_directories(root);
    std::ofstream(root / "plain-file") << "x";
    const std::wstring blocked = (root / "plain-file" / "reports").wstring();
    const std::wstring good = (root / "reports").wstring();

    struct Case {
        const char* name;
        std::function<void(LXCRASH_INSTALL_INFO&)> change;
        int expected;
    };
    // Each entry spoils one field of a valid record. The last lambda holds a reference to blocked,
    // which therefore has to live as long as the table.
    const Case cases[] = {
        {"size zero", [](auto& i) { i.cb = 0; }, LXCRASH_E_INVALIDARG},
        {"short record", [](auto& i) { i.cb = sizeof(LXCRASH_INSTALL_INFO) - sizeof(DWORD); },
         LXCRASH_E_INVALIDARG},
        {"no name", [](auto& i) { i.appName = nullptr; }, LXCRASH_E_INVALIDARG},
        {"empty name", [](auto& i) { i.appName = L""; }, LXCRASH_E_INVALIDARG},
        {"folder below a file", [&](auto& i) { i.reportFolder = blocked.c_str(); }, LXCRASH_E_FOLDER},
    };
    EXPECT_EQ(LxCrashInstall(nullptr), LXCRASH_E_INVALIDARG);
    EXPECT_FALSE(LastErrorText().empty());
    for (const Case& c : cases) {
        // Built anew for each case, so that one case's change does not carry over to the next.
        LXCRASH_INSTALL_INFO info = ValidInfo(good);
        c.change(info);
        EXPECT_EQ(LxCrashInstall(&info), c.expected) << c.name;
        EXPECT_FALSE(LastErrorText().empty()) << c.name;
        // Both a probe and a cleanup: an install that wrongly succeeded would return another code
        // here and be undone before the next case.
        EXPECT_EQ(LxCrashUninstall(), LXCRASH_E_NOT_INSTALLED) << c.name << ": left installed";
    }
    EXPECT_FALSE(fs::exists(root / "reports"));

    // The text is cut to the buffer and stays terminated; its full length is returned.
    const int length = LxCrashGetLastErrorText(nullptr, 0);
    // More than 8 characters guarantees that the 8-element buffer below forces a cut.
    ASSERT_GT(length, 8);
    wchar_t small[8];
    // The filler leaves no null in the buffer, so a length of 7 shows that the call itself wrote
    // seven characters and a terminator at index 7.
    std::wmemset(small, L'#', 8);
    EXPECT_EQ(LxCrashGetLastErrorText(small, 8), length);
    EXPECT_EQ(std::wcslen(small), 7u);
    fs::remove_all(root);
}

// These two handlers serve as recognisable addresses: the test compares pointers to see who is
// installed.
LONG WINAPI OuterFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
void OuterTerminate() { std::abort(); }

TEST(LxCrash, SecondInstallFailsAndUninstallPutsBackTheHandlers) {
    fs::path root = FreshFolder(L"handlers");
    const std::wstring folder = (root / "a" / "b").wstring();
    LPTOP_LEVEL_EXCEPTION_FILTER original = ::SetUnhandledExceptionFilter(OuterFilter);
    std::terminate_handler originalTerminate = std::set_terminate(OuterTerminate);

    LXCRASH_INSTALL_INFO info = ValidInfo(folder);
    ASSERT_EQ(LxCrashInstall(&info), LXCRASH_OK) << fs::path(LastErrorText()).string();
    EXPECT_TRUE(fs::is_directory(folder)) << "missing parents are created";
    EXPECT_EQ(LxCrashInstall(&info), LXCRASH_E_ALREADY_INSTALLED);
    EXPECT_FALSE(LastErrorText().empty());
    EXPECT_EQ(LxCrashAddScreenshot(7), LXCRASH_E_INVALIDARG);
    EXPECT_EQ(LxCrashAddScreenshot(LXCRASH_SCREENSHOT_PRIMARY_MONITOR), LXCRASH_OK);

    // Windows has no call that only reads the current filter, so it is swapped out for a moment
    // and put straight back.
    LPTOP_LEVEL_EXCEPTION_FILTER installed = ::SetUnhandledExceptionFilter(nullptr);
    ::SetUnhandledExceptionFilter(installed);
    EXPECT_NE(installed, nullptr);
    EXPECT_NE(installed, &OuterFilter);
    EXPECT_NE(std::get_terminate(), &OuterTerminate);

    EXPECT_EQ(LxCrashUninstall(), LXCRASH_OK);
    // One call does two jobs: it restores the filter from before the test and returns the one that
    // uninstall had put back.
    EXPECT_EQ(::SetUnhandledExceptionFilter(original), &OuterFilter);
    EXPECT_EQ(std::get_terminate(), &OuterTerminate);
    std::set_terminate(originalTerminate);
    EXPECT_EQ(LxCrashUninstall(), LXCRASH_E_NOT_INSTALLED);
    EXPECT_EQ(LxCrashAddScreenshot(0), LXCRASH_E_NOT_INSTALLED);

    // Installing again after an uninstall works; nothing was reported on the way.
    ASSERT_EQ(LxCrashInstall(&info), LXCRASH_OK);
    EXPECT_EQ(LxCrashUninstall(), LXCRASH_OK);
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(root);
}

// ---- the crashing child ---------------------------------------------------------------------

std::wstring EnvironmentText(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    // On success n leaves out the terminator. A value that does not fit returns the needed size,
    // 520 or more here, with no usable text, so it counts as unset.
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(value, n) : std::wstring();
}

BOOL CALLBACK ChildCallback(void* context) {
    const auto* folder = static_cast<const std::wstring*>(context);
    // The temporary stream closes at the end of this statement, so the marker is written out
    // before the process ends.
    std::ofstream(fs::path(*folder) / "callback-ran") << "yes";
    // This is the child's only screenshot request, so a screenshot.bmp in the report shows that
    // requests made during the crash still count.
    return LxCrashAddScreenshot(LXCRASH_SCREENSHOT_VIRTUAL_SCREEN) == LXCRASH_OK;
}

// Run only by the parent test below, in a process of its own.
TEST(LxCrashChild, DISABLED_InstallAndCrash) {
    // Static, because the callback gets a pointer to this string and uses it at crash time.
    static const std::wstring folder = EnvironmentText(kFolderVar);
    const std::wstring mode = EnvironmentText(kModeVar);
    ASSERT_FALSE(folder.empty());
    LXCRASH_INSTALL_INFO info = ValidInfo(folder);
    info.crashCallback = ChildCallback;
    info.callbackContext = const_cast<std::wstring*>(&folder);
    ASSERT_EQ(LxCrashInstall(&info), LXCRASH_OK);
    if (mode == L"access") {
        // Volatile keeps the compiler from seeing the null and dropping or changing the store.
        int* volatile target = nullptr;
        *target = 1;
    } else if (mode == L"terminate") {
        std::terminate();
    } else if (mode == L"purecall") {
        abi::__cxa_pure_virtual();  // where a call through an unfilled vtable slot lands
    }
    FAIL() << "still running after the fault";
}

// A child's run: its exit code, or why it never started.
struct ChildRun {
    bool started = false;
    DWORD code = 0;
    std::string failure;  // the start's errors, when it never started
};

ChildRun RunChild(const fs::path& folder, const wchar_t* mode) {
    wchar_t exe[MAX_PATH];
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Not const, since CreateProcessW may write into the command line buffer. The quotes keep a
    // path with spaces in one piece.
    std::wstring command =
        L"\"" + std::wstring(exe) +
        L"\" --gtest_also_run_disabled_tests --gtest_filter=LxCrashChild.DISABLED_InstallAndCrash";
    ::SetEnvironmentVariableW(kFolderVar, folder.wstring().c_str());
    ::SetEnvironmentVariableW(kModeVar, mode);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ChildRun run;
    // A start refused at once is tried again a few times: each refusal's error is kept, so a child
    // that never starts says why.
    for (int attempt = 0; attempt < 3 && !run.started; ++attempt) {
        // No wait before the first try, so three refusals cost one second in all.
        if (attempt) ::Sleep(500);
        run.started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                       &si, &pi) != FALSE;
        if (!run.started) run.failure += "CreateProcessW error " + std::to_string(::GetLastError()) + "; ";
    }
    ::SetEnvironmentVariableW(kFolderVar, nullptr);
    ::SetEnvironmentVariableW(kModeVar, nullptr);
    if (!run.started) return run;
    const lxw::unique_handle process(pi.hProcess);
    const lxw::unique_handle thread(pi.hThread);
    // Stays in place when the wait times out, so a child that had to be terminated reports
    // STILL_ACTIVE rather than an exit code of its own.
    run.code = STILL_ACTIVE;
    // Longer than the reporter's own bound for the report (three minutes): a slow report is still
    // a whole one.
    if (::WaitForSingleObject(process.get(), 240000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process.get(), &run.code);
    } else {
        ::TerminateProcess(process.get(), 1);
    }
    return run;
}

// The stream pointer points into bytes, so the code is copied out before that buffer goes. A dump
// without an exception stream gives 0.
DWORD DumpExceptionCode(const fs::path& dump) {
    std::string bytes = ReadFile(dump);
    void* stream = nullptr;
    ULONG size = 0;
    PMINIDUMP_DIRECTORY directory = nullptr;
    if (!::MiniDumpReadDumpStream(bytes.data(), ExceptionStream, &directory, &stream, &size) || !stream)
        return 0;
    return static_cast<MINIDUMP_EXCEPTION_STREAM*>(stream)->ExceptionRecord.ExceptionCode;
}

using RtlComputeCrc32Fn = DWORD(WINAPI*)(DWORD, const BYTE*, INT);

TEST(LxCrash, FaultInAChildProcessLeavesAReport) {
    struct Case {
        const wchar_t* mode;
        DWORD code;
        const char* reason;
    };
    const Case cases[] = {
        {L"access", EXCEPTION_ACCESS_VIOLATION, "unhandled exception"},
        {L"terminate", LXCRASH_CODE_TERMINATE, "std::terminate"},
        {L"purecall", LXCRASH_CODE_TERMINATE, "std::terminate"},
    };
    // Checksums come from the system's own routine, independent of the code that wrote the
    // archive.
    auto crc32 = reinterpret_cast<RtlComputeCrc32Fn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlComputeCrc32")));
    ASSERT_NE(crc32, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.mode).string());
        fs::path root = FreshFolder(std::wstring(L"child-") + c.mode);
        const ChildRun run = RunChild(root, c.mode);
        ASSERT_TRUE(run.started) << "the child never started: " << run.failure;
        EXPECT_EQ(run.code, c.code);
        EXPECT_TRUE(fs::exists(root / "callback-ran"));

        std::vector<fs::path> reports;
        // The marker file and the archive lie in the same folder; only the report is a directory.
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.is_directory()) reports.push_back(entry.path());
        }
        ASSERT_EQ(reports.size(), 1u);
        const fs::path& report = reports[0];

        const std::string dump = ReadFile(report / "crash.dmp");
        EXPECT_EQ(dump.substr(0, 4), "MDMP");
        EXPECT_EQ(DumpExceptionCode(report / "crash.dmp"), c.code);

        const std::string info = ReadFile(report / "crashinfo.txt");
        char codeLine[64];
        // For the access violation this gives "Exception code: 0xC0000005".
        std::snprintf(codeLine, sizeof codeLine, "Exception code: 0x%08lX", c.code);
        for (const std::string& expected :
             {std::string("Application: LxCrashTest"), std::string("Version: 2.5.1"),
              std::string("Reason: ") + c.reason, std::string(codeLine)}) {
            EXPECT_NE(info.find(expected), std::string::npos) << expected << " in\n" << info;
        }

        const std::string shot = ReadFile(report / "screenshot.bmp");
        ASSERT_GT(shot.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(shot.substr(0, 2), "BM");
        EXPECT_EQ(ReadAt<DWORD>(shot, 2), shot.size());
        const auto header = ReadAt<BITMAPINFOHEADER>(shot, sizeof(BITMAPFILEHEADER));
        // The size must match the whole virtual screen, which is what the callback asked for.
        EXPECT_EQ(header.biWidth, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
        EXPECT_EQ(header.biHeight, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
        EXPECT_EQ(header.biBitCount, 24);

        // The archive holds the same three files, stored, with their checksums.
        const std::string zip = ReadFile(report.wstring() + L".zip");
        ASSERT_GE(zip.size(), 22u);
        EXPECT_EQ(ReadAt<DWORD>(zip, zip.size() - 22), 0x06054B50u);
        // The entry count sits 10 bytes into the closing 22-byte record, hence 12 from the end.
        // This relies on the archive having no trailing comment.
        EXPECT_EQ(ReadAt<WORD>(zip, zip.size() - 12), 3);
        size_t at = 0;
        // Entries are walked from the front without the central directory, so this list must
        // follow the archive's order.
        for (const auto& [name, content] :
             {std::pair{std::string("crash.dmp"), dump}, std::pair{std::string("crashinfo.txt"), info},
              std::pair{std::string("screenshot.bmp"), shot}}) {
            ASSERT_EQ(ReadAt<DWORD>(zip, at), 0x04034B50u) << name;
            const WORD nameLength = ReadAt<WORD>(zip, at + 26);
            EXPECT_EQ(zip.substr(at + 30, nameLength), name);
            EXPECT_EQ(ReadAt<DWORD>(zip, at + 14), crc32(0, reinterpret_cast<const BYTE*>(content.data()),
                                                         static_cast<INT>(content.size())))
                << name;
            EXPECT_EQ(ReadAt<DWORD>(zip, at + 22), content.size()) << name;
            EXPECT_EQ(zip.compare(at + 30 + nameLength, content.size(), content), 0) << name;
            // Header, name and stored bytes, with no extra field: "crash.dmp" has 9 letters, so
            // its data starts at 39 and the next header at 39 plus the dump's size.
            at += 30 + nameLength + content.size();
        }
        fs::remove_all(root);
    }
}

}  // namespace
