/*
 * Gathers captured pages in a modeless dialog, previews them, and prints them on a worker thread
 * or saves them as image files. Pages are cloned on arrival and moved afterwards: from m_pages to
 * a job or to SavePages, and back through OnPrintFinished when a print could not start or a save
 * stopped. Dialog and worker share a PrintJob, and the worker reports only by posted messages, so
 * either may end first. m_devMode holds the paper and driver settings; UpdatePaperSizes derives
 * the paper list and the preview's geometry from it, and a job takes a copy.
 */
#include "Bcn_Print.h"

#include <commdlg.h>
#include <winspool.h>
#include <objidl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "LxBoard/LangManager.h"
#include "LxBoard/LxGdiplusUtil.h"
#include "PrintDialogRes.h"
#include "PrintLayout.h"
#include "ScriboraHost/HostMessages.h"
#include "lxcom/ptr.h"
#include "lxtext/CheckedFormat.h"
#include "lxw/app.h"

namespace SystoolLayer {

namespace {

inline void ClosePrinterHandle(HANDLE h) noexcept { ::ClosePrinter(h); }
using unique_hprinter = lxw::UniqueHandle<lxw::traits::NullInvalid<HANDLE, ClosePrinterHandle>>;

// The English texts, used when the language file has none or an unusable one.
constexpr wchar_t kStatusFormat[] = L"Printing... %d of %d pages done";
// Filled with the page number counted from one, so the third page reads "- 3 -". It is also the
// fallback given to FormatIntegers.
constexpr wchar_t kPageFormat[] = L"- %d -";
// Takes month, day, hour, minute and second in that order: 4 March, 15:07:09 gives
// Board_0304_150709.
constexpr wchar_t kFileNameFormat[] = L"Board_%02d%02d_%02d%02d%02d";

// An empty factory means the real spooler. Each job takes its own copy when Print is pressed, so a
// factory set later does not touch a job already running.
Bcn_Print::DeviceFactory& Factory() {
    static Bcn_Print::DeviceFactory factory;
    return factory;
}

// The chosen printer through the spooler.
class CSpoolerDevice : public CPrintDevice {
public:
    // An empty port or device mode is passed as null, and the driver then uses its default
    // settings. If the device context cannot be made, GetDC gives null, which Run treats as a
    // document that did not start.
    explicit CSpoolerDevice(const PrinterChoice& p)
        : m_dc(::CreateDCW(
              p.driver.c_str(), p.device.c_str(), p.port.empty() ? nullptr : p.port.c_str(),
              p.devMode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(p.devMode.data()))) {}
    HDC GetDC() override { return m_dc.get(); }

private:
    lxw::unique_hdc m_dc;
};

RECT ToRect(const PrintRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

HFONT MakeCaptionFont(int height) {
    // A positive lfHeight asks for the height of the character cell, not of the letters alone. The
    // caller owns the font and must take it out of its device context before deleting it.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FF_SWISS;
    wcscpy_s(lf.lfFaceName, L"Arial");
    return ::CreateFontIndirectW(&lf);
}

}  // namespace

// A print job: the worker owns its pages from CreateThread until it posts UM_PRINT_FINISHED,
// its last act; the dialog then waits for the thread and takes the job back. A dialog that goes
// meanwhile lets go of the job instead: the worker, which shares it, aborts the document at its
// next step and frees the job when it ends.
struct Bcn_Print::PrintJob {
    std::vector<Page> pages;
    std::vector<Page> returned;  // the pages when the document could not be started
    PrinterChoice printer;
    DeviceFactory factory;
    std::wstring title;
    std::wstring pageFormat;
    bool arrange = false;
    // Set by the user-interface thread and read by the worker before each page, hence atomic.
    std::atomic<bool> cancel{false};

    void Run();
    void SetDialog(HWND dialog) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_dialog = dialog;
    }
    // Only to the dialog that still waits for the job: its handle may name another window later.
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_dialog) ::PostMessageW(m_dialog, msg, wParam, lParam);
    }

private:
    // Guards m_dialog alone. The other fields are filled before the thread starts and read by the
    // dialog only after it has ended, so they need no lock.
    std::mutex m_lock;
    HWND m_dialog = nullptr;
};

// Runs on the worker thread. The status counts finished pages, posted before each new one: a job
// of three pages reports 0, 1 and 2 of 3 and, after the last sheet, 3 of 3. UM_PRINT_FINISHED is
// posted on each way out, since the dialog counts as printing until it arrives.
void Bcn_Print::PrintJob::Run() {
    std::unique_ptr<CPrintDevice> device =
        factory ? factory(printer) : std::make_unique<CSpoolerDevice>(printer);
    DOCINFOW info{};
    info.cbSize = sizeof(DOCINFOW);
    info.lpszDocName = L"VornBoard_CapturedScreen";
    // Nothing has reached the printer yet, so the whole list goes back. It must be in returned
    // before the post, because the dialog collects it once this thread has ended.
    if (!device || !device->GetDC() || device->StartDoc(info) <= 0) {
        returned = std::move(pages);
        pages.clear();
        Post(UM_PRINT_FINISHED, 0, 0);
        return;
    }
    HDC dc = device->GetDC();
    const int total = static_cast<int>(pages.size());
    bool aborted = false;
    for (int i = 0; i < total; ++i) {
        // Checked only between sheets: a page already being sent is completed before the document
        // is aborted.
        if (cancel) {
            aborted = true;
            break;
        }
        Post(UM_PRINT_STATUS, static_cast<WPARAM>(i), total);
        device->StartPage();
        CLxBitmap& page = *pages[static_cast<size_t>(i)];
        const SheetLayout sheet =
            LayOutSheet(device->GetCaps(HORZRES), device->GetCaps(VERTRES), device->GetCaps(LOGPIXELSY));
        const RECT f = ToRect(FitPage(sheet.band, sheet.ratio, page.GetWidth(), page.GetHeight(), arrange));
        ::StretchBlt(dc, f.left, f.top, f.right - f.left, f.bottom - f.top, page.GetDC(), 0, 0,
                     page.GetWidth(), page.GetHeight(), SRCCOPY);
        // Declared outside the block below, so the guard puts the old font back before this one is
        // deleted; a font still selected in a device context must not be deleted.
        lxw::unique_hfont font(MakeCaptionFont(sheet.margin));
        {
            lxw::SelectGuard selected(dc, font.get());
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, RGB(0, 0, 0));
            RECT header = ToRect(sheet.header);
            ::DrawTextW(dc, title.c_str(), -1, &header, DT_SINGLELINE);
            const std::wstring caption = lxtext::FormatIntegers(pageFormat, kPageFormat, {i + 1});
            RECT footer = ToRect(sheet.footer);
            ::DrawTextW(dc, caption.c_str(), -1, &footer, DT_SINGLELINE | DT_CENTER);
        }
        device->EndPage();
        pages[static_cast<size_t>(i)].reset();  // freed sheet by sheet
    }
    if (aborted) {
        // Ends the document that StartDoc opened, in place of EndDoc; just one of the two is
        // called for a document.
        device->AbortDoc();
    } else {
        Post(UM_PRINT_STATUS, static_cast<WPARAM>(total), total);
        device->EndDoc();
    }
    pages.clear();
    // The device is released on the thread that used it, before the finish notice goes out.
    device.reset();
    if (!aborted) ::Sleep(200);  // the last status stays readable for a moment
    Post(UM_PRINT_FINISHED, 0, 0);
}

