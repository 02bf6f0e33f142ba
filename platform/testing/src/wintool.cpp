// wintool: what an end-to-end test on the Linux side needs to ask of the Windows desktop.
// X tools cannot see windows inside Wine's virtual desktop, so tests ask through Win32.
//   wintool find CLASS [TIMEOUT_MS]      -> "HWND LEFT TOP RIGHT BOTTOM VISIBLE" (hex hwnd)
//   wintool gone CLASS [TIMEOUT_MS]      -> waits until no window of CLASS exists
//   wintool count CLASS                  -> number of top-level windows of CLASS
//   wintool text HWND                    -> the window's text
//   wintool post HWND MSG WPARAM LPARAM  -> PostMessage (numbers decimal or 0x hex)
//   wintool send HWND MSG WPARAM LPARAM  -> SendMessageTimeout, prints the result
//   wintool close CLASS                  -> WM_CLOSE to the first window of CLASS
//   wintool item HWND ID                 -> a dialog control: "HWND LEFT TOP RIGHT BOTTOM VISIBLE
//                                           ENABLED CHECK EXSTYLE" (screen rectangle, BM_GETCHECK,
//                                           extended style in hex); ID 0: the window itself
//   wintool itemtext HWND ID             -> a dialog control's text as the control answers
//                                           WM_GETTEXT (an edit box's current contents)
//   wintool path HWND                    -> the full path of the program that owns the window
//   wintool findtext CLASS TEXT [TIMEOUT_MS] -> as find, for the window of that class and text
//   wintool clipboard FILE               -> the clipboard's bitmap written to FILE as a 32-bit BMP
//                                           (top-down); prints "WIDTH HEIGHT"; 1 when there is none
//   wintool modules HWND                 -> the file names of the modules loaded in the process
//                                           that owns the window, one a line
//   wintool foreground                   -> "HWND CLASS" of the foreground window
//   wintool keyfocus                     -> "XWINDOW HWND CLASS": the X window (decimal) of the
//                                           foreground window's top-level window, where X's
//                                           keyboard focus must be for typed keys to reach it;
//                                           1 when there is none or it is hidden
//   wintool under X Y                    -> "HWND CLASS" of the window under the screen point, then
//                                           of each of its parents (an owner for a pop-up), a line each
//   wintool active HWND                  -> "HWND CLASS" of the active window of the thread that
//                                           owns HWND ("0 -" when it has none)
//   wintool alpha HWND                   -> the constant alpha of a layered window (0..255), as
//                                           SetLayeredWindowAttributes gave it; 1 when it has none
// Exit code 0 on success, 1 when the window was not found in time, 2 on bad usage.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lxw/handles.h"

namespace {

unsigned long long Number(const wchar_t* s) { return std::wcstoull(s, nullptr, 0); }

HWND FindByClass(const wchar_t* cls, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND h = ::FindWindowW(cls, nullptr)) return h;
        if (::GetTickCount() - start >= timeoutMs) return nullptr;
        ::Sleep(50);
    }
}

struct CountState {
    const wchar_t* cls;
    int count;
};

BOOL CALLBACK CountProc(HWND hwnd, LPARAM lp) {
    auto* st = reinterpret_cast<CountState*>(lp);
    wchar_t name[256];
    if (::GetClassNameW(hwnd, name, 256) && ::wcscmp(name, st->cls) == 0) ++st->count;
    return TRUE;
}

HWND FindByClassAndText(const wchar_t* cls, const wchar_t* text, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND h = ::FindWindowW(cls, text)) return h;
        if (::GetTickCount() - start >= timeoutMs) return nullptr;
        ::Sleep(50);
    }
}

int PrintWindowLine(HWND h) {
    if (!h) return 1;
    RECT rc{};
    ::GetWindowRect(h, &rc);
    std::printf("%llx %ld %ld %ld %ld %d\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)),
                rc.left, rc.top, rc.right, rc.bottom, ::IsWindowVisible(h) ? 1 : 0);
    return 0;
}

