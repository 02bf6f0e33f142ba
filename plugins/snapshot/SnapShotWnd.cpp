#include "SnapShotWnd.h"

#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <utility>
#include <vector>

#include "BcnModule.h"
#include "CaptureOverlay_p.h"
#include "DwmCalls_p.h"
#include "LxBoard/IBoardMain.h"
#include "LxBoard/LxGdiplusUtil.h"
#include "SnapShotRules.h"
#include "ScriboraHost/ContentsCreateInfo.h"
#include "lxcom/ptr.h"
#include "lxtext/CheckedFormat.h"
#include "lxw/handles.h"
#include "snapshot_res.h"

using namespace bcn;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;
constexpr int kButtonSide = 45;
constexpr COLORREF kMaskColour = RGB(255, 0, 255);
constexpr DWORD kTransitionsForceDisabled = 3;  // DWMWA_TRANSITIONS_FORCEDISABLED
// Image 0 normally (also focused), 1 pressed (through the checked state's fallback), 2 hovered.
constexpr std::array<int, 15> kButtonImages{0, 1, -1, -1, -1, -1, 0, -1, -1, 2, -1, -1, -1, -1, -1};
// The English form of the default file name, for a translation that is not a safe format.
constexpr wchar_t kFileNameFallback[] = L"Board_%02d%02d_%02d%02d%02d";

struct ButtonPlace {
    UINT id;
    WORD bitmap;
    POINT at;
};
constexpr ButtonPlace kButtons[3] = {
    {kCmdCaptureScreen, IDB_SNAPSHOT_SCREEN, {8, 5}},
    {kCmdCaptureWindow, IDB_SNAPSHOT_WINDOW, {58, 5}},
    {kCmdCaptureRegion, IDB_SNAPSHOT_REGION, {108, 5}},
};

// The first value of key in the item's section; empty when missing.
std::wstring GetEntryString(BoardContentsInterface::IProfile* profile, const wchar_t* key) {
    if (!profile) return std::wstring();
    int length = 0;
    if (!profile->GetData(key, nullptr, &length, nullptr) || length <= 0) return std::wstring();
    std::wstring value(static_cast<size_t>(length), L'\0');
    if (!profile->GetData(key, value.data(), &length, nullptr)) return std::wstring();
    value.resize(::wcsnlen(value.c_str(), value.size()));
    return value;
}