// A worker whose dialog went while it printed: it aborts its document at its next step and ends
// on its own; the host's quit waits for it.
struct Bcn_Print::LeftWorker {
    // Handle and job stay together: FinishWorkers sets the job's cancel flag and waits on the
    // handle.
    lxw::unique_handle thread;
    std::shared_ptr<PrintJob> job;

    // A timeout of zero only looks and does not wait. A thread still running, or a wait that
    // fails, counts as not ended.
    bool Ended() const { return ::WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0; }
};

// User-interface thread only. Never destroyed: a worker still in a printer call when the process
// ends keeps its job, and no exit-time destructor touches either.
std::vector<Bcn_Print::LeftWorker>& Bcn_Print::LeftWorkers() {
    static auto* workers = new std::vector<LeftWorker>;
    return *workers;
}

DWORD WINAPI Bcn_Print::PrintThreadProc(void* job) {
    // Takes over the share that OnPrint allocated for this thread and drops it on return. The job
    // itself lives on while the dialog or LeftWorkers still holds another share.
    const std::unique_ptr<std::shared_ptr<PrintJob>> shared(static_cast<std::shared_ptr<PrintJob>*>(job));
    (*shared)->Run();
    return 0;
}

// ---- life ----

Bcn_Print::Bcn_Print(BoardContentsInterface::IBoardMain* main, Bcn_Print** holder)
    : CLxDialog(IDD_PRINT), IBoardContents(main), m_holder(holder) {}

// Covers an object deleted without its window having been destroyed first. After the usual end,
// OnDestroy has let go of the worker and PostNcDestroy has cleared the holder, so both steps find
// nothing to do.
Bcn_Print::~Bcn_Print() {
    StopWorker();
    if (m_holder) {
        *m_holder = nullptr;
        m_holder = nullptr;
    }
}

// Lives as long as the process, so the next dialog opens on the printer used last. It is empty
// until a default printer is found or Print is pressed with a printer chosen.
std::wstring& Bcn_Print::RememberedPrinter() {
    static std::wstring printer;
    return printer;
}

void Bcn_Print::SetDeviceFactory(DeviceFactory factory) { Factory() = std::move(factory); }

// Cancels the workers left behind and waits up to boundMs for them; true means none is left. A
// bound of 0 gives a single look: ended workers are removed, and any still running makes the
// answer false.
bool Bcn_Print::FinishWorkers(DWORD boundMs) {
    std::vector<LeftWorker>& left = LeftWorkers();
    for (LeftWorker& worker : left)
        if (worker.job) worker.job->cancel = true;
    // A fixed end time, so being woken early by sent messages does not lengthen the whole wait.
    const ULONGLONG until = ::GetTickCount64() + boundMs;
    for (;;) {
        // Whoever sends this thread a message meanwhile, a printer's driver on a worker among
        // them, is answered rather than kept waiting until the bound.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        std::erase_if(left, [](const LeftWorker& worker) { return worker.Ended(); });
        if (left.empty()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= until) return false;  // still in a printer call: left as it is
        // MsgWaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS - 1 handles. Workers beyond
        // that are waited for in a later round, once earlier ones have ended and been erased; the
        // wait returns at the first thread that ends.
        std::vector<HANDLE> threads;
        for (const LeftWorker& worker : left)
            if (threads.size() < MAXIMUM_WAIT_OBJECTS - 1) threads.push_back(worker.thread.get());
        ::MsgWaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), FALSE,
                                    static_cast<DWORD>(until - now), QS_SENDMESSAGE);
    }
}

BOOL Bcn_Print::Create(HWND parent) {
    m_hostWnd = parent;
    if (!CLxDialog::Create(parent)) return FALSE;
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetWindowTextW(m_hWnd, Text(L"MSG_CSPRINT_TITLE", L"Print").c_str());
    // INT_MAX in both halves means that no place is remembered. Notify uses this to tell whether a
    // hide has already parked the window.
    m_rememberedPos = POINT{INT_MAX, INT_MAX};
    return TRUE;
}

void Bcn_Print::DoDataExchange(lxw::CLxDataExchange&) {}

