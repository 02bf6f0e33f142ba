// The print and save dialog under Wine: without a printer (Wine lists none), with pages,
// scrolling, closing and hiding, and its print worker on a device of the test's own (a memory
// sheet standing in for the spooler's printer).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Bcn_Print.h"
#include "PrintDialogRes.h"
#include "PrintLayout.h"
#include "lxcrash/LxCrash.h"
#include "lxw/handles.h"

using SystoolLayer::Bcn_Print;
using SystoolLayer::CPrintDevice;
using SystoolLayer::PrinterChoice;

namespace {

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        Pump();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

std::unique_ptr<CLxBitmap> SolidPage(int w, int h, COLORREF colour) {
    auto page = std::make_unique<CLxBitmap>();
    if (!page->Create(w, h, 32)) return nullptr;
    page->FillSolidRect(RECT{0, 0, w, h}, colour, 255);
    return page;
}

std::wstring ControlText(HWND dialog, int id) {
    wchar_t text[512] = {};
    ::GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

// What the worker did on the test's device; read after the dialog has taken the job back.
struct DeviceLog {
    int startResult = 1;
    HANDLE startGate = nullptr;    // StartDoc waits for it when set
    HANDLE insideStart = nullptr;  // set when StartDoc is entered
    unsigned docInfoSize = 0;
    std::wstring docName;
    int factoryCalls = 0;
    HANDLE pageGate = nullptr;    // EndPage (the page spooling) waits for it when set
    HANDLE insidePage = nullptr;  // set when EndPage is entered
    HANDLE deviceGone = nullptr;  // set when the worker lets go of the device
    std::atomic<bool> pagePassed{false};
    std::vector<std::vector<DWORD>> sheets;  // each ended page's pixels, top-down
    bool ended = false;
    bool aborted = false;
};

constexpr int kSheetW = 850;
constexpr int kSheetH = 1100;
constexpr int kSheetDpi = 100;

class CSheetDevice : public CPrintDevice {
public:
    explicit CSheetDevice(DeviceLog& log) : m_log(log), m_dc(::CreateCompatibleDC(nullptr)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kSheetW;
        bi.bmiHeader.biHeight = -kSheetH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap.reset(::CreateDIBSection(m_dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<DWORD*>(bits);
        m_old = ::SelectObject(m_dc.get(), m_bitmap.get());
    }
    ~CSheetDevice() override {
        ::SelectObject(m_dc.get(), m_old);
        if (m_log.deviceGone) ::SetEvent(m_log.deviceGone);
    }
    HDC GetDC() override { return m_bits ? m_dc.get() : nullptr; }
    int GetCaps(int index) override {
        switch (index) {
            case HORZRES: return kSheetW;
            case VERTRES: return kSheetH;
            case LOGPIXELSY: return kSheetDpi;
            default: return ::GetDeviceCaps(m_dc.get(), index);
        }
    }
    int StartDoc(const DOCINFOW& info) override {
        m_log.docInfoSize = info.cbSize;
        m_log.docName = info.lpszDocName ? info.lpszDocName : L"";
        if (m_log.insideStart) ::SetEvent(m_log.insideStart);
        if (m_log.startGate) ::WaitForSingleObject(m_log.startGate, 30000);
        return m_log.startResult;
    }
    int StartPage() override {
        std::fill(m_bits, m_bits + kSheetW * kSheetH, 0x00FFFFFFu);
        return 1;
    }
    int EndPage() override {
        ::GdiFlush();
        m_log.sheets.emplace_back(m_bits, m_bits + kSheetW * kSheetH);
        if (m_log.insidePage) ::SetEvent(m_log.insidePage);
        if (m_log.pageGate) ::WaitForSingleObject(m_log.pageGate, 30000);
        m_log.pagePassed = true;
        return 1;
    }
    int EndDoc() override { return m_log.ended = true, 1; }
    int AbortDoc() override { return m_log.aborted = true, 1; }

private:
    DeviceLog& m_log;
    lxw::unique_hdc m_dc;
    lxw::unique_hbitmap m_bitmap;
    DWORD* m_bits = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Records the texts the status line is given.
LRESULT CALLBACK RecordTexts(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
    if (msg == WM_SETTEXT && lParam)
        reinterpret_cast<std::vector<std::wstring>*>(ref)->push_back(
            reinterpret_cast<const wchar_t*>(lParam));
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Bcn_Print::SetDeviceFactory(nullptr);
        m_host.reset(::CreateWindowExW(0, L"STATIC", L"tool layer stand-in", WS_POPUP, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr));
        ASSERT_TRUE(m_host);
        m_dialog = new Bcn_Print(nullptr, &m_dialog);
        ASSERT_TRUE(m_dialog->Create(m_host.get()));
        m_hwnd = m_dialog->GetSafeHwnd();
        Pump();
    }
    void TearDown() override {
        if (m_dialog) m_dialog->Close(nullptr);
        PumpUntil([&] { return m_dialog == nullptr; });
        Bcn_Print::SetDeviceFactory(nullptr);
    }
    void AddPages(int count) {
        for (int i = 0; i < count; ++i) {
            auto page = i % 2 ? SolidPage(200, 400, RGB(0, 0, 255)) : SolidPage(400, 200, RGB(255, 0, 0));
            ASSERT_TRUE(page);
            ASSERT_TRUE(m_dialog->AddPage(page.get(), RECT{0, 0, 1280, 1024}));
        }
    }
    void Click(int id) {
        ::SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(m_hwnd, id)));
    }
    bool StatusVisible() { return ::IsWindowVisible(::GetDlgItem(m_hwnd, IDC_PRINT_STATUS)) != FALSE; }

    lxw::unique_hwnd m_host;
    Bcn_Print* m_dialog = nullptr;  // the slot the dialog clears
    HWND m_hwnd = nullptr;
};

}  // namespace

TEST_F(PrintDialogTest, WithoutPrinterTheSheetIsSquareAndPrintBringsThePagesBack) {
    EXPECT_EQ(ControlText(m_hwnd, IDC_PRINT_PRINT), L"Print");
    // The three buttons are the suite's owner-drawn ones.
    for (int id : {IDC_PRINT_PRINT, IDC_PRINT_CANCEL, IDC_PRINT_PROPERTIES})
        EXPECT_EQ(::GetWindowLongW(::GetDlgItem(m_hwnd, id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << id;
    if (::SendDlgItemMessageW(m_hwnd, IDC_PRINT_PRINTER, CB_GETCOUNT, 0, 0) > 0)
        GTEST_SKIP() << "this prefix lists a printer";
    EXPECT_EQ(m_dialog->GetPageGeometry().right, 100);
    EXPECT_EQ(m_dialog->GetPageGeometry().bottom, 100);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_hwnd, IDC_PRINT_PAPER)));
    EXPECT_EQ(::SendDlgItemMessageW(m_hwnd, IDC_PRINT_PAPER, CB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_hwnd, IDC_PRINT_SCROLL)));