// The path as the file functions take it at any length: a full path that reaches the classic
// limit (with room for a name made beside it) gets the long form, which takes no relative parts
// and no forward slashes.
std::wstring LongPathForm(const std::wstring& path) {
    constexpr size_t kRoom = 16;
    if (path.size() + kRoom < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return path;
    const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return path;
    full.resize(got);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The windows that meet area, not of this thread, in Z order.
struct BeneathSearch {
    RECT area;
    std::vector<HWND> windows;
};

BOOL CALLBACK AddBeneath(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<BeneathSearch*>(data);
    RECT r, meet;
    if (::IsWindowVisible(hwnd) && ::GetWindowThreadProcessId(hwnd, nullptr) != ::GetCurrentThreadId() &&
        ::GetWindowRect(hwnd, &r) && ::IntersectRect(&meet, &r, &search->area)) {
        search->windows.push_back(hwnd);
    }
    return TRUE;
}

// Whether the composition keeps hwnd off the screen although it counts as visible.
bool IsCloaked(const DwmCalls& dwm, HWND hwnd) {
    constexpr DWORD kCloaked = 14;  // DWMWA_CLOAKED
    DWORD cloaked = 0;
    return dwm.getWindowAttribute &&
           SUCCEEDED(dwm.getWindowAttribute(hwnd, kCloaked, &cloaked, sizeof(cloaked))) && cloaked != 0;
}

// The windows above self in Z order that meet area: there the screen shows them, not self.
struct AboveSearch {
    HWND self;
    RECT area;
    const DwmCalls* dwm;
    std::vector<RECT> rects;
};

BOOL CALLBACK AddAbove(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<AboveSearch*>(data);
    if (hwnd == search->self) return FALSE;
    RECT r, meet;
    if (::IsWindowVisible(hwnd) && ::GetWindowRect(hwnd, &r) && ::IntersectRect(&meet, &r, &search->area) &&
        !IsCloaked(*search->dwm, hwnd)) {
        search->rects.push_back(r);
    }
    return TRUE;
}

// Where the shown window's face is on the screen: its place, the monitors, the windows above it.
FacePlace FacePlaceOf(HWND self, const RECT& place) {
    const Dwm dwm;
    AboveSearch search{self, place, &*dwm, {}};
    ::EnumWindows(&AddAbove, reinterpret_cast<LPARAM>(&search));
    return FacePlace{place, CAllScreenWnd::MonitorRects(), std::move(search.rects)};
}

// The screen's pixels of area.
bool TakeScreen(const RECT& area, CLxBitmap& into) {
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    if (w <= 0 || h <= 0 || (!into.IsCreated() && !into.Create(w, h, 32))) return false;
    lxw::WindowDC screen(nullptr);
    const bool taken =
        ::BitBlt(into.GetDC(), 0, 0, w, h, screen.get(), area.left, area.top, SRCCOPY | CAPTUREBLT) != FALSE;
    ::GdiFlush();
    return taken;
}

// Waits, within a bound, until the screen shows what lies beneath the hidden window where it was
// (face: the screen there while it showed). This thread's windows paint at once; other threads'
// windows are asked to and answer once they have handled it; the screen is then read until no
// part of it that showed the window still shows the face. (Where the windows beneath look like
// the face somewhere, the bound ends the wait.)
void WaitForScreenBeneath(const FacePlace& where, const CLxBitmap& face) {
    const RECT& area = where.place;
    constexpr DWORD kBoundMs = 1000;
    constexpr UINT kAnswerMs = 500;
    const DWORD start = ::GetTickCount();
    const UINT repaint = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
    ::RedrawWindow(nullptr, &area, nullptr, repaint | RDW_UPDATENOW);
    BeneathSearch search{area, {}};
    ::EnumWindows(&AddBeneath, reinterpret_cast<LPARAM>(&search));
    for (HWND hwnd : search.windows) {
        RECT part = area;
        ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&part), 2);
        ::RedrawWindow(hwnd, &part, nullptr, repaint);
        DWORD_PTR answer = 0;
        const DWORD spent = ::GetTickCount() - start;
        if (spent >= kBoundMs) break;
        ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                              std::min<DWORD>(kAnswerMs, kBoundMs - spent), &answer);
    }
    // Where the desktop is composed, the hide and the new paint reach the screen with its next
    // frame.
    const Dwm dwm;
    CLxBitmap now;
    for (;;) {
        if (dwm->flush) dwm->flush();
        if (!face.IsCreated() || !TakeScreen(area, now) ||
            FaceGoneEverywhere(ViewOf(face), ViewOf(now), where))
            break;
        if (::GetTickCount() - start >= kBoundMs) break;
        // Lets this thread take the window system's news (the exposed area) without handling
        // any message.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        ::RedrawWindow(nullptr, &area, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

// A new empty file in the folder of path, under a name no other file has; empty when none can
// be made.
std::wstring NewFileBeside(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    DWORD seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 64; ++attempt, seed = seed * 1103515245u + 12345u) {
        wchar_t name[16];
        std::swprintf(name, 16, L"snp%04X.tmp", static_cast<unsigned>(seed >> 8) & 0xFFFFu);
        const std::wstring candidate = folder + name;
        lxw::unique_file file(::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return candidate;
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::wstring();
}

}  // namespace

void CBgButton::DrawBackground(DRAWITEMSTRUCT* dis) {
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    POINT origin{0, 0};
    ::ClientToScreen(parent, &origin);
    RECT button;
    ::GetWindowRect(m_hWnd, &button);
    POINT old;
    ::SetViewportOrgEx(dis->hDC, origin.x - button.left, origin.y - button.top, &old);
    ::SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dis->hDC), 0);
    ::SetViewportOrgEx(dis->hDC, old.x, old.y, nullptr);
}

CSnapShotWnd::CSnapShotWnd(BoardContentsInterface::IBoardMain* main) : IBoardContents(main) {}