BOOL Bcn_Print::OnInitDialog() {
    CLxDialog::OnInitDialog();
    m_properties.SubclassDlgItem(IDC_PRINT_PROPERTIES, this);
    m_print.SubclassDlgItem(IDC_PRINT_PRINT, this);
    m_cancel.SubclassDlgItem(IDC_PRINT_CANCEL, this);
    const struct {
        int id;
        const wchar_t* key;
        const wchar_t* fallback;
    } texts[] = {
        {IDC_PRINT_PRINTER_LABEL, L"MSG_CSPRINT_STATIC_PRINTER", L"Printer :"},
        {IDC_PRINT_PAPER_LABEL, L"MSG_CSPRINT_STATIC_MEDIASIZE", L"MediaSize :"},
        {IDC_PRINT_PROPERTIES, L"MSG_CSPRINT_BTN_PROPERTIES", L"Properties"},
        {IDC_PRINT_ARRANGE, L"MSG_CSPRINT_CHECK_ARRANGE_LT", L"Arrange on Left Top"},
        {IDC_PRINT_SAVE_TO_FILE, L"MSG_CSPRINT_CHECK_SAVE_TO_FILE", L"Save to File"},
        {IDC_PRINT_PRINT, L"MSG_CSPRINT_BTN_PRINT", L"Print"},
        {IDC_PRINT_CANCEL, L"MSG_CSPRINT_BTN_CANCEL", L"Cancel"},
    };
    for (const auto& t : texts) ::SetDlgItemTextW(m_hWnd, t.id, Text(t.key, t.fallback).c_str());
    // Enter goes to the empty OnOK, not to Print: neither Enter nor Esc acts.
    ::SendMessageW(m_hWnd, DM_SETDEFID, IDOK, 0);
    for (lxw::CnButton* b : {&m_print, &m_cancel, &m_properties})
        if (b->GetSafeHwnd()) b->SetExtendedStyle(lxw::CnButton::BTNX_THINFRAME);

    // With nothing remembered, the Windows default printer is proposed. The first call only
    // reports the length needed; a length of 0 leaves the name empty, and then no printer is
    // selected.
    std::wstring& remembered = RememberedPrinter();
    if (remembered.empty()) {
        DWORD length = 0;
        ::GetDefaultPrinterW(nullptr, &length);
        if (length) {
            std::vector<wchar_t> name(length + 1, L'\0');
            if (::GetDefaultPrinterW(name.data(), &length)) remembered = name.data();
        }
    }
    // FillPrinterList selects the entry with this name, so it has to be set before the list is
    // filled.
    m_printerName = remembered;
    m_printerData.reset();
    m_devMode.clear();
    FillPrinterList();
    UpdatePaperSizes();  // no printer yet: an empty, disabled paper list and a square sheet
    // Cleared so that OnSelchangePrinter sees a change. With the name of the entry just selected
    // still in place, it would return at its equality test and load neither printer data nor
    // papers.
    m_printerName.clear();
    OnSelchangePrinter();
    return TRUE;
}

// A missing manager, a missing key and an empty text all lead to the English fallback, so a
// control is not left blank by an incomplete language file.
std::wstring Bcn_Print::Text(const wchar_t* key, const wchar_t* fallback) const {
    std::wstring text;
    if (CLangManager* lang = CLangManager::GetInstance()) text = lang->GetText(L"SCRIBORA", key);
    return text.empty() ? std::wstring(fallback) : text;
}

// Points into m_printerData, as do the strings and the device mode inside the structure. They are
// valid only until that block is reset, so a job copies what it needs.
const PRINTER_INFO_2W* Bcn_Print::PrinterInfo() const noexcept {
    return m_printerData ? static_cast<const PRINTER_INFO_2W*>(static_cast<void*>(m_printerData.get()))
                         : nullptr;
}

bool Bcn_Print::IsChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

// The box runs its own message loop, so the dialog can be closed while it is open. Callers that go
// on afterwards must look at m_hWnd again.
int Bcn_Print::MessageBox(const std::wstring& text, UINT type) {
    // Titled with the program's name, as the host's other messages are.
    return ::MessageBoxW(m_hWnd && ::IsWindow(m_hWnd) ? m_hWnd : nullptr, text.c_str(), L"Scribora", type);
}

// ---- printers and papers ----

void Bcn_Print::FillPrinterList() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_PRINT_PRINTER);
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    // The first call asks for the size, the second fills the buffer. If the second fails, for
    // instance because a printer was added in between, the list stays empty until it is dropped
    // down again.
    DWORD needed = 0;
    DWORD count = 0;
    ::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed) {
        // The structures hold pointers to names stored in this same buffer, so it must live until
        // the last name has been added.
        std::vector<BYTE> buffer(needed);
        if (::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed,
                            &needed, &count)) {
            const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                if (info[i].pPrinterName)
                    ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(info[i].pPrinterName));
        }
    }
    // Emptying the list lost the selection, so it is set again by name. CB_SELECTSTRING sends no
    // CBN_SELCHANGE, so the printer's data is not loaded again from here.
    if (!m_printerName.empty())
        ::SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(m_printerName.c_str()));
}

// Loads what the dialog knows of a newly chosen printer: its level 2 information, then its device
// mode, then its papers. If the printer cannot be opened or read, m_printerData and m_devMode stay
// empty, and the paper and properties handlers then do nothing.
void Bcn_Print::OnSelchangePrinter() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_PRINT_PRINTER);
    const LRESULT sel = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return;
    const LRESULT length = ::SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
    if (length == CB_ERR) return;
    // One character more for the terminator that CB_GETLBTEXT writes; the resize below takes it
    // off again.
    std::wstring name(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name.data()));
    name.resize(wcslen(name.c_str()));
    // Choosing the same printer again keeps the paper and properties already set, which a reload
    // would replace with the printer's own.
    if (name == m_printerName) return;
    m_printerName = name;
    m_printerData.reset();
    m_devMode.clear();

    unique_hprinter printer;
    {
        HANDLE h = nullptr;
        if (!::OpenPrinterW(m_printerName.data(), &h, nullptr)) return;
        printer.reset(h);
    }
    DWORD needed = 0;
    ::GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
    if (!needed) return;
    // GPTR gives fixed, zeroed memory whose handle is also its address. PrinterInfo relies on that
    // when it casts the handle without locking it.
    lxw::unique_hglobal block(::GlobalAlloc(GPTR, needed));
    if (!block || !::GetPrinterW(printer.get(), 2, static_cast<BYTE*>(static_cast<void*>(block.get())),
                                 needed, &needed))
        return;
    m_printerData = std::move(block);
    // The device mode as large as the driver says it is; a printer without one gets the driver's
    // default before a paper is set on it.
    const PRINTER_INFO_2W* info = PrinterInfo();
    const LONG size = ::DocumentPropertiesW(m_hWnd, printer.get(), m_printerName.data(), nullptr, nullptr, 0);
    if (size > 0) {
        m_devMode.assign(static_cast<size_t>(size), 0);
        auto* out = reinterpret_cast<DEVMODEW*>(m_devMode.data());
        // With the printer's own device mode as input, the driver merges it into a complete one;
        // without it, the driver writes its default.
        const LONG r = ::DocumentPropertiesW(m_hWnd, printer.get(), m_printerName.data(), out, info->pDevMode,
                                             info->pDevMode ? (DM_OUT_BUFFER | DM_IN_BUFFER) : DM_OUT_BUFFER);
        if (r != IDOK) m_devMode.clear();
    }
    // The driver gave no usable answer, so the printer's stored mode is copied whole. A driver's
    // private data follows the public part: dmSize 220 with dmDriverExtra 1000 makes 1220 bytes,
    // and sizeof(DEVMODEW) alone would lose the tail.
    if (m_devMode.empty() && info->pDevMode) {
        const size_t whole = size_t{info->pDevMode->dmSize} + info->pDevMode->dmDriverExtra;
        const auto* from = reinterpret_cast<const BYTE*>(info->pDevMode);
        m_devMode.assign(from, from + whole);
    }
    printer.reset();
    UpdatePaperSizes();
}