// The clipboard's bitmap as a top-down 32-bit BMP file; 1 when it holds none, 3 when it could not
// be opened for 5 s. Another program may hold it open for a moment, as SnapShot does while it
// writes its picture.
int DumpClipboard(const wchar_t* file) {
    const DWORD start = ::GetTickCount();
    while (!::OpenClipboard(nullptr)) {
        if (::GetTickCount() - start >= 5000) return 3;
        ::Sleep(50);
    }
    int rc = 1;
    if (HBITMAP bitmap = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP))) {
        BITMAP bm{};
        if (::GetObjectW(bitmap, sizeof(bm), &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
            BITMAPINFOHEADER info{};
            info.biSize = sizeof(info);
            info.biWidth = bm.bmWidth;
            info.biHeight = -bm.bmHeight;
            info.biPlanes = 1;
            info.biBitCount = 32;
            info.biCompression = BI_RGB;
            const DWORD bytes = static_cast<DWORD>(bm.bmWidth) * static_cast<DWORD>(bm.bmHeight) * 4;
            std::string pixels(bytes, '\0');
            lxw::WindowDC screen(nullptr);
            if (::GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(bm.bmHeight), pixels.data(),
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == bm.bmHeight) {
                BITMAPFILEHEADER head{};
                head.bfType = 0x4D42;  // "BM"
                head.bfOffBits = sizeof(head) + sizeof(info);
                head.bfSize = head.bfOffBits + bytes;
                lxw::unique_file out(::CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
                DWORD written = 0;
                if (out && ::WriteFile(out.get(), &head, sizeof(head), &written, nullptr) &&
                    ::WriteFile(out.get(), &info, sizeof(info), &written, nullptr) &&
                    ::WriteFile(out.get(), pixels.data(), bytes, &written, nullptr)) {
                    std::printf("%ld %ld\n", bm.bmWidth, bm.bmHeight);
                    rc = 0;
                }
            }
        }
    }
    ::CloseClipboard();
    return rc;
}

HWND HandleArg(const wchar_t* s) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(s, nullptr, 16)));
}

void PrintUtf8(const std::wstring& text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    std::printf("%s\n", out.c_str());
}