    AddPages(2);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(m_hwnd, IDC_PRINT_SCROLL)));
    EXPECT_TRUE(::IsWindowVisible(m_hwnd));
    // Centred on the monitor given.
    RECT rc;
    ::GetWindowRect(m_hwnd, &rc);
    EXPECT_NEAR((rc.left + rc.right) / 2, 640, 1);
    EXPECT_NEAR((rc.top + rc.bottom) / 2, 512, 1);

    Click(IDC_PRINT_PRINT);
    Pump();
    EXPECT_FALSE(m_dialog->IsPrinting());
    EXPECT_EQ(m_dialog->GetPageCount(), 2);
    EXPECT_FALSE(StatusVisible());
    ASSERT_NE(m_dialog, nullptr);
    EXPECT_TRUE(::IsWindow(m_hwnd));
    // Paint with pages on a square sheet.
    ::RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST_F(PrintDialogTest, AddPageNeedsABitmapWithADeviceContext) {
    CLxBitmap empty;
    EXPECT_FALSE(m_dialog->AddPage(&empty, RECT{0, 0, 800, 600}));
    EXPECT_FALSE(m_dialog->AddPage(nullptr, RECT{0, 0, 800, 600}));
    EXPECT_EQ(m_dialog->GetPageCount(), 0);
    EXPECT_EQ(m_dialog->GetCurrentPage(), -1);
    // A page is a copy: the caller's bitmap may change or go.
    auto page = SolidPage(64, 32, RGB(1, 2, 3));
    ASSERT_TRUE(m_dialog->AddPage(page.get(), RECT{0, 0, 800, 600}));
    page.reset();
    EXPECT_EQ(m_dialog->GetPageCount(), 1);
    EXPECT_EQ(m_dialog->GetCurrentPage(), 0);
    ::RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST_F(PrintDialogTest, ScrollCodesMoveTheCurrentPage) {
    AddPages(3);
    HWND bar = ::GetDlgItem(m_hwnd, IDC_PRINT_SCROLL);
    EXPECT_EQ(m_dialog->GetCurrentPage(), 2);
    auto scroll = [&](int code, int thumb = 0) {
        ::SendMessageW(m_hwnd, WM_HSCROLL, MAKEWPARAM(code, thumb), reinterpret_cast<LPARAM>(bar));
    };
    scroll(SB_THUMBTRACK, 0);
    EXPECT_EQ(m_dialog->GetCurrentPage(), 0);
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), 0);
    scroll(SB_THUMBPOSITION, 2);  // the end of a drag does not move
    EXPECT_EQ(m_dialog->GetCurrentPage(), 0);
    scroll(SB_LINELEFT);  // left of the first: nothing
    EXPECT_EQ(m_dialog->GetCurrentPage(), 0);
    scroll(SB_RIGHT);  // one page, not to the end
    EXPECT_EQ(m_dialog->GetCurrentPage(), 1);
    scroll(SB_PAGERIGHT);
    scroll(SB_RIGHT);  // on the last page it stays
    EXPECT_EQ(m_dialog->GetCurrentPage(), 2);
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), 2);
    scroll(SB_LEFT);
    EXPECT_EQ(m_dialog->GetCurrentPage(), 1);
    ::RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST_F(PrintDialogTest, EnterAndEscapeLeaveTheDialogOpen) {
    // A device that would print: Enter must not start a job on it.
    auto log = std::make_shared<DeviceLog>();
    Bcn_Print::SetDeviceFactory([log](const PrinterChoice&) -> std::unique_ptr<CPrintDevice> {
        ++log->factoryCalls;
        return std::make_unique<CSheetDevice>(*log);
    });
    AddPages(1);
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        HWND focus = ::GetDlgItem(m_hwnd, IDC_PRINT_ARRANGE);
        ::SetFocus(focus);
        MSG msg{focus, WM_KEYDOWN, key, 0, 0, {}};
        ::IsDialogMessageW(m_hwnd, &msg);
        Pump();
        ASSERT_NE(m_dialog, nullptr) << key;
        EXPECT_TRUE(::IsWindow(m_hwnd));
        EXPECT_EQ(m_dialog->GetPageCount(), 1);
    }
    ::SendMessageW(m_hwnd, WM_COMMAND, IDOK, 0);
    ::SendMessageW(m_hwnd, WM_COMMAND, IDCANCEL, 0);
    Pump();
    ASSERT_NE(m_dialog, nullptr);
    EXPECT_FALSE(m_dialog->IsPrinting());
    EXPECT_EQ(log->factoryCalls, 0);
    EXPECT_TRUE(::IsWindow(m_hwnd));
    // The close box and Cancel do close it; the slot is cleared.
    Click(IDC_PRINT_CANCEL);
    EXPECT_TRUE(PumpUntil([&] { return m_dialog == nullptr; }));
    EXPECT_FALSE(::IsWindow(m_hwnd));
}