// Starts from the state without a printer, with no papers, a disabled list and a square sheet, and
// improves on it as far as the driver answers. It runs after each change to m_devMode, so that
// list, selection and preview agree with it.
void Bcn_Print::UpdatePaperSizes() {
    HWND list = ::GetDlgItem(m_hWnd, IDC_PRINT_PAPER);
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    ::EnableWindow(list, FALSE);
    m_paperIds.clear();
    m_geometry = RECT{0, 0, 100, 100};
    const PRINTER_INFO_2W* info = PrinterInfo();
    if (info) {
        auto* devMode = m_devMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(m_devMode.data());
        const wchar_t* device = m_printerName.c_str();
        const wchar_t* port = info->pPortName;
        const int names = ::DeviceCapabilitiesW(device, port, DC_PAPERNAMES, nullptr, devMode);
        if (names > 0) {
            // Each name fills a field of 64 characters, and one of full length has no terminator.
            // The third name starts at index 128; wcsnlen stops at 64, and the extra zero closes
            // the buffer.
            std::vector<wchar_t> buffer(static_cast<size_t>(names) * 64 + 1, L'\0');
            if (::DeviceCapabilitiesW(device, port, DC_PAPERNAMES, buffer.data(), devMode) > 0) {
                ::EnableWindow(list, TRUE);
                for (int i = 0; i < names; ++i) {
                    std::wstring name(&buffer[static_cast<size_t>(i) * 64], 64);
                    name.resize(wcsnlen(name.c_str(), 64));
                    ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
                }
            }
        }
        // The paper numbers come in the same order as the names, so an index in the list is also
        // an index into m_paperIds.
        const int papers = ::DeviceCapabilitiesW(device, port, DC_PAPERS, nullptr, devMode);
        if (papers > 0) {
            std::vector<WORD> ids(static_cast<size_t>(papers), 0);
            if (::DeviceCapabilitiesW(device, port, DC_PAPERS, reinterpret_cast<wchar_t*>(ids.data()),
                                      devMode) > 0) {
                m_paperIds = ids;
                // The entry shown is the paper of the device mode: with ids 1, 5, 9 and
                // dmPaperSize 9 the index is 2. A paper that is not in the list shows the first
                // entry.
                int index = 0;
                if (devMode) {
                    auto it = std::find(ids.begin(), ids.end(), static_cast<WORD>(devMode->dmPaperSize));
                    if (it != ids.end()) index = static_cast<int>(it - ids.begin());
                }
                ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            }
        }
        // An information context answers questions about the device without being able to draw on
        // it. The printable area is stored at its place on the sheet: offsets 100 and 120 with an
        // area of 4760 x 6800 give 100,120 to 4860,6920.
        lxw::unique_hdc ic(::CreateICW(info->pDriverName, device, port, devMode));
        if (ic) {
            const int x = ::GetDeviceCaps(ic.get(), PHYSICALOFFSETX);
            const int y = ::GetDeviceCaps(ic.get(), PHYSICALOFFSETY);
            m_geometry =
                RECT{x, y, x + ::GetDeviceCaps(ic.get(), HORZRES), y + ::GetDeviceCaps(ic.get(), VERTRES)};
        }
    }
    InvalidatePreview();
}

void Bcn_Print::OnSelchangePaper() {
    const LRESULT sel = ::SendDlgItemMessageW(m_hWnd, IDC_PRINT_PAPER, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR || !m_printerData || m_devMode.empty()) return;
    // Names and numbers are fetched separately, so the list can hold entries for which no number
    // was read.
    if (static_cast<size_t>(sel) >= m_paperIds.size()) return;
    auto* devMode = reinterpret_cast<DEVMODEW*>(m_devMode.data());
    devMode->dmPaperSize = static_cast<short>(m_paperIds[static_cast<size_t>(sel)]);
    // The driver heeds dmPaperSize only when this bit is set. The update that follows reads the
    // new sheet's geometry and selects the same paper again in the refilled list.
    devMode->dmFields |= DM_PAPERSIZE;
    UpdatePaperSizes();
}

void Bcn_Print::OnProperties() {
    if (!m_printerData || m_devMode.empty()) return;
    unique_hprinter printer;
    {
        HANDLE h = nullptr;
        if (!::OpenPrinterW(m_printerName.data(), &h, nullptr)) return;
        printer.reset(h);
    }
    // The driver may want more room now than when the device mode was read: ask, then grow.
    const LONG size = ::DocumentPropertiesW(m_hWnd, printer.get(), m_printerName.data(), nullptr, nullptr, 0);
    if (size <= 0) return;
    // A buffer of its own, so cancelling the driver's dialog leaves m_devMode as it was. It is at
    // least as large as the current mode, even if the driver now asks for less.
    std::vector<BYTE> out(std::max(static_cast<size_t>(size), m_devMode.size()), 0);
    const LONG r = ::DocumentPropertiesW(
        m_hWnd, printer.get(), m_printerName.data(), reinterpret_cast<DEVMODEW*>(out.data()),
        reinterpret_cast<DEVMODEW*>(m_devMode.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    printer.reset();
    if (r == IDOK) {
        m_devMode = std::move(out);
        UpdatePaperSizes();
    }
}

void Bcn_Print::OnSaveToFile() {
    const bool save = IsChecked(IDC_PRINT_SAVE_TO_FILE);
    if (save) {
        for (int id : {IDC_PRINT_PRINTER, IDC_PRINT_PAPER, IDC_PRINT_PROPERTIES, IDC_PRINT_ARRANGE})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    } else {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRINT_PRINTER), TRUE);
        // Decides by itself whether the paper list is enabled again, which happens only if the
        // driver names papers. The other controls come back unconditionally.
        UpdatePaperSizes();
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRINT_PROPERTIES), TRUE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRINT_ARRANGE), TRUE);
    }
}

