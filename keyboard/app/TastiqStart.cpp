/*
 * Collects the system facts that decide how the program starts, and carries out the two
 * hand-overs, to Brenvo or to a keyboard already running. Failures come back as an empty string, 0
 * or FALSE rather than as exceptions or messages, so the caller chooses what they mean.
 * RegisterOwnerClass has to succeed before a dialog of that class can be created.
 */
#include "TastiqStart.h"

#include <algorithm>
#include <vector>

#include "ProgramSearch.h"
#include "TastiqResource.h"
#include "WindowRules.h"

namespace tastiq {
namespace {

std::wstring SystemFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT n = get(buffer, MAX_PATH + 1);
    // When the buffer is too small these functions return the size needed, which exceeds MAX_PATH,
    // so that case ends as an empty string too.
    return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

std::wstring PathVariable() {
    const DWORD n = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(L"PATH", value.data(), n);
    // The first call counts the terminating null, the second does not: for a four-character PATH n
    // is 5 and got is 4. If the variable grew in between, got is not below n and the result is
    // empty.
    value.resize(got < n ? got : 0);
    return value;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BOOL IsKoreanUserInterface() {
    const LANGID language = ::GetSystemDefaultUILanguage();
    // Dropping the sublanguage turns 0x0412 into 0x0012, so the test depends on the primary
    // language alone.
    const LCID primary = MAKELCID(MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL), SORT_DEFAULT);
    wchar_t abbreviation[4] = {};
    if (!::GetLocaleInfoW(primary, LOCALE_SABBREVLANGNAME, abbreviation, 4)) return FALSE;
    return IsKoreanAbbreviation(std::wstring_view(abbreviation, 3)) ? TRUE : FALSE;
}

int GetOsVersionCode() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // A failed query gives the same 0 as a version without a code of its own.
    if (!::GetVersionExW(&info)) return 0;
    return OsVersionCode(info.dwMajorVersion, info.dwMinorVersion);
}

std::wstring GetModuleFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut off, so the buffer doubles from
        // 260 up to 33280 before giving up.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            const std::size_t slash = path.find_last_of(L'\\');
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

BOOL StartBrenvo() {
    const std::vector<std::wstring> folders =
        ProgramSearchFolders(GetModuleFolder(), SystemFolder(&::GetSystemDirectoryW),
                             SystemFolder(&::GetWindowsDirectoryW), PathVariable());
    const std::wstring path = FindProgram(folders, kBrenvoFile, &IsFile);
    if (path.empty()) return FALSE;
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number dressed as a handle; values up to 32 are errors.
    return result > 32 ? TRUE : FALSE;
}

BOOL ShowRunningKeyboard(HWND ownerDialog, UINT timeoutMs) {
    DWORD_PTR answer = 0;
    const BOOL answered = ::SendMessageTimeoutW(ownerDialog, UM_SHOW_KEYBOARD, 0, 0,
                                                SMTO_ABORTIFHUNG | SMTO_NORMAL, timeoutMs, &answer) != 0;
    // Shown without waiting on it: a running keyboard that does not answer must not hold this
    // start up as well.
    ::ShowWindowAsync(ownerDialog, SW_SHOW);
    ::SetForegroundWindow(ownerDialog);
    // The result rests on whether the message was answered; the dialog's handler replies 0, so the
    // answer value itself tells nothing.
    return answered;
}

BOOL RegisterOwnerClass(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW;
    static_assert((CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW) == 0x2808);
    // DefDlgProcW makes windows of this class behave as dialogs and passes their messages to the
    // dialog procedure.
    wc.lpfnWndProc = &::DefDlgProcW;
    // The dialog manager keeps its data in the window's extra bytes: DLGWINDOWEXTRA, and never
    // less than its pointer-sized slots need on 64-bit Windows.
    wc.cbWndExtra = static_cast<int>(std::max<std::size_t>(DLGWINDOWEXTRA, DWLP_USER + sizeof(LONG_PTR)));
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kOwnerClass;
    return ::RegisterClassW(&wc) != 0 ? TRUE : FALSE;
}

}  // namespace tastiq