CSnapShotWnd::~CSnapShotWnd() = default;

BOOL CSnapShotWnd::Create(const ContentsCreateInfo& info) {
    const RECT area = AreaOf(info);
    POINT requested{-kSnapShotClientWidth, -kSnapShotClientHeight};
    if (info.pProfile) requested = ParsePosition(GetEntryString(info.pProfile, L"position"));
    RECT frame{0, 0, kSnapShotClientWidth, kSnapShotClientHeight};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    const POINT at = PlaceWindow(requested, size, area);
    const UINT command = StartCommandFor(info.pszParameters);

    m_host = info.hwndParent;
    if (!RegisterClass(kClassName, 0, nullptr, ::LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr,
                       ModuleInstance()) ||
        !CreateEx(kExStyle, kClassName, L"SnapShot", kStyle, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy},
                  info.hwndParent, nullptr, ModuleInstance())) {
        return FALSE;
    }
    // Hidden at once, never faded out: where the system animates a hide, the fade's first frame
    // already differs from the face everywhere, and a capture's wait would take the half-faded
    // window for the screen beneath. Where there is no composition, nothing is asked.
    if (const Dwm dwm; dwm->setWindowAttribute) {
        const BOOL disabled = TRUE;
        dwm->setWindowAttribute(m_hWnd, kTransitionsForceDisabled, &disabled, sizeof(disabled));
    }
    m_end.Begin(info.hwndParent, info.hModule);
    if (info.pProfile) m_profile.reset(info.pProfile->Clone());

    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int dx = kSnapShotClientWidth - client.right;
    const int dy = kSnapShotClientHeight - client.bottom;
    if (dx || dy) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx + dx, size.cy + dy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (command) {
        m_closeAfterCommand = true;
        PostMessage(WM_COMMAND, command, 0);
    } else {
        ShowWindow(SW_SHOW);
    }
    SetWindowText(Text(L"BCN_SNAPSHOT", L"TITLE"));
    m_parked = false;
    return TRUE;
}