// ---- pages and preview ----

BOOL Bcn_Print::AddPage(CLxBitmap* page, RECT monitor) {
    // The page is cloned, so the caller keeps its bitmap and may free it at once. If the clone
    // fails, the list and the current page stay unchanged.
    if (!page || !page->GetDC() || !m_hWnd) return FALSE;
    auto copy = std::make_unique<CLxBitmap>();
    if (!page->Clone(*copy)) return FALSE;
    m_pages.push_back(std::move(copy));
    m_currentPage = static_cast<int>(m_pages.size()) - 1;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range holds page indices and not a count: with three pages it runs from 0 to 2, and the
    // new last page becomes the current one.
    si.nMax = m_currentPage;
    si.nPage = 1;
    si.nPos = m_currentPage;
    HWND bar = ::GetDlgItem(m_hWnd, IDC_PRINT_SCROLL);
    ::SetScrollInfo(bar, SB_CTL, &si, TRUE);
    ::EnableWindow(bar, TRUE);
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    // Centres the dialog on the given monitor: one from 0 to 1920 and a dialog 600 wide give x =
    // 660. Adding monitor.left keeps this right for a monitor that does not start at 0.
    const int x = monitor.left + ((monitor.right - monitor.left) - (rc.right - rc.left)) / 2;
    const int y = monitor.top + ((monitor.bottom - monitor.top) - (rc.bottom - rc.top)) / 2;
    // Above the captured screen, which is topmost itself: the page's own frozen screen stays open
    // behind the dialog, and the dialog must take the pointer there.
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return TRUE;
}

void Bcn_Print::OnHScroll(int code, int thumb) {
    HWND bar = ::GetDlgItem(m_hWnd, IDC_PRINT_SCROLL);
    const int position = ::GetScrollPos(bar, SB_CTL);
    // An empty answer means there is no page to go to, and then neither the bar nor the preview is
    // touched.
    if (auto target = ScrollTarget(code, position, thumb, GetPageCount())) {
        m_currentPage = *target;
        ::SetScrollPos(bar, SB_CTL, m_currentPage, TRUE);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

RECT Bcn_Print::PreviewArea() const {
    RECT p{};
    RECT bar{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PRINT_PREVIEW), &p);
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PRINT_SCROLL), &bar);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&p), 2);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&bar), 2);
    // The client part of the frame: one pixel of grey line on each side.
    ::InflateRect(&p, -1, -1);
    // The scroll bar may overlap the frame, so the area ends at the bar's top edge. The outer max
    // keeps the bottom from rising above the top, so the height does not turn negative.
    p.bottom = std::max(p.top, std::min(p.bottom, bar.top));
    return p;
}

void Bcn_Print::InvalidatePreview() {
    if (!m_hWnd) return;
    const RECT p = PreviewArea();
    ::InvalidateRect(m_hWnd, &p, FALSE);
}

