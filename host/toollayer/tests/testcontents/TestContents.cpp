// testcontents.bcn: a board-contents plug-in for the host's tests, built as a plug-in is (one
// export, CreateBoardContents). Its "parameters" steer it, words separated by blanks:
//   refuse        CreateBoardContents returns null
//   systool-only  refuses unless started in the tool layer (as the suite's plug-ins do)
//   close-itself  closes its own window soon after it starts
//   refuse-close  Close leaves done at 0 and the window stays
//   placement     asks its frame for position (40, 30), size 300 x 200, minimum track 200 x 150
//   probe         records "Probe <parameters> enabled0=<0|1> enabled3=.. enabled10=.." from the
//                 host's IBoardMain::IsEnabled when it starts
//   drop:A|B...   hands the host's main window (in this process) WM_DROPFILES with the files A,
//                 B, ... (paths without blanks), one drop per word; sent, so the record after it
//                 ("Dropped <n> drawing=<0|1>", IsEnabled(10)) tells what the drop did
//   execute:N     runs the host command N through IBoardMain::Execute (no argument) and records
//                 "Executed <N> <result>" (the print dialog's end-to-end test prints with it)
// (probe, drop and execute act before refuse is considered.)
// Every call is recorded, one line each, in the file named by SCRIBORA_TESTCONTENTS_LOG (and on
// the debugger output), with the module's load and unload.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "LxBoard/IBoardContents.h"
#include "ScriboraHost/ContentsCreateInfo.h"
#include "lxw/handles.h"

namespace {

HINSTANCE g_module = nullptr;
constexpr wchar_t kClassName[] = L"ScriboraTestContents";
constexpr UINT_PTR kCloseItselfTimer = 1;

void Record(const std::string& line) {
    ::OutputDebugStringA(("testcontents: " + line + "\n").c_str());
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"SCRIBORA_TESTCONTENTS_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    lxw::unique_file file(::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string out = line + "\n";
    DWORD written = 0;
    ::WriteFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

bool HasWord(const std::wstring& text, const wchar_t* word) {
    const size_t n = std::wcslen(word);
    for (size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, at + 1)) {
        const bool startOk = at == 0 || text[at - 1] == L' ' || text[at - 1] == L',';
        const bool endOk = at + n == text.size() || text[at + n] == L' ' || text[at + n] == L',';
        if (startOk && endOk) return true;
    }
    return false;
}

std::string Narrow(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The host's main window, when this process has one.
HWND OwnMainWindow() {
    for (HWND h = ::FindWindowW(L"Quorvik Interactive Board 1.0", nullptr); h;
         h = ::FindWindowExW(nullptr, h, L"Quorvik Interactive Board 1.0", nullptr)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(h, &pid);
        if (pid == ::GetCurrentProcessId()) return h;
    }
    return nullptr;
}

// A drop as the shell delivers it: a movable block with DROPFILES and the double-ended list.
void SendDrop(const std::wstring& files, BoardContentsInterface::IBoardMain* board) {
    std::vector<std::wstring> names;
    std::wstringstream in(files);
    for (std::wstring name; std::getline(in, name, L'|');)
        if (!name.empty()) names.push_back(name);
    size_t chars = 1;
    for (const auto& n : names) chars += n.size() + 1;
    const size_t bytes = sizeof(DROPFILES) + chars * sizeof(wchar_t);
    lxw::unique_hglobal block(::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes));
    if (!block) return;
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block.get()));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES));
    for (const auto& n : names) {
        std::wmemcpy(out, n.c_str(), n.size() + 1);
        out += n.size() + 1;
    }
    ::GlobalUnlock(block.get());
    HWND main = OwnMainWindow();
    if (!main) {
        Record("no main window to drop on");
        return;
    }
    // The receiver frees the drop (DragFinish).
    ::SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(block.release()), 0);
    const bool drawing = board && board->IsEnabled(BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE);
    Record("Dropped " + std::to_string(names.size()) + " drawing=" + (drawing ? "1" : "0"));
}

class CTestContents : public BoardContentsInterface::IBoardContents {
public:
    CTestContents(const ContentsCreateInfo& info, const std::wstring& parameters)
        : IBoardContents(info.pBoardMain),
          m_host(info.hwndParent),
          m_module(info.hModule),
          m_name(parameters.begin(), parameters.end()),
          m_refuseClose(HasWord(parameters, L"refuse-close")),
          m_closeItself(HasWord(parameters, L"close-itself")) {}