TEST_F(PrintDialogTest, HiddenAwayFromTheScreensAndShownBackInPlace) {
    AddPages(1);
    RECT before;
    ::GetWindowRect(m_hwnd, &before);
    EXPECT_EQ(m_dialog->Notify(0, nullptr, nullptr), 0);
    EXPECT_FALSE(::IsWindowVisible(m_hwnd));
    RECT away;
    ::GetWindowRect(m_hwnd, &away);
    EXPECT_EQ(::MonitorFromPoint(POINT{away.left, away.top}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(m_dialog->Notify(0, nullptr, nullptr), 0);  // a second hide keeps the first place
    RECT still;
    ::GetWindowRect(m_hwnd, &still);
    EXPECT_EQ(still.left, away.left);
    EXPECT_EQ(m_dialog->Notify(2, nullptr, nullptr), 2);
    EXPECT_TRUE(::IsWindowVisible(m_hwnd));
    RECT after;
    ::GetWindowRect(m_hwnd, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(m_dialog->Notify(1, nullptr, nullptr), 1);  // other codes come back unchanged
    EXPECT_EQ(m_dialog->Notify(7, nullptr, nullptr), 7);
}

TEST_F(PrintDialogTest, TheWorkerPrintsEachPageInItsBandWithTitleAndNumber) {
    auto log = std::make_shared<DeviceLog>();
    lxw::unique_handle gate(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    lxw::unique_handle inside(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    log->startGate = gate.get();
    log->insideStart = inside.get();
    Bcn_Print::SetDeviceFactory([log](const PrinterChoice&) -> std::unique_ptr<CPrintDevice> {
        ++log->factoryCalls;
        return std::make_unique<CSheetDevice>(*log);
    });
    AddPages(2);
    std::vector<std::wstring> statusTexts;
    HWND status = ::GetDlgItem(m_hwnd, IDC_PRINT_STATUS);
    ASSERT_TRUE(::SetWindowSubclass(status, &RecordTexts, 1, reinterpret_cast<DWORD_PTR>(&statusTexts)));

    Click(IDC_PRINT_PRINT);
    ASSERT_TRUE(m_dialog->IsPrinting());
    EXPECT_TRUE(StatusVisible());
    ASSERT_EQ(::WaitForSingleObject(inside.get(), 20000), WAIT_OBJECT_0);
    // While printing: Close and the close box are refused with a notice, Print starts nothing.
    ::SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
    Click(IDC_PRINT_CANCEL);
    Click(IDC_PRINT_PRINT);
    Pump();
    ASSERT_NE(m_dialog, nullptr);
    EXPECT_EQ(ControlText(m_hwnd, IDC_PRINT_STATUS), L"Printing is in progress.");
    // A page added while printing waits in the dialog.
    auto extra = SolidPage(300, 300, RGB(0, 255, 0));
    ASSERT_TRUE(m_dialog->AddPage(extra.get(), RECT{0, 0, 1280, 1024}));
    ::SetEvent(gate.get());
    ASSERT_TRUE(PumpUntil([&] { return !m_dialog || !m_dialog->IsPrinting(); }));
    ASSERT_NE(m_dialog, nullptr);  // the extra page keeps it open
    EXPECT_EQ(m_dialog->GetPageCount(), 1);
    EXPECT_FALSE(StatusVisible());
    ::RemoveWindowSubclass(status, &RecordTexts, 1);

    EXPECT_EQ(log->factoryCalls, 1);
    EXPECT_EQ(log->docInfoSize, sizeof(DOCINFOW));
    EXPECT_EQ(log->docName, L"VornBoard_CapturedScreen");
    EXPECT_TRUE(log->ended);
    EXPECT_FALSE(log->aborted);
    ASSERT_EQ(log->sheets.size(), 2u);
    std::vector<std::wstring> progress;
    for (const std::wstring& t : statusTexts)
        if (t.rfind(L"Printing... ", 0) == 0) progress.push_back(t);
    EXPECT_EQ(progress,
              (std::vector<std::wstring>{L"Printing... 0 of 2 pages done", L"Printing... 1 of 2 pages done",
                                         L"Printing... 2 of 2 pages done"}));

    const SystoolLayer::SheetLayout sheet = SystoolLayer::LayOutSheet(kSheetW, kSheetH, kSheetDpi);
    const struct {
        int w, h;
        DWORD colour;  // as a 32-bit pixel: 0x00RRGGBB
    } pages[] = {{400, 200, 0x00FF0000}, {200, 400, 0x000000FF}};
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const auto& px = log->sheets[n];
        auto at = [&](int x, int y) {
            return px[static_cast<size_t>(y) * kSheetW + static_cast<size_t>(x)] & 0xFFFFFF;
        };
        const SystoolLayer::PrintRect f =
            SystoolLayer::FitPage(sheet.band, sheet.ratio, pages[n].w, pages[n].h, false);
        // The page fills its rectangle, centred in the band; white around it.
        EXPECT_EQ(at((f.left + f.right) / 2, (f.top + f.bottom) / 2), pages[n].colour);
        EXPECT_EQ(at(f.left + 2, f.top + 2), pages[n].colour);
        EXPECT_EQ(at(f.right - 3, f.bottom - 3), pages[n].colour);
        EXPECT_EQ(f.left + f.right, kSheetW) << "centred across";
        EXPECT_NEAR(f.top - sheet.band.top, sheet.band.bottom - f.bottom, 1) << "centred down";
        if (f.top > sheet.band.top + 2) {
            EXPECT_EQ(at(kSheetW / 2, f.top - 2), 0xFFFFFFu);
        }
        if (f.left > 2) {
            EXPECT_EQ(at(f.left - 2, (f.top + f.bottom) / 2), 0xFFFFFFu);
        }
        // Ink of the title in the header, from the left edge; of "- n -" in the footer, centred.
        auto inkSpan = [&](const SystoolLayer::PrintRect& r) {
            int lo = INT_MAX, hi = -1;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (at(x, y) != 0xFFFFFF) lo = std::min(lo, x), hi = std::max(hi, x);
            return std::pair<int, int>{lo, hi};
        };
        const auto title = inkSpan(sheet.header);
        ASSERT_GE(title.second, 0) << "no title";
        EXPECT_LT(title.first, 8);
        EXPECT_LT(title.second, kSheetW / 2);
        const auto number = inkSpan(sheet.footer);
        ASSERT_GE(number.second, 0) << "no page number";
        EXPECT_NEAR((number.first + number.second) / 2, kSheetW / 2, 6);
        EXPECT_LT(number.second - number.first, 80);
    }
}

TEST_F(PrintDialogTest, ADocumentThatCannotStartGivesThePagesBack) {
    auto log = std::make_shared<DeviceLog>();
    log->startResult = 0;  // any result <= 0 is a failure
    Bcn_Print::SetDeviceFactory([log](const PrinterChoice&) -> std::unique_ptr<CPrintDevice> {
        return std::make_unique<CSheetDevice>(*log);
    });
    AddPages(2);
    Click(IDC_PRINT_PRINT);
    ASSERT_TRUE(PumpUntil([&] { return !m_dialog || !m_dialog->IsPrinting(); }));
    ASSERT_NE(m_dialog, nullptr);
    EXPECT_EQ(m_dialog->GetPageCount(), 2);
    EXPECT_FALSE(StatusVisible());
    EXPECT_TRUE(log->sheets.empty());
    // They print on the next try.
    log->startResult = 1;
    Click(IDC_PRINT_PRINT);
    ASSERT_TRUE(PumpUntil([&] { return m_dialog == nullptr; }));
    EXPECT_EQ(log->sheets.size(), 2u);
}

// The tool layer closes the dialog while a page spools: the window goes at once, the worker
// aborts the document at its next step and lets go of everything on its own afterwards.
// The slow-spool fixture: the test's device, whose page waits at a gate while it spools; the test
// learns when a page is inside and when the worker has let go of the device.
struct SlowSpool {
    std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
    lxw::unique_handle gate{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    lxw::unique_handle inside{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    lxw::unique_handle gone{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    SlowSpool() {
        log->pageGate = gate.get();
        log->insidePage = inside.get();
        log->deviceGone = gone.get();
        Bcn_Print::SetDeviceFactory([log = log](const PrinterChoice&) -> std::unique_ptr<CPrintDevice> {
            return std::make_unique<CSheetDevice>(*log);
        });
    }
};

TEST_F(PrintDialogTest, ClosingWhileAPageSpoolsReturnsAtOnceAndTheWorkerAborts) {
    SlowSpool spool;
    const auto& log = spool.log;
    AddPages(3);
    Click(IDC_PRINT_PRINT);
    ASSERT_EQ(::WaitForSingleObject(spool.inside.get(), 20000), WAIT_OBJECT_0);
    int done = 0;
    EXPECT_EQ(m_dialog->Close(&done), 1);
    EXPECT_FALSE(log->pagePassed) << "Close waited for the page to spool";
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(::IsWindow(m_hwnd));
    EXPECT_TRUE(PumpUntil([&] { return m_dialog == nullptr; }));
    ::SetEvent(spool.gate.get());
    ASSERT_EQ(::WaitForSingleObject(spool.gone.get(), 20000), WAIT_OBJECT_0) << "the worker kept the device";
    EXPECT_TRUE(log->aborted);
    EXPECT_FALSE(log->ended);
    EXPECT_EQ(log->sheets.size(), 1u) << "no page after the one spooling";
}

// ---- quitting while a page spools ----

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kQuitFolderVar[] = L"SCRIBORA_PRINT_QUIT_FOLDER";
constexpr wchar_t kQuitModeVar[] = L"SCRIBORA_PRINT_QUIT_MODE";

std::wstring EnvironmentText(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2];
    const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(value, n) : std::wstring();
}

// What the printer had seen of the job at one moment, as one line of the child's record.
std::string JobState(const char* when, DeviceLog& log, HANDLE gone) {
    char line[128];
    std::snprintf(line, sizeof line, "%s: aborted %d, ended %d, released %d, sheets %d", when,
                  log.aborted ? 1 : 0, log.ended ? 1 : 0,
                  ::WaitForSingleObject(gone, 0) == WAIT_OBJECT_0 ? 1 : 0,
                  static_cast<int>(log.sheets.size()));
    return line;
}

}  // namespace

// Run only by the test below, in a process of its own that quits as the host does while a page
// spools: the tool layer closes the dialog, the quit waits for the print workers, the crash
// reporter goes and the process ends. It records what the printer had seen once the quit was over.
// "finishes": the page ends once this thread answers a message sent to it, which, after the
// dialog has gone, only a wait that keeps answering messages does. "hangs": the page outlasts
// the quit's bound, and ends only after the quit is over.
TEST(PrintQuitChild, DISABLED_QuitWhileAPageSpools) {
    const std::wstring folder = EnvironmentText(kQuitFolderVar);
    const std::wstring mode = EnvironmentText(kQuitModeVar);
    ASSERT_FALSE(folder.empty());
    const std::wstring reports = folder + L"\\Error";
    LXCRASH_INSTALL_INFO info{};
    info.cb = sizeof info;
    info.appName = L"Scribora";
    info.appVersion = L"1.0";
    info.flags = LXCRASH_FLAG_DONT_SEND;
    info.reportFolder = reports.c_str();
    ASSERT_EQ(LxCrashInstall(&info), LXCRASH_OK);

    lxw::unique_hwnd host(::CreateWindowExW(0, L"STATIC", L"tool layer stand-in", WS_POPUP, 0, 0, 10, 10,
                                            nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(host);
    Bcn_Print* dialog = new Bcn_Print(nullptr, &dialog);
    ASSERT_TRUE(dialog->Create(host.get()));
    const HWND dialogWnd = dialog->GetSafeHwnd();
    SlowSpool spool;
    const auto& log = spool.log;
    for (int i = 0; i < 3; ++i) {
        auto page = SolidPage(400, 200, RGB(255, 0, 0));
        ASSERT_TRUE(page);
        ASSERT_TRUE(dialog->AddPage(page.get(), RECT{0, 0, 1280, 1024}));
    }
    ::SendMessageW(dialogWnd, WM_COMMAND, MAKEWPARAM(IDC_PRINT_PRINT, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialogWnd, IDC_PRINT_PRINT)));
    ASSERT_EQ(::WaitForSingleObject(spool.inside.get(), 20000), WAIT_OBJECT_0);

    std::atomic<bool> answered{false};
    std::thread answerer;
    const bool finishes = mode == L"finishes";
    if (finishes) {
        answerer = std::thread([&] {
            while (::IsWindow(dialogWnd)) ::Sleep(5);
            ::SendMessageW(host.get(), WM_NULL, 0, 0);
            ::SetEvent(spool.gate.get());
            answered = true;
        });
    }
    // The quit: nothing between here and the record answers a message but the wait for the workers.
    dialog->Close(nullptr);
    const bool none = Bcn_Print::FinishWorkers(finishes ? 60000 : 300);
    std::ofstream record(fs::path(folder) / "record.txt");
    record << (none ? "none left" : "left") << "\n" << JobState("quit", *log, spool.gone.get()) << "\n";

    // The rest of the page's story: the worker is still allowed to end, and ends cleanly.
    ::SetEvent(spool.gate.get());
    if (answerer.joinable()) {
        PumpUntil([&] { return answered.load(); });
        answerer.join();
    }
    ::WaitForSingleObject(spool.gone.get(), 20000);
    record << JobState("later", *log, spool.gone.get()) << "\n";
    record.close();
    Pump();
    Bcn_Print::SetDeviceFactory(nullptr);
    EXPECT_EQ(LxCrashUninstall(), LXCRASH_OK);
}

// Quitting while a page spools: the quit waits for the worker, which aborts the document, and the
// process ends cleanly; a page that outlasts the quit's bound does not keep the process from
// ending, and its worker, left as it was, still ends cleanly afterwards.
TEST(PrintQuit, QuittingWhileAPageSpoolsAbortsTheJobAndEndsCleanly) {
    const struct {
        const wchar_t* mode;
        std::vector<std::string> record;
    } cases[] = {
        {L"finishes",
         {"none left", "quit: aborted 1, ended 0, released 1, sheets 1",
          "later: aborted 1, ended 0, released 1, sheets 1"}},
        {L"hangs",
         {"left", "quit: aborted 0, ended 0, released 0, sheets 1",
          "later: aborted 1, ended 0, released 1, sheets 1"}},
    };
    wchar_t exe[MAX_PATH];
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    for (const auto& c : cases) {
        SCOPED_TRACE(fs::path(c.mode).string());
        const fs::path folder = fs::path(temp) / (L"print-quit-" + std::wstring(c.mode) + L"-" +
                                                  std::to_wstring(::GetCurrentProcessId()));
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        std::wstring command = L"\"" + std::wstring(exe) +
                               L"\" --gtest_also_run_disabled_tests "
                               L"--gtest_filter=PrintQuitChild.DISABLED_QuitWhileAPageSpools";
        ::SetEnvironmentVariableW(kQuitFolderVar, folder.wstring().c_str());
        ::SetEnvironmentVariableW(kQuitModeVar, c.mode);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        const BOOL started =
            ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        ::SetEnvironmentVariableW(kQuitFolderVar, nullptr);
        ::SetEnvironmentVariableW(kQuitModeVar, nullptr);
        ASSERT_TRUE(started);
        const lxw::unique_handle process(pi.hProcess);
        const lxw::unique_handle thread(pi.hThread);
        DWORD code = STILL_ACTIVE;
        if (::WaitForSingleObject(process.get(), 180000) == WAIT_OBJECT_0) {
            ::GetExitCodeProcess(process.get(), &code);
        } else {
            ::TerminateProcess(process.get(), 1);
        }
        EXPECT_EQ(code, 0u) << "the process did not end cleanly";
        std::vector<std::string> record;
        std::ifstream in(folder / "record.txt");
        for (std::string line; std::getline(in, line);) record.push_back(line);
        EXPECT_EQ(record, c.record);
        std::vector<fs::path> crashReports;
        if (fs::exists(folder / "Error"))
            for (const auto& entry : fs::directory_iterator(folder / "Error"))
                crashReports.push_back(entry.path());
        EXPECT_TRUE(crashReports.empty()) << crashReports.size() << " crash reports";
        fs::remove_all(folder, ec);
    }
}

// Run by the print-queue test, which starts a spooler queue and names it here: two pages printed
// on a real printer through Wine's spooler; the test checks the document it wrote.
TEST_F(PrintDialogTest, PrintsTwoPagesOnTheQueueNamedByTheEnvironment) {
    wchar_t queue[256] = {};
    if (!::GetEnvironmentVariableW(L"SCRIBORA_PRINT_QUEUE", queue, 256))
        GTEST_SKIP() << "no print queue named";
    HWND printers = ::GetDlgItem(m_hwnd, IDC_PRINT_PRINTER);
    ASSERT_NE(
        ::SendMessageW(printers, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(queue)),
        CB_ERR)
        << "the queue is not listed";
    ::SendMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(IDC_PRINT_PRINTER, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(printers));
    // The printer's sheet and papers were read.
    EXPECT_GT(m_dialog->GetPageGeometry().bottom, m_dialog->GetPageGeometry().right);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(m_hwnd, IDC_PRINT_PAPER)));
    EXPECT_GT(::SendDlgItemMessageW(m_hwnd, IDC_PRINT_PAPER, CB_GETCOUNT, 0, 0), 0);
    AddPages(2);
    std::vector<std::wstring> statusTexts;
    HWND status = ::GetDlgItem(m_hwnd, IDC_PRINT_STATUS);
    ASSERT_TRUE(::SetWindowSubclass(status, &RecordTexts, 1, reinterpret_cast<DWORD_PTR>(&statusTexts)));
    Click(IDC_PRINT_PRINT);
    ASSERT_TRUE(m_dialog->IsPrinting());
    // All pages printed: the dialog closes itself.
    ASSERT_TRUE(PumpUntil([&] { return m_dialog == nullptr; }, 120000));
    std::vector<std::wstring> progress;
    for (const std::wstring& t : statusTexts)
        if (t.rfind(L"Printing... ", 0) == 0) progress.push_back(t);
    EXPECT_EQ(progress,
              (std::vector<std::wstring>{L"Printing... 0 of 2 pages done", L"Printing... 1 of 2 pages done",
                                         L"Printing... 2 of 2 pages done"}));
    EXPECT_EQ(Bcn_Print::RememberedPrinter(), queue);
}