void Bcn_Print::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    const RECT p = PreviewArea();
    const int w = p.right - p.left;
    const int h = p.bottom - p.top;
    CLxBitmap preview;
    // During printing the worker has the pages, so the area is only filled with the dialog's grey.
    // The same happens when there is no room or the off-screen bitmap cannot be made.
    if (IsPrinting() || w <= 0 || h <= 0 || !preview.Create(w, h, 32) || !preview.GetDC()) {
        ::FillRect(hdc, &p, ::GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    // Everything is drawn off screen and copied in one step at the end, so scrolling does not
    // flicker.
    HDC dc = preview.GetDC();
    RECT all{0, 0, w, h};
    lxw::unique_hbrush white(::CreateSolidBrush(RGB(255, 255, 255)));
    ::FillRect(dc, &all, white.get());
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    lxw::unique_hfont font(MakeCaptionFont(15));
    {
        lxw::SelectGuard selected(dc, font.get());
        ::SetBkMode(dc, TRANSPARENT);
        // The printable area of the chosen paper gives the slots their shape, so the preview
        // follows a change of paper.
        const PrintRect geometry{m_geometry.left, m_geometry.top, m_geometry.right, m_geometry.bottom};
        const PreviewSlots slots = LayOutPreview(w, h, geometry, GetPageCount(), m_currentPage);
        const bool arrange = IsChecked(IDC_PRINT_ARRANGE);
        const std::wstring format = Text(L"MSG_CSPRINT_PAGE_FORMAT", kPageFormat);
        for (size_t i = 0; i < m_pages.size(); ++i) {
            const PrintRect& s = slots.slots[i];
            if (!SlotVisible(s, w)) continue;
            CLxBitmap& page = *m_pages[i];
            const RECT f = ToRect(FitPage(s, slots.sheetRatio, page.GetWidth(), page.GetHeight(), arrange));
            ::StretchBlt(dc, f.left, f.top, f.right - f.left, f.bottom - f.top, page.GetDC(), 0, 0,
                         page.GetWidth(), page.GetHeight(), SRCCOPY);
            RECT slot = ToRect(s);
            ::DrawFocusRect(dc, &slot);
            const std::wstring caption =
                lxtext::FormatIntegers(format, kPageFormat, {static_cast<int>(i) + 1});
            // The caption is drawn four times in white, one pixel off in each direction, and then
            // once in black on top. The white edge keeps it readable on a dark picture.
            const POINT outline[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            ::SetTextColor(dc, RGB(255, 255, 255));
            for (POINT o : outline) {
                RECT r = slot;
                ::OffsetRect(&r, o.x, o.y);
                ::DrawTextW(dc, caption.c_str(), -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
            }
            ::SetTextColor(dc, RGB(0, 0, 0));
            ::DrawTextW(dc, caption.c_str(), -1, &slot, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
        }
    }
    ::BitBlt(hdc, p.left, p.top, w, h, dc, 0, 0, SRCCOPY);
}

// ---- print and save ----

void Bcn_Print::OnPrint() {
    // One job at a time: a second Print while printing or saving is refused.
    if (IsPrinting() || m_saving || m_pages.empty()) return;
    // Stored on Print and not on selection, so a printer that was merely looked at is not proposed
    // next time.
    if (!m_printerName.empty()) RememberedPrinter() = m_printerName;
    // From here on the dialog holds none of these pages. A path that fails has to give them back
    // through OnPrintFinished, or they are lost.
    std::vector<Page> jobs = std::move(m_pages);
    m_pages.clear();

    if (IsChecked(IDC_PRINT_SAVE_TO_FILE)) {
        SavePages(jobs);
        return;
    }

    auto job = std::make_shared<PrintJob>();
    job->factory = Factory();
    const PRINTER_INFO_2W* info = PrinterInfo();
    // A device factory needs no printer, so missing printer information matters only when the
    // spooler is to be used.
    if (!job->factory && !info) {
        OnPrintFinished(&jobs);  // no printer: the pages stay
        return;
    }
    if (info) {
        job->printer.driver = info->pDriverName ? info->pDriverName : L"";
        job->printer.device = m_printerName;
        job->printer.port = info->pPortName ? info->pPortName : L"";
        job->printer.devMode = m_devMode;
    }
    job->pages = std::move(jobs);
    job->title = Text(L"MSG_CSPRINT_PAGE_TITLE", L"Scribora");
    job->pageFormat = Text(L"MSG_CSPRINT_PAGE_FORMAT", kPageFormat);
    job->arrange = IsChecked(IDC_PRINT_ARRANGE);
    // Set before the thread starts, otherwise the worker's first messages would find no dialog and
    // be dropped.
    job->SetDialog(m_hWnd);
    ::SetDlgItemTextW(m_hWnd, IDC_PRINT_STATUS, L"");
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PRINT_STATUS), SW_SHOW);
    // CreateThread passes only a raw pointer, so the worker's share travels in a heap object. The
    // unique_ptr keeps it until the thread exists; if the thread cannot be made, the share is
    // freed here and the pages return to the dialog.
    auto workerShare = std::make_unique<std::shared_ptr<PrintJob>>(job);
    m_worker.reset(::CreateThread(nullptr, 0, &Bcn_Print::PrintThreadProc, workerShare.get(), 0, nullptr));
    if (!m_worker) {
        std::vector<Page> back = std::move(job->pages);
        OnPrintFinished(&back);
        return;
    }
    workerShare.release();  // the worker's from here on
    // The worker may have posted already, but its messages wait in this thread's queue until the
    // handler returns. OnPrintFinished therefore finds both m_worker and m_job set.
    m_job = std::move(job);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

void Bcn_Print::SavePages(std::vector<Page>& jobs) {
    // Covers the file dialog and the message boxes below, which all run message loops. While it is
    // set, OnPrint refuses, OnClose shows a notice instead of closing, Close only notes the wish,
    // and PostNcDestroy leaves the object alive for this function.
    m_saving = true;
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    const std::wstring name =
        lxtext::FormatIntegers(Text(L"MSG_FILE_NAME_FORMAT", kFileNameFormat), kFileNameFormat,
                               {now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
    std::vector<wchar_t> file(32768, L'\0');
    wcsncpy_s(file.data(), file.size(), name.c_str(), _TRUNCATE);
    // Pairs of a label and its patterns, each ended by a zero. The literal's own terminator
    // supplies the second zero that closes the list.
    static constexpr wchar_t kFilter[] =
        L"All Image\0*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff\0JPEG (*.jpg, *.jpeg)\0*.jpg;*.jpeg\0BMP "
        L"(*.bmp)\0*.bmp\0"
        L"GIF (*.gif)\0*.gif\0TIFF (*.tif, *.tiff)\0*.tif;*.tiff\0All Files(*.*)\0*.*\0";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;  // modal to this dialog: no second Print meanwhile
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER;
    const bool chosen = ::GetSaveFileNameW(&ofn) != FALSE;

    bool all = false;
    // The window can have been destroyed while the file dialog was open; then nothing is saved.
    if (chosen && m_hWnd) {
        const std::vector<std::wstring> paths = NumberedPaths(file.data(), jobs.size());
        size_t saved = 0;
        // Stops at the first page that is not saved, and then all pages return to the dialog. With
        // three pages and the second refused, the first file stays on disk and the dialog shows
        // all three again.
        for (; saved < jobs.size(); ++saved) {
            if (!m_hWnd || SaveImage(paths[saved], *jobs[saved]) != SaveResult::Saved) break;
        }
        all = saved == jobs.size();
    }
    m_saving = false;
    if (all) {
        while (!jobs.empty()) jobs.pop_back();
        // Posted and not called directly, so the window closes only after this function has
        // finished with its members.
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    } else {
        OnPrintFinished(&jobs);
    }
    // The window went during the save, and PostNcDestroy left the deletion to this point.
    // Otherwise a Close that came during the save is carried out now.
    if (m_deleteWhenSaved) {
        DeleteLater(this);
        return;
    }
    if (m_closeWhenSaved && m_hWnd) ::DestroyWindow(m_hWnd);
}

// Writes one page in the format that its path calls for. Saved is returned only once the file
// stands under its final name; an unknown format, a refusal by the user and a write error all give
// Stopped, which ends the whole series.
Bcn_Print::SaveResult Bcn_Print::SaveImage(const std::wstring& path, CLxBitmap& page) {
    const GUID* encoder = nullptr;
    switch (EncoderForPath(path)) {
        case ImageEncoder::Bmp: encoder = &CLxGdiplusUtil::CGdiplus::GetBmpCodecID(); break;
        case ImageEncoder::Jpeg: encoder = &CLxGdiplusUtil::CGdiplus::GetJpgCodecID(); break;
        case ImageEncoder::Gif: encoder = &CLxGdiplusUtil::CGdiplus::GetGifCodecID(); break;
        case ImageEncoder::Tiff: encoder = &CLxGdiplusUtil::CGdiplus::GetTifCodecID(); break;
        case ImageEncoder::None: break;
    }
    const std::wstring writeError = Text(L"MSG_CSPRINT_SAVE_ERR_WRITE", L"The file could not be written.");
    if (!encoder) {
        MessageBox(Text(L"MSG_CSPRINT_SAVE_ERR_FORMAT", L"Please check the file name."),
                   MB_OK | MB_ICONWARNING);
        return SaveResult::Stopped;
    }

    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            MessageBox(path + L"\n\n" + writeError, MB_OK | MB_ICONWARNING);
            return SaveResult::Stopped;
        }
        const std::wstring question =
            path + L"\n\n" +
            Text(L"MSG_CSPRINT_SAVE_ASK_REPLACE", L"This file already exists. Do you want to replace it?");
        if (MessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return SaveResult::Stopped;
        if (!m_hWnd) return SaveResult::Stopped;  // closed meanwhile: nothing is written
    }

    // Encode into memory, write a temporary file beside the target, and only then put it in the
    // target's place: an existing file is replaced by a whole one or not at all.
    lxcom::ComPtr<IStream> memory;
    CLxGdiplusUtil util;
    HGLOBAL global = nullptr;
    STATSTG stat{};
    // The stream owns the global memory, so it must outlive the write below. The size comes from
    // Stat because the memory block can be larger than the image in it, and the upper bound keeps
    // the later cast to DWORD exact.
    const bool encoded = SUCCEEDED(::CreateStreamOnHGlobal(nullptr, TRUE, memory.put())) &&
                         util.Save(memory.get(), *encoder, page, 100) &&
                         SUCCEEDED(::GetHGlobalFromStream(memory.get(), &global)) &&
                         SUCCEEDED(memory->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart > 0 &&
                         stat.cbSize.QuadPart < 0x7FFFFFFF;
    bool written = false;
    if (encoded) {
        const size_t slash = path.find_last_of(L"\\/");
        const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
        wchar_t temp[MAX_PATH + 1] = {};
        // GetTempFileNameW allows a folder of at most MAX_PATH - 14 = 246 characters; this test
        // stops at 245. With 0 as its number the function also creates the file, so a failure must
        // delete it again.
        if (folder.size() < MAX_PATH - 14 && ::GetTempFileNameW(folder.c_str(), L"LxP", 0, temp)) {
            bool ok = false;
            {
                // This block closes the file before the move: it is open without sharing, and the
                // open handle would make the rename fail.
                lxw::unique_file f(::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
                if (f) {
                    const DWORD bytes = static_cast<DWORD>(stat.cbSize.QuadPart);
                    const void* data = ::GlobalLock(global);
                    DWORD done = 0;
                    // A short write counts as a failure. The flush brings the data to the disk
                    // before the file takes the target's name.
                    ok = data && ::WriteFile(f.get(), data, bytes, &done, nullptr) && done == bytes &&
                         ::FlushFileBuffers(f.get());
                    if (data) ::GlobalUnlock(global);
                }
            }
            // A read-only target would refuse to be replaced. The flag is taken off only when the
            // user has agreed and the new file is complete.
            if (ok && exists && (attributes & FILE_ATTRIBUTE_READONLY))
                ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
            if (ok)
                ok = ::MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
                     FALSE;
            if (!ok) ::DeleteFileW(temp);
            written = ok;
        }
    }
    if (!written) {
        MessageBox(writeError, MB_OK | MB_ICONWARNING);
        return SaveResult::Stopped;
    }
    return SaveResult::Saved;
}

// Ends a print or a stopped save on the dialog's side. Pages come back from the job, from the
// caller's list or from neither, and go in front of pages added meanwhile: A and B returned while
// C arrived gives A, B, C. If no page is left the dialog closes, otherwise it stays open for
// another try.
void Bcn_Print::OnPrintFinished(std::vector<Page>* returned) {
    if (m_worker) {
        // The worker's message is its last act: it has ended or is about to.
        ::WaitForSingleObject(m_worker.get(), INFINITE);
        m_worker.reset();
    }
    std::vector<Page> back;
    if (m_job) {
        back = std::move(m_job->returned);
        m_job.reset();
    }
    if (returned) {
        for (auto& p : *returned)
            if (p) back.push_back(std::move(p));
        returned->clear();
    }
    if (!back.empty()) {
        m_pages.insert(m_pages.begin(), std::make_move_iterator(back.begin()),
                       std::make_move_iterator(back.end()));
        m_currentPage = std::min(std::max(m_currentPage, 0), GetPageCount() - 1);
    }
    if (!m_hWnd) return;
    if (!m_pages.empty()) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PRINT_STATUS), SW_HIDE);
        InvalidatePreview();
    } else {
        ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
}

// The dialog goes while printing: it never waits for a page to spool. The worker keeps its
// share of the job, aborts the document at its next step and ends on its own; the host's quit
// waits for it (FinishWorkers).
void Bcn_Print::StopWorker() {
    if (!m_worker) return;
    if (m_job) {
        // Done first and under the job's lock: once it returns, the worker posts nothing more to
        // this window's handle.
        m_job->SetDialog(nullptr);
        m_job->cancel = true;
    }
    std::vector<LeftWorker>& left = LeftWorkers();
    // Removes workers that have ended since, so the list does not grow with each dialog closed
    // while printing.
    std::erase_if(left, [](const LeftWorker& worker) { return worker.Ended(); });
    left.push_back(LeftWorker{std::move(m_worker), std::move(m_job)});
    m_worker.reset();
    m_job.reset();
}

// ---- messages ----

LRESULT Bcn_Print::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CLOSE: OnClose(); return 0;
        case WM_HSCROLL:
            if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_PRINT_SCROLL))
                OnHScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
            break;
        case WM_LBUTTONDOWN: return 0;
        case UM_PRINT_FINISHED:
            // Only the worker's own notice: a pointer in wParam is never read from a message.
            if (m_worker) OnPrintFinished(nullptr);
            return 0;
        case UM_PRINT_STATUS:
            // A status still queued after the job has ended is ignored. For wParam 2 and lParam 5
            // the English text reads "Printing... 2 of 5 pages done".
            if (m_worker) {
                const std::wstring text =
                    lxtext::FormatIntegers(Text(L"MSG_CSPRINT_STATUS", kStatusFormat), kStatusFormat,
                                           {static_cast<int>(wParam), static_cast<int>(lParam)});
                ::SetDlgItemTextW(m_hWnd, IDC_PRINT_STATUS, text.c_str());
            }
            return 0;
        // The notice names this object, so it goes out ahead of the base class's handling, while
        // the object still exists.
        case WM_NCDESTROY: NotifyDestroyed(this, nullptr); break;
        default: break;
    }
    return CLxDialog::WindowProc(msg, wParam, lParam);
}