int Usage() {
    std::fputs(
        "usage: wintool find|findtext|gone|count|text|post|send|close|item|itemtext|path|clipboard|modules|"
        "foreground|keyfocus|active|alpha|xwindow ...\n",
        stderr);
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"foreground") {
        HWND h = ::GetForegroundWindow();
        wchar_t name[256] = {};
        if (!h || !::GetClassNameW(h, name, 256)) return 1;
        std::printf("%llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
        PrintUtf8(name);
        return 0;
    }
    if (argc == 2 && std::wstring(argv[1]) == L"keyfocus") {
        HWND h = ::GetForegroundWindow();
        HWND root = h ? ::GetAncestor(h, GA_ROOT) : nullptr;
        // A hidden window's X window is unmapped and cannot take X's focus.
        const auto id = root && ::IsWindowVisible(root)
                            ? reinterpret_cast<UINT_PTR>(::GetPropW(root, L"__wine_x11_whole_window"))
                            : 0;
        wchar_t name[256] = {};
        if (!id || !::GetClassNameW(h, name, 256)) return 1;
        std::printf("%llu %llx ", static_cast<unsigned long long>(id),
                    static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
        PrintUtf8(name);
        return 0;
    }
    if (argc == 3 && std::wstring(argv[1]) == L"xwindow") {
        // The X window Wine made for a window's top-level window (decimal), which is where X's
        // keyboard focus must be for keys typed with X to reach that window.
        HWND root = ::GetAncestor(HandleArg(argv[2]), GA_ROOT);
        const auto id = root ? reinterpret_cast<UINT_PTR>(::GetPropW(root, L"__wine_x11_whole_window")) : 0;
        if (!id) return 1;
        std::printf("%llu\n", static_cast<unsigned long long>(id));
        return 0;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"under") {
        // The window under a screen point, and the chain of its parents and owners.
        HWND h =
            ::WindowFromPoint(POINT{static_cast<LONG>(Number(argv[2])), static_cast<LONG>(Number(argv[3]))});
        if (!h) return 1;
        for (; h; h = ::GetParent(h)) {
            wchar_t name[256] = {};
            ::GetClassNameW(h, name, 256);
            std::printf("%llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
            PrintUtf8(name);
        }
        return 0;
    }
    if (argc < 3) return Usage();
    std::wstring cmd = argv[1];
    if (cmd == L"find") {
        DWORD timeout = argc > 3 ? static_cast<DWORD>(Number(argv[3])) : 10000;
        HWND h = FindByClass(argv[2], timeout);
        if (!h) return 1;
        RECT rc{};
        ::GetWindowRect(h, &rc);
        std::printf("%llx %ld %ld %ld %ld %d\n",
                    static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)), rc.left, rc.top, rc.right,
                    rc.bottom, ::IsWindowVisible(h) ? 1 : 0);
        return 0;
    }
    if (cmd == L"findtext") {
        if (argc < 4) return Usage();
        DWORD timeout = argc > 4 ? static_cast<DWORD>(Number(argv[4])) : 10000;
        return PrintWindowLine(FindByClassAndText(argv[2], argv[3], timeout));
    }
    if (cmd == L"clipboard") return DumpClipboard(argv[2]);
    if (cmd == L"modules") {
        HWND h = HandleArg(argv[2]);
        DWORD pid = 0;
        if (!::IsWindow(h) || !::GetWindowThreadProcessId(h, &pid)) return 1;
        lxw::unique_handle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
        if (!process) return 1;
        HMODULE modules[1024];
        DWORD needed = 0;
        if (!::EnumProcessModules(process.get(), modules, sizeof(modules), &needed)) return 1;
        for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 1024; ++i) {
            wchar_t name[MAX_PATH] = {};
            if (::GetModuleBaseNameW(process.get(), modules[i], name, MAX_PATH)) PrintUtf8(name);
        }
        return 0;
    }
    if (cmd == L"gone") {
        DWORD timeout = argc > 3 ? static_cast<DWORD>(Number(argv[3])) : 10000;
        DWORD start = ::GetTickCount();
        while (::FindWindowW(argv[2], nullptr)) {
            if (::GetTickCount() - start >= timeout) return 1;
            ::Sleep(50);
        }
        return 0;
    }
    if (cmd == L"count") {
        CountState st{argv[2], 0};
        ::EnumWindows(&CountProc, reinterpret_cast<LPARAM>(&st));
        std::printf("%d\n", st.count);
        return 0;
    }
    if (cmd == L"text") {
        HWND h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 16)));
        if (!::IsWindow(h)) return 1;
        wchar_t buf[1024] = {};
        ::GetWindowTextW(h, buf, 1024);
        char out[4096];
        int n = ::WideCharToMultiByte(CP_UTF8, 0, buf, -1, out, sizeof(out), nullptr, nullptr);
        if (n <= 0) out[0] = 0;
        std::printf("%s\n", out);
        return 0;
    }
    if (cmd == L"post" || cmd == L"send") {
        if (argc < 6) return Usage();
        HWND h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 16)));
        if (!::IsWindow(h)) return 1;
        UINT msg = static_cast<UINT>(Number(argv[3]));
        auto w = static_cast<WPARAM>(Number(argv[4]));
        auto l = static_cast<LPARAM>(Number(argv[5]));
        if (cmd == L"post") return ::PostMessageW(h, msg, w, l) ? 0 : 1;
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutW(h, msg, w, l, SMTO_ABORTIFHUNG, 5000, &result)) return 1;
        std::printf("%lld\n", static_cast<long long>(result));
        return 0;
    }
    if (cmd == L"close") {
        HWND h = ::FindWindowW(argv[2], nullptr);
        if (!h) return 1;
        return ::PostMessageW(h, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (cmd == L"item" || cmd == L"itemtext") {
        if (argc < 4) return Usage();
        HWND dialog = HandleArg(argv[2]);
        int id = static_cast<int>(Number(argv[3]));
        HWND h = id == 0 ? dialog : ::GetDlgItem(dialog, id);
        if (!::IsWindow(h)) return 1;
        if (cmd == L"itemtext") {
            // GetWindowText of another program's control reads only the text the window was
            // made with; the control itself answers WM_GETTEXT with what it shows now.
            DWORD_PTR length = 0;
            if (!::SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return 1;
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            DWORD_PTR copied = 0;
            if (!::SendMessageTimeoutW(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                                       SMTO_ABORTIFHUNG, 5000, &copied))
                return 1;
            text.resize(copied < text.size() ? static_cast<size_t>(copied) : text.size() - 1);
            PrintUtf8(text);
            return 0;
        }
        RECT rc{};
        ::GetWindowRect(h, &rc);
        DWORD_PTR check = 0;
        ::SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &check);
        std::printf("%llx %ld %ld %ld %ld %d %d %d %lx\n",
                    static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)), rc.left, rc.top, rc.right,
                    rc.bottom, ::IsWindowVisible(h) ? 1 : 0, ::IsWindowEnabled(h) ? 1 : 0,
                    static_cast<int>(check), static_cast<unsigned long>(::GetWindowLongPtrW(h, GWL_EXSTYLE)));
        return 0;
    }
    if (cmd == L"active") {
        HWND h = HandleArg(argv[2]);
        const DWORD thread = ::IsWindow(h) ? ::GetWindowThreadProcessId(h, nullptr) : 0;
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        if (!thread || !::GetGUIThreadInfo(thread, &info)) return 1;
        wchar_t name[256] = L"-";
        if (info.hwndActive) ::GetClassNameW(info.hwndActive, name, 256);
        std::printf("%llx ", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(info.hwndActive)));
        PrintUtf8(name);
        return 0;
    }
    if (cmd == L"alpha") {
        HWND h = HandleArg(argv[2]);
        BYTE alpha = 0;
        DWORD flags = 0;
        if (!::IsWindow(h) || !(::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED) ||
            !::GetLayeredWindowAttributes(h, nullptr, &alpha, &flags) || !(flags & LWA_ALPHA))
            return 1;
        std::printf("%u\n", static_cast<unsigned>(alpha));
        return 0;
    }
    if (cmd == L"path") {
        HWND h = HandleArg(argv[2]);
        DWORD pid = 0;
        if (!::IsWindow(h) || !::GetWindowThreadProcessId(h, &pid)) return 1;
        lxw::unique_handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process) return 1;
        wchar_t path[MAX_PATH * 2] = {};
        DWORD size = MAX_PATH * 2;
        if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size)) return 1;
        PrintUtf8(path);
        return 0;
    }
    return Usage();
}
