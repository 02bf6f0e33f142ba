// Profile-driven menu items: icons through the shell, tooltips through the language manager and
// programs started in a job that ends them with the library.

#include <LxBoard/MenuItem.h>

#include <LxBoard/LangManager.h>
#include <LxBoard/LxBoardApp.h>

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <vector>

#include "MenuLogic_p.h"

namespace BoardManagerInterface {

namespace {

// Values longer than this are not profile values but damage; they are read as missing.
constexpr int kMaxValueLength = 1 << 20;

// A folder counts as existing here, so an action or icon source may name one. FileExists below is
// the stricter test, used for programs to be started.
bool PathExists(const std::wstring& path) {
    return !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Attributes are read once and tested for both failure and the directory bit, because a folder
// cannot be started as a program.
bool FileExists(const std::wstring& path) {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A null module means the host's executable. The result has no trailing separator:
// "C:\Board\host.exe" gives "C:\Board". Failure gives an empty string.
std::wstring ModuleFolder(HMODULE module) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A return equal to the buffer size means the path was cut short, so only a smaller count
        // is taken as complete.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            const std::size_t slash = path.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        // The buffer doubles from 260 characters, and the search gives up once a buffer of 33280
        // was still too small, which bounds the loop.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    // When the buffer is too small the call returns the size it needs, so a count of MAX_PATH or
    // more is a failure and not a length.
    const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// The pixels of a 32-bit bottom-up copy of a bitmap.
bool ReadPixels(HDC dc, HBITMAP bitmap, int width, int height, std::vector<std::uint32_t>* pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height asks for bottom-up rows. MakeGrayIcon creates its own bitmap the same way,
    // so the pixels can be copied straight across.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so width times height elements hold the whole
    // image.
    pixels->assign(static_cast<std::size_t>(width) * height, 0);
    // GetDIBits returns the number of rows copied; anything short of the full height counts as
    // failure.
    return ::GetDIBits(dc, bitmap, 0, height, pixels->data(), &info, DIB_RGB_COLORS) == height;
}

// Builds a new icon from grey pixels and the source's mask. The source stays untouched and the
// caller owns the result; null comes back when any step fails.
HICON MakeGrayIcon(HICON icon) {
    if (!icon) return nullptr;
    ICONINFO info = {};
    if (!::GetIconInfo(icon, &info)) return nullptr;
    // GetIconInfo hands out copies of the icon's two bitmaps.
    const lxw::unique_hbitmap colourBitmap(info.hbmColor), maskBitmap(info.hbmMask);
    HICON grey = nullptr;
    BITMAP bm = {};
    // An icon without a colour bitmap, as monochrome ones are, gets no grey copy. The limit of
    // 1024 a side keeps each pixel buffer to 4 MiB at most.
    if (info.hbmColor && info.hbmMask && ::GetObjectW(info.hbmColor, sizeof bm, &bm) && bm.bmWidth > 0 &&
        bm.bmHeight > 0 && bm.bmWidth <= 1024 && bm.bmHeight <= 1024) {
        const lxw::WindowDC screenDC(nullptr);
        const HDC screen = screenDC.get();
        std::vector<std::uint32_t> colour, mask;
        if (screen && ReadPixels(screen, info.hbmColor, bm.bmWidth, bm.bmHeight, &colour) &&
            ReadPixels(screen, info.hbmMask, bm.bmWidth, bm.bmHeight, &mask)) {
            std::vector<std::uint8_t> opaque(mask.size());
            // Black in the mask marks a pixel the icon draws, so zero colour bits become 1 here.
            // GreyPixels needs this only for icons that carry no alpha.
            for (std::size_t i = 0; i < mask.size(); ++i) opaque[i] = (mask[i] & 0xFFFFFF) == 0;
            lxboard::menu::GreyPixels(colour.data(), colour.size(), opaque.data());
            BITMAPINFO bi = {};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = bm.bmWidth;
            bi.bmiHeader.biHeight = bm.bmHeight;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            const lxw::unique_hbitmap greyBitmap(
                ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
            if (greyBitmap && bits) {
                // The pixels must be in place before CreateIconIndirect runs, as it copies the
                // bitmap as it stands then.
                std::copy(colour.begin(), colour.end(), static_cast<std::uint32_t*>(bits));
                ICONINFO made = {};
                made.fIcon = TRUE;
                made.hbmMask = info.hbmMask;  // the icon's own mask, unchanged
                made.hbmColor = greyBitmap.get();
                grey = ::CreateIconIndirect(&made);  // copies both bitmaps
            }
        }
    }
    return grey;
}

class WinIconServices final : public lxboard::menu::IconServices {
public:
    // Uses the looser PathExists, since the shell can supply an icon for a folder too.
    bool FileExists(const std::wstring& path) override { return PathExists(path); }

    // Icon files may be bare names such as "shell32.dll": they are read as data, never run, so
    // the system's own search for them is kept.
    Icon ExtractIcon(const std::wstring& file, int index) override {
        // LoadItemIcons keeps -1 as its index after the shell supplied the normal icon. Returning
        // null for it sends the active icon to ShellIcon as well, instead of reading an icon out
        // of the file.
        if (file.empty() || index == -1) return nullptr;
        HICON large = nullptr;
        const UINT n = ::ExtractIconExW(file.c_str(), index, &large, nullptr, 1);
        // ExtractIconExW reports a file it cannot find as UINT_MAX, so testing for zero alone
        // would take that as success.
        if (n == 0 || n == UINT_MAX) {
            if (large) ::DestroyIcon(large);
            return nullptr;
        }
        return large;
    }

    Icon ShellIcon(const std::wstring& file, bool openState) override {
        if (file.empty()) return nullptr;
        SHFILEINFOW info = {};
        const UINT flags = SHGFI_ICON | (openState ? SHGFI_OPENICON : 0);
        // The shell hands over an icon the caller must destroy; CMenuItem does so by putting it in
        // a unique_hicon.
        if (!::SHGetFileInfoW(file.c_str(), 0, &info, sizeof info, flags)) return nullptr;
        return info.hIcon;
    }

    // Only the browser's executable is taken from its registered open command, for its icon; the
    // command itself is never run.
    std::wstring BrowserExecutable() override {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, L"htmlfile\\shell\\open\\command", 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return {};
        wchar_t buffer[1024] = {};
        DWORD type = 0;
        // Offers one character less than the buffer holds, which leaves room for the terminator
        // set below. A longer command fails the query and reads as no browser.
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        const LONG rc =
            ::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        ::RegCloseKey(key);
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
        // Registry strings need not be stored with a terminator, so one is set from the byte
        // count: 20 bytes read put it at element 10.
        buffer[std::min<DWORD>(size / sizeof(wchar_t), 1023)] = L'\0';
        return lxboard::menu::ExecutableOfOpenCommand(buffer);
    }

    Icon GreyCopy(Icon icon) override { return MakeGrayIcon(static_cast<HICON>(icon)); }
};

// One job per process, made on first use: programs assigned to it end when its last handle
// closes, which is when this library is unloaded or the process ends. It has no name, so no
// other process can open it or hand this one a job of its own making.
class ProgramJob {
public:
    // The setup is tried once. If it fails, m_job stays empty and this and later calls return
    // null, which callers must expect. The returned handle stays owned by this object.
    HANDLE Get() {
        std::call_once(m_once, [this] {
            lxw::unique_handle job(::CreateJobObjectW(nullptr, nullptr));
            if (!job) return;
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                           sizeof limits)) {
                return;
            }
            // The job is kept only after its limit was set, so no caller gets one that would let
            // its programs outlive it.
            m_job = std::move(job);
        });
        return m_job.get();
    }

private:
    std::once_flag m_once;
    lxw::unique_handle m_job;
};

// A function static is built on the first call, even when threads race for it, and lives until the
// module's statics are destroyed.
ProgramJob& TheJob() {
    static ProgramJob job;
    return job;
}

// Gives the host's file name without folder and extension as a message box caption:
// "C:\Tools\Board.exe" becomes "Board". A path too long for the buffer gives an empty caption.
std::wstring ProgramTitle() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n < MAX_PATH ? n : 0);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind(L'.');
    // A dot at the very start is part of the name and not an extension, so it does not empty the
    // name.
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

// Takes ownership of the profile, which the destructor deletes. Without a profile nothing is
// loaded.
CMenuItem::CMenuItem(BoardContentsInterface::IProfile* profile, const wchar_t* defaultIconFile)
    : m_pProfile(profile) {
    if (!profile) return;
    try {
        lxboard::menu::PathContext paths;
        PathFolders(&paths.profileFolder, &paths.programFolder, &paths.systemFolder);
        // The quotes must go first, because a quoted name would match no file. If neither folder
        // holds the action, ResolveFileName leaves the name as written, so a web address survives.
        m_action = lxboard::menu::StripQuotes(ReadKey(L"action"));
        if (!m_action.empty()) m_action = lxboard::menu::ResolveFileName(m_action, paths, PathExists);
        WinIconServices services;
        // The action has to be resolved by now, since it replaces the default icon file as the
        // fallback source of the icons.
        const auto icons =
            lxboard::menu::LoadItemIcons(ReadKey(L"icon"), m_action, defaultIconFile, paths, services);
        // Each slot takes over its handle. The order is that of LoadItemIcons: normal, disabled,
        // active, active and disabled.
        for (int i = 0; i < 4; ++i) m_hIcons[i].reset(static_cast<HICON>(icons[i]));
        const std::wstring description = ReadKey(L"description");
        m_pszDescription = new wchar_t[description.size() + 1];
        std::copy(description.begin(), description.end(), m_pszDescription);
        m_pszDescription[description.size()] = L'\0';
    } catch (...) {
        // Out of memory while reading the section: the item keeps what it got so far.
    }
}

// Ends the item's ownership of the profile, the icons and the description. A handle from GetIcon
// is no longer valid afterwards.
CMenuItem::~CMenuItem() {
    delete m_pProfile;
    m_pProfile = nullptr;
    for (lxw::unique_hicon& icon : m_hIcons) icon.reset();
    delete[] m_pszDescription;
    m_pszDescription = nullptr;
}

// Reads a value in two calls, first for its length and then for its text. A missing, empty,
// oversized or unreadable value gives an empty string, so callers cannot tell these apart.
std::wstring CMenuItem::ReadKey(const wchar_t* key) {
    if (!m_pProfile) return {};
    int length = 0;
    if (!m_pProfile->GetData(key, nullptr, &length, nullptr) || length <= 0 || length > kMaxValueLength)
        return {};
    std::wstring value(static_cast<std::size_t>(length), L'\0');
    int got = length;
    if (!m_pProfile->GetData(key, value.data(), &got, nullptr)) return {};
    // Cuts at the first null, so the result is right whether or not the reported length counts the
    // terminator: "hello" reported as 6 still ends up with 5 characters.
    value.resize(::wcsnlen(value.c_str(), value.size()));
    return value;
}

// Any of the three outputs may be null and is then skipped. An item without a profile, or a
// profile without a folder, gives an empty profile folder.
void CMenuItem::PathFolders(std::wstring* profileFolder, std::wstring* programFolder,
                            std::wstring* systemFolder) {
    const wchar_t* folder = m_pProfile ? m_pProfile->GetFolder() : nullptr;
    if (profileFolder) profileFolder->assign(folder ? folder : L"");
    if (programFolder) *programFolder = ModuleFolder(nullptr);
    if (systemFolder) *systemFolder = SystemFolder();
}

// A state outside 0 to 3 gives null. The icon stays owned by the item, so the caller must not
// destroy it.
HICON CMenuItem::GetIcon(State state) {
    const int i = static_cast<int>(state);
    return i >= 0 && i < 4 ? m_hIcons[i].get() : nullptr;
}

// The stored text is resolved on each call and not replaced, so a language reference is looked up
// anew every time. The rules for buffer and length are those of CopyDescription.
BOOL CMenuItem::GetDescription(wchar_t* buffer, int* length) {
    try {
        std::wstring text = m_pszDescription ? m_pszDescription : L"";
        if (CLangManager::IsLangReference(text.c_str())) {
            LxBoardStartup();
            text = CLangManager::GetInstanceFor(LxBoardModule())->ResolveText(text.c_str());
        }
        return lxboard::menu::CopyDescription(text, buffer, length) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

CMenuItemExec::CMenuItemExec(BoardContentsInterface::IProfile* profile, const wchar_t* defaultIconFile)
    : CMenuItem(profile, defaultIconFile) {}

CMenuItemExec::~CMenuItemExec() = default;

// Tells only that an action is set, not that its file exists; a missing program shows up in
// Action.
BOOL CMenuItemExec::IsEnabled() { return m_action.empty() ? FALSE : TRUE; }

// Works from the handle Action kept. An open handle keeps the exit code readable after the program
// has ended, and no handle means nothing was started.
BOOL CMenuItemExec::IsActived() {
    DWORD code = 0;
    return m_hProcess && ::GetExitCodeProcess(m_hProcess.get(), &code) && code == STILL_ACTIVE;
}

// Works as a switch: the first call starts the program, and a call while it still runs ends it.
// TRUE means that either one was done.
BOOL CMenuItemExec::Action() {
    if (m_action.empty()) return FALSE;
    try {
        // The profile's own text is read again instead of using m_action, which may hold an
        // unresolved name. ResolveProgramPath below accepts only a full path to an existing file.
        const std::wstring raw = ReadKey(L"action");
        const std::wstring parameters = ReadKey(L"parameters");
        const bool runRun = lxboard::menu::ToLowerText(ReadKey(L"action_type")) == L"run/run";

        if (IsActived()) {
            ::TerminateProcess(m_hProcess.get(), 0);
            // Dropping the handle makes the next call start the program again.
            m_hProcess.reset();
            return TRUE;
        }
        // A program that ended by itself leaves its handle behind, which is released before a new
        // start.
        m_hProcess.reset();

        // The program runs by its full path from the profile's folder or the program's folder,
        // and is the quoted first word of its own command line, so it sees its parameters as
        // arguments and no current directory or search path can substitute another program.
        lxboard::menu::PathContext paths;
        PathFolders(&paths.profileFolder, &paths.programFolder, &paths.systemFolder);
        std::wstring program;
        // Stands as the reported error when no program is found, because CreateProcessW is then
        // not reached.
        DWORD error = ERROR_FILE_NOT_FOUND;
        PROCESS_INFORMATION pi = {};
        bool started = false;
        if (lxboard::menu::ResolveProgramPath(raw, paths, FileExists, &program)) {
            std::wstring commandLine = lxboard::menu::BuildCommandLine(program, parameters);
            // The program starts suspended so that it joins the job before it runs any code.
            // Otherwise it could start children outside the job. A "run/run" program is not put in
            // the library's job, so it needs no breakaway.
            DWORD flags = CREATE_SUSPENDED | (runRun ? 0 : CREATE_BREAKAWAY_FROM_JOB);
            STARTUPINFOW si = {};
            si.cb = sizeof si;
            started =
                !commandLine.empty() && ::CreateProcessW(program.c_str(), commandLine.data(), nullptr,
                                                         nullptr, FALSE, flags, nullptr, nullptr, &si, &pi);
            error = started ? 0 : ::GetLastError();
            if (!started && !runRun && error == ERROR_ACCESS_DENIED) {
                // The host's own job forbids breaking away; a nested job still takes the program.
                flags &= ~static_cast<DWORD>(CREATE_BREAKAWAY_FROM_JOB);
                // CreateProcessW may write into the command line it is given, so the second
                // attempt builds a new one.
                commandLine = lxboard::menu::BuildCommandLine(program, parameters);
                started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                           flags, nullptr, nullptr, &si, &pi);
                error = started ? 0 : ::GetLastError();
            }
        }
        if (!started) {
            // A "run/run" action fails without a message; its caller learns of it only from the
            // FALSE returned.
            if (!runRun) {
                wchar_t text[1200];
                // The precision bounds the text: 1024 characters of action plus the label, an
                // error number of at most 11 characters and the line end fit well within 1200.
                std::swprintf(text, sizeof text / sizeof text[0], L"%.1024ls, Error: %d\r\n", raw.c_str(),
                              static_cast<int>(error));
                ::MessageBoxW(nullptr, text, ProgramTitle().c_str(), MB_OK);
            }
            return FALSE;
        }
        // Both handles are owned from here on. The thread's closes on leaving, while the process
        // handle moves to m_hProcess for IsActived and a later stop.
        lxw::unique_handle process(pi.hProcess);
        const lxw::unique_handle thread(pi.hThread);
        if (!runRun) {
            // Without a job the program still runs, but its life is not tied to the library.
            if (HANDLE job = TheJob().Get()) ::AssignProcessToJobObject(job, process.get());
        }
        ::ResumeThread(thread.get());
        m_hProcess = std::move(process);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace BoardManagerInterface