// Each handled notification returns true through the comma operator, whatever its handler did.
// Other codes and other controls go on to the base class.
bool Bcn_Print::OnCmdMsg(UINT id, UINT code, HWND control) {
    switch (id) {
        case IDC_PRINT_CANCEL:
            if (code == BN_CLICKED) return OnClose(), true;
            break;
        case IDC_PRINT_PRINTER:
            if (code == CBN_DROPDOWN) return FillPrinterList(), true;
            if (code == CBN_SELCHANGE) return OnSelchangePrinter(), true;
            break;
        case IDC_PRINT_PAPER:
            if (code == CBN_SELCHANGE) return OnSelchangePaper(), true;
            break;
        case IDC_PRINT_PRINT:
            if (code == BN_CLICKED) return OnPrint(), true;
            break;
        case IDC_PRINT_PROPERTIES:
            if (code == BN_CLICKED) return OnProperties(), true;
            break;
        case IDC_PRINT_SAVE_TO_FILE:
            if (code == BN_CLICKED) return OnSaveToFile(), true;
            break;
        case IDC_PRINT_ARRANGE:
            if (code == BN_CLICKED) return InvalidatePreview(), true;
            break;
        default: break;
    }
    return CLxDialog::OnCmdMsg(id, code, control);
}

void Bcn_Print::OnClose() {
    // Cancel, the close box and the WM_CLOSE messages posted here all pass this test, so the user
    // cannot close the dialog during a job. The host's Close does not come this way.
    if (IsPrinting() || m_saving) {
        const std::wstring text = Text(L"MSG_CSPRINT_CANNOT_PRINTWINDOW", L"Printing is in progress.");
        ::SetDlgItemTextW(m_hWnd, IDC_PRINT_STATUS, text.c_str());
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PRINT_STATUS), SW_SHOW);
        return;
    }
    ::DestroyWindow(m_hWnd);
}