    bool CreateWindowFor(const ContentsCreateInfo& info) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &CTestContents::Proc;
        wc.hInstance = g_module;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
        wc.lpszClassName = kClassName;
        ::RegisterClassW(&wc);
        // Away from the tool bar: the bottom-right corner of the tool bar's monitor.
        const RECT& m = info.rcMonitor;
        m_window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"testcontents", WS_POPUP | WS_VISIBLE,
                                     m.right - 130, m.bottom - 90, 120, 80, m_host, nullptr, g_module, this);
        if (m_window && m_closeItself) ::SetTimer(m_window, kCloseItselfTimer, 200, nullptr);
        return m_window != nullptr;
    }

    HWND GetHostWnd() override { return m_host; }
    int Close(int* done) override {
        Record(std::string(m_refuseClose ? "Close refused" : "Close") + (m_name.empty() ? "" : " " + m_name));
        if (m_refuseClose) {
            if (done) *done = 0;
            return 0;
        }
        ::DestroyWindow(m_window);
        if (done) *done = 1;
        return 1;
    }
    int Notify(int code, const POINT*, const SIZE* size) override {
        char line[64];
        std::snprintf(line, sizeof(line), "Notify %d %ldx%ld", code, size ? size->cx : 0L,
                      size ? size->cy : 0L);
        Record(line);
        if (code == 0) ::ShowWindow(m_window, SW_HIDE);
        if (code == 2) ::ShowWindow(m_window, SW_SHOWNOACTIVATE);
        return code;
    }
    void OnHostEvent(int code, int) override { Record("OnHostEvent " + std::to_string(code)); }

    ~CTestContents() override = default;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<CTestContents*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == WM_TIMER && wParam == kCloseItselfTimer) {
            ::KillTimer(hwnd, kCloseItselfTimer);
            Record("closing itself");
            ::DestroyWindow(hwnd);
            return 0;
        }
        if (self && msg == WM_NCDESTROY) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            Record("Destroyed");
            HMODULE module = self->m_module;
            self->m_module = nullptr;
            self->NotifyDestroyed(self, module);
            delete self;
            return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND m_host;
    HMODULE m_module;
    std::string m_name;  // the parameters, in the record of each close
    HWND m_window = nullptr;
    bool m_refuseClose;
    bool m_closeItself;
};

}  // namespace

extern "C" BoardContentsInterface::IBoardContents* CreateBoardContents(int method, ContentsCreateInfo* info) {
    if (!info) {
        Record("Create without record");
        return nullptr;
    }
    const std::wstring parameters = info->pszParameters ? info->pszParameters : L"";
    char line[160];
    std::snprintf(line, sizeof(line), "Create method=%d flags=0x%lx profile=%d main=%d module=%d", method,
                  static_cast<unsigned long>(info->dwFlags), info->pProfile ? 1 : 0, info->pBoardMain ? 1 : 0,
                  info->hModule == g_module ? 1 : 0);
    Record(line);
    if (HasWord(parameters, L"probe")) {
        BoardContentsInterface::IBoardMain* main = info->pBoardMain;
        std::snprintf(line, sizeof(line), " enabled0=%d enabled3=%d enabled10=%d",
                      main && main->IsEnabled(BoardContentsInterface::BOARD_QUERY_WINDOW_ENABLED) ? 1 : 0,
                      main && main->IsEnabled(3) ? 1 : 0,
                      main && main->IsEnabled(BoardContentsInterface::BOARD_QUERY_DRAWING_ACTIVE) ? 1 : 0);
        Record("Probe " + Narrow(parameters) + line);
    }
    {
        std::wstringstream words(parameters);
        for (std::wstring word; words >> word;)
            if (word.rfind(L"drop:", 0) == 0) SendDrop(word.substr(5), info->pBoardMain);
    }
    {
        std::wstringstream words(parameters);
        for (std::wstring word; words >> word;) {
            if (word.rfind(L"execute:", 0) != 0 || !info->pBoardMain) continue;
            const int command = static_cast<int>(std::wcstol(word.c_str() + 8, nullptr, 10));
            const BOOL result = info->pBoardMain->Execute(command, 0, nullptr);
            std::snprintf(line, sizeof(line), "Executed %d %d", command, result ? 1 : 0);
            Record(line);
        }
    }
    if (HasWord(parameters, L"refuse") ||
        (HasWord(parameters, L"systool-only") && !(info->dwFlags & CONTENTS_FLAG_SYSTOOL))) {
        Record("refused");
        return nullptr;
    }
    if (HasWord(parameters, L"placement")) {
        info->x = 40;
        info->y = 30;
        info->cx = 300;
        info->cy = 200;
        info->cxMinTrack = 200;
        info->cyMinTrack = 150;
    }
    auto* contents = new CTestContents(*info, parameters);
    if (!contents->CreateWindowFor(*info)) {
        Record("no window");
        delete contents;
        return nullptr;
    }
    return contents;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        ::DisableThreadLibraryCalls(module);
        Record("Load");
    } else if (reason == DLL_PROCESS_DETACH) {
        ::UnregisterClassW(kClassName, module);
        Record("Unload");
    }
    return TRUE;
}