int CSnapShotWnd::OnCreate(CREATESTRUCTW*) {
    if (m_pBoardMain) m_pBoardMain->SkinWindow(m_hWnd, TRUE);
    for (int i = 0; i < 3; ++i) {
        const ButtonPlace& b = kButtons[i];
        CBgButton& button = m_buttons[i];
        if (!button.Create(L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, m_hWnd, b.id)) continue;
        button.SetBitmapStrip(ModuleInstance(), MAKEINTRESOURCEW(b.bitmap), kButtonSide, kButtonImages,
                              kMaskColour);
        button.SizeToContent(TRUE);
        button.SetExtendedStyle(lxw::CnButton::BTNX_HOTTRACK);
        ::SetWindowPos(button.GetSafeHwnd(), nullptr, b.at.x, b.at.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CSnapShotWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND: {
            const UINT id = LOWORD(wParam);
            if (id != kCmdCaptureScreen && id != kCmdCaptureWindow && id != kCmdCaptureRegion) break;
            if (lParam != 0) {
                // A button's click arrives while the button is still handling its release: the
                // command runs from the queue, where nothing of the button is on the stack when
                // the window goes during it.
                if (HIWORD(wParam) == BN_CLICKED) PostMessage(WM_COMMAND, id, 0);
                return 0;
            }
            RunCapture(id);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            ::BeginPaint(m_hWnd, &ps);
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            // Reached only without a skin (the skin erases the windows it skins itself).
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        default: break;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

void CSnapShotWnd::RunCapture(UINT command) {
    m_end.Enter();
    CaptureCommand(command);
    if (m_end.Leave()) FinishDestroy();
}

void CSnapShotWnd::CaptureCommand(UINT command) {
    // The picture is taken from the screen: the window must be off it first, and the windows
    // beneath must have painted where it was.
    RECT shown{};
    CLxBitmap face;
    const bool wasShown = ::IsWindowVisible(m_hWnd) && ::GetWindowRect(m_hWnd, &shown);
    FacePlace where{};
    if (wasShown) {
        where = FacePlaceOf(m_hWnd, shown);
        TakeScreen(shown, face);
    }
    ShowWindow(SW_HIDE);
    if (wasShown) WaitForScreenBeneath(where, face);
    CLxBitmap bitmap;
    HWND self = m_hWnd;
    if (command == kCmdCaptureScreen) {
        CSnapshotScreen(&bitmap).Track(self);
    } else if (command == kCmdCaptureWindow) {
        CSnapshotWindow(&bitmap).Track(self);
    } else {
        CSnapshotRegion(&bitmap).Track(self);
    }
    // The host may have closed the window meanwhile (m_hWnd is cleared when it goes).
    if (bitmap.IsCreated() && m_hWnd) {
        PutOnClipboard(bitmap);
        if (!m_closeAfterCommand) ShowWindow(SW_SHOW);
        const std::wstring name = DefaultFileName();
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const std::wstring filter = SaveFilterString();
        std::vector<wchar_t> file(4096, L'\0');
        name.copy(file.data(), std::min(name.size(), file.size() - 1));
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = m_hWnd;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        // The dialog runs in the host's process: it must not move the host's current folder.
        ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
        ofn.lpstrDefExt = kDefaultExtension;
        while (m_hWnd && ::GetSaveFileNameW(&ofn)) {
            if (SaveImage(file.data(), bitmap, m_hWnd)) break;
        }
    }
    bitmap.Destroy();
    if (m_hWnd) {
        if (m_closeAfterCommand) {
            PostMessage(WM_CLOSE);
        } else {
            ShowWindow(SW_SHOW);
        }
    }
}

void CSnapShotWnd::PutOnClipboard(CLxBitmap& bitmap) {
    // The window owns the clipboard while it writes: Windows refuses a clipboard opened without one.
    if (!::OpenClipboard(m_hWnd)) return;
    ::EmptyClipboard();
    BITMAPINFO* info = bitmap.GetInfo();
    lxw::WindowDC screen(nullptr);
    lxw::unique_hbitmap ddb(
        ::CreateDIBitmap(screen.get(), &info->bmiHeader, CBM_INIT, bitmap.GetBits(), info, DIB_RGB_COLORS));
    // Taken, the bitmap is the clipboard's; refused, it stays ours and goes with the owner.
    if (ddb && ::SetClipboardData(CF_BITMAP, ddb.get())) ddb.release();
    ::CloseClipboard();
}

std::wstring CSnapShotWnd::DefaultFileName() const {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return lxtext::FormatIntegers(Text(L"SCRIBORA", L"MSG_FILE_NAME_FORMAT"), kFileNameFallback,
                                  {now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
}

int CSnapShotWnd::Ask(const wchar_t* key, UINT buttons) const {
    const std::wstring text = Text(L"BCN_SNAPSHOT", key);
    const std::wstring title = Text(L"BCN_SNAPSHOT", L"TITLE");
    return ::MessageBoxW(m_hWnd, text.c_str(), title.c_str(), buttons);
}

BOOL CSnapShotWnd::SaveImage(const std::wstring& path, CLxBitmap& bitmap, HWND window) {
    const ImageFormat format = FormatForPath(path);
    if (format == ImageFormat::None) {
        Ask(L"MSG_SAVE_ERR_FORMAT", MB_OK);
        return FALSE;
    }
    const std::wstring target = LongPathForm(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    bool madeWritable = false;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Every existing file is asked for, whatever its attributes.
        const int answer = Ask(L"MSG_SAVE_ERR_EXISTFILE", MB_YESNOCANCEL);
        if (answer == IDNO) return FALSE;
        if (answer != IDYES) return TRUE;
        if (!::IsWindow(window)) return TRUE;
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            madeWritable =
                ::SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;
        }
    }
    // Written beside the file and put in its place only when whole: a failed save keeps the old.
    bool saved = false;
    const std::wstring temp = NewFileBeside(target);
    if (!temp.empty()) {
        {
            lxcom::ComPtr<IStream> stream;
            // The name was made free a moment ago: it is opened as it is, never created anew.
            if (SUCCEEDED(::SHCreateStreamOnFileEx(temp.c_str(), STGM_WRITE | STGM_SHARE_EXCLUSIVE,
                                                   FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.put()))) {
                void* gdiplus = CLxGdiplusUtil::CGdiplus::InitGdiPlus();
                const GUID* encoder = nullptr;
                switch (format) {
                    case ImageFormat::Bmp: encoder = &CLxGdiplusUtil::CGdiplus::GetBmpCodecID(); break;
                    case ImageFormat::Jpeg: encoder = &CLxGdiplusUtil::CGdiplus::GetJpgCodecID(); break;
                    case ImageFormat::Gif: encoder = &CLxGdiplusUtil::CGdiplus::GetGifCodecID(); break;
                    case ImageFormat::Tiff: encoder = &CLxGdiplusUtil::CGdiplus::GetTifCodecID(); break;
                    case ImageFormat::Png: encoder = &CLxGdiplusUtil::CGdiplus::GetPngCodecID(); break;
                    case ImageFormat::None: break;
                }
                CLxGdiplusUtil util;
                saved = encoder && util.Save(stream.get(), *encoder, bitmap, 100) &&
                        SUCCEEDED(stream->Commit(STGC_DEFAULT));
                CLxGdiplusUtil::CGdiplus::ExitGdiPlus(gdiplus);
            }
        }
        saved = saved && ::MoveFileExW(temp.c_str(), target.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!saved) ::DeleteFileW(temp.c_str());
    }
    if (saved) return TRUE;
    // The old file stays as it was, read-only included.
    if (madeWritable) ::SetFileAttributesW(target.c_str(), attributes);
    Ask(L"MSG_SAVE_ERR_WRITE", MB_OK);
    return FALSE;
}

POINT CSnapShotWnd::NormalTopLeft() const {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    ::GetWindowPlacement(m_hWnd, &wp);
    return POINT{wp.rcNormalPosition.left, wp.rcNormalPosition.top};
}

int CSnapShotWnd::Close(int* done) {
    DestroyWindow();
    if (done) *done = 1;
    return 1;
}

int CSnapShotWnd::Notify(int code, const POINT*, const SIZE*) {
    constexpr UINT kParkFlags =
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    if (code == 0) {
        ShowWindow(SW_HIDE);
        if (m_parked) return 0;
        m_parkedAt = NormalTopLeft();
        m_parked = true;
        // Off every screen: the shell window's bottom-right corner, or the virtual screen's where
        // there is no shell window.
        POINT corner{::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        RECT shell;
        if (HWND s = ::GetShellWindow(); s && ::GetWindowRect(s, &shell))
            corner = POINT{shell.right, shell.bottom};
        return ::SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, 0, 0, kParkFlags);
    }
    if (code == 2) {
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        if (m_parked) {
            ::SetWindowPos(m_hWnd, nullptr, m_parkedAt.x, m_parkedAt.y, 0, 0, kParkFlags);
            m_parked = false;
        }
        return ShowWindow(SW_SHOW);
    }
    return code;
}

void CSnapShotWnd::OnDestroy() {
    if (m_profile) {
        // A parked window keeps the place it had before it was parked.
        const POINT at = m_parked ? m_parkedAt : NormalTopLeft();
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        if (::GetMonitorInfoW(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi)) {
            const std::wstring text =
                FormatPosition(POINT{at.x - mi.rcMonitor.left, at.y - mi.rcMonitor.top});
            if (text != GetEntryString(m_profile.get(), L"position")) {
                m_profile->SetData(L"position", text.c_str(), -1);
            }
        }
    }
    if (m_pBoardMain) m_pBoardMain->SkinWindow(m_hWnd, FALSE);
}

void CSnapShotWnd::PostNcDestroy() {
    if (!m_end.IsLive()) return;  // a failed creation: Create's caller deletes the object
    // A capture command still on the stack (the host closed the window from inside its overlay
    // or dialog): the notice and the delete wait until it returns.
    if (m_end.Defer()) return;
    FinishDestroy();
}

void CSnapShotWnd::FinishDestroy() {
    // The host forgets this contents when told and frees the module only after its posted
    // follow-up: nothing of the module runs after this function returns.
    m_end.SendNotice(this);
    delete this;
}