void Bcn_Print::OnDestroy() {
    // However the window goes, a running worker is let go here before the dialog's own data is
    // freed. It works on the job's copies and so needs nothing from the dialog.
    StopWorker();
    while (!m_pages.empty()) m_pages.pop_back();
    m_printerData.reset();
    m_devMode.clear();
    if (lxw::CLxApp* app = lxw::CLxApp::Current()) app->RemoveModeless(m_hWnd);
    CLxDialog::OnDestroy();
}

void Bcn_Print::PostNcDestroy() {
    // Cleared at once and not at the delayed deletion, so the holder does not point to a dialog
    // without a window and a new one can be created meanwhile.
    if (m_holder) {
        *m_holder = nullptr;
        m_holder = nullptr;
    }
    if (m_saving)
        m_deleteWhenSaved = true;  // the save loop ends first
    else
        DeleteLater(this);
}

// The window may go from inside one of its own handlers (Cancel, Close, a save's end), and the
// frames of that handler (the dialog's and the button's procedures) still use their objects: the
// object goes at the next message of the thread instead.
void Bcn_Print::DeleteLater(Bcn_Print* dialog) {
    Graveyard().push_back(dialog);
    ::SetTimer(nullptr, 0, 0, &Bcn_Print::OnDeleteTimer);
}

std::vector<Bcn_Print*>& Bcn_Print::Graveyard() {
    static std::vector<Bcn_Print*> pending;
    return pending;
}

void CALLBACK Bcn_Print::OnDeleteTimer(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    // One timer deletes all that are waiting, and the timers started for the others then find an
    // empty list. The list is moved out first, so an entry added during the deletions does not
    // disturb the loop.
    std::vector<Bcn_Print*> pending = std::move(Graveyard());
    Graveyard().clear();
    for (Bcn_Print* dialog : pending) delete dialog;
}

HWND Bcn_Print::GetHostWnd() {
    if (m_hWnd)
        if (HWND parent = ::GetParent(m_hWnd)) return parent;
    return m_hostWnd;
}

// Unlike OnClose, this does not refuse while printing: OnDestroy hands the worker to LeftWorkers.
// During a save it returns 0, leaves done unwritten, and SavePages destroys the window when it
// ends.
int Bcn_Print::Close(int* done) {
    if (m_saving) {
        // The save loop is inside a modal dialog of this window: it closes once that ends.
        m_closeWhenSaved = true;
        return 0;
    }
    if (m_hWnd) ::DestroyWindow(m_hWnd);  // may delete this
    if (done) *done = 1;
    return 1;
}

int Bcn_Print::Notify(int code, const POINT*, const SIZE*) {
    if (!m_hWnd) return code;
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    if (code == 0) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        // Only the first of several hides stores the place. A second one would store the parking
        // place, and the dialog would come back off screen.
        if (m_rememberedPos.x == INT_MAX && m_rememberedPos.y == INT_MAX) {
            WINDOWPLACEMENT wp{};
            wp.length = sizeof(wp);
            ::GetWindowPlacement(m_hWnd, &wp);
            m_rememberedPos = POINT{wp.rcNormalPosition.left, wp.rcNormalPosition.top};
            RECT corner{};
            if (HWND shell = ::GetShellWindow(); shell && ::GetWindowRect(shell, &corner)) {
            } else {
                // Without a shell window, the far corner of all monitors together is used: a
                // virtual screen that starts at -1280 and is 3200 wide ends at 1920.
                corner.right = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
                corner.bottom =
                    ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
            }
            ::SetWindowPos(m_hWnd, nullptr, corner.right, corner.bottom, 0, 0, flags);
        }
    } else if (code == 2) {
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        // The window goes back to its place before it is shown, and the place is then spent. A
        // show without an earlier hide leaves the position alone.
        if (!(m_rememberedPos.x == INT_MAX && m_rememberedPos.y == INT_MAX)) {
            ::SetWindowPos(m_hWnd, nullptr, m_rememberedPos.x, m_rememberedPos.y, 0, 0, flags);
            m_rememberedPos = POINT{INT_MAX, INT_MAX};
        }
        ::ShowWindow(m_hWnd, SW_SHOW);
    }
    return code;
}

void Bcn_Print::OnHostEvent(int, int) {}

}  // namespace SystoolLayer
