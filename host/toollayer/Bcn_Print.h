#pragma once
// The print and save dialog: a modeless dialog in the tool layer that collects annotated screens
// as pages, previews them, and prints them one per sheet on a worker thread or saves them as
// numbered image files. It is board contents too, so the tool layer hides it while the host
// captures the desktop. One per process: its creator keeps it in a slot that its destructor clears.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LxBoard/IBoardContents.h"
#include "LxBoard/LxBitmap.h"
#include "lxw/CnButton.h"
#include "lxw/dialog.h"
#include "lxw/handles.h"

namespace SystoolLayer {

// Posted by the print worker: wParam = pages done, lParam = pages in all.
constexpr UINT UM_PRINT_STATUS = 0x51A;

// What the print worker draws on: the printer's device context and its document calls. The
// spooler's printer is the product's; a test gives a device of its own.
class CPrintDevice {
public:
    virtual ~CPrintDevice() = default;
    virtual HDC GetDC() = 0;
    virtual int GetCaps(int index) { return ::GetDeviceCaps(GetDC(), index); }
    virtual int StartDoc(const DOCINFOW& info) { return ::StartDocW(GetDC(), &info); }
    virtual int StartPage() { return ::StartPage(GetDC()); }
    virtual int EndPage() { return ::EndPage(GetDC()); }
    virtual int EndDoc() { return ::EndDoc(GetDC()); }
    virtual int AbortDoc() { return ::AbortDoc(GetDC()); }
};

// The printer a print job goes to, copied when the job starts.
struct PrinterChoice {
    std::wstring driver;
    std::wstring device;
    std::wstring port;
    std::vector<BYTE> devMode;  // the whole device mode with its driver part, or empty
};

class Bcn_Print : public lxw::CLxDialog, public BoardContentsInterface::IBoardContents {
public:
    using Page = std::unique_ptr<CLxBitmap>;
    using DeviceFactory = std::function<std::unique_ptr<CPrintDevice>(const PrinterChoice&)>;

    Bcn_Print(BoardContentsInterface::IBoardMain* main, Bcn_Print** holder);
    ~Bcn_Print() override;

    BOOL Create(HWND parent);
    // Adds a copy of the page, makes it current and centres the dialog on the monitor.
    BOOL AddPage(CLxBitmap* page, RECT monitor);

    // IBoardContents
    HWND GetHostWnd() override;
    int Close(int* done) override;
    int Notify(int code, const POINT* pos, const SIZE* size) override;
    void OnHostEvent(int code, int arg) override;

    // The printer last used for printing, shared by every dialog of the process.
    static std::wstring& RememberedPrinter();
    // Where the print worker draws; by default the chosen printer through the spooler.
    static void SetDeviceFactory(DeviceFactory factory);
    // The host's quit, once its dialogs are closed: asks every print worker still running to
    // abort its document and waits for them up to boundMs, answering messages sent to this thread
    // meanwhile. A worker still inside a printer call then is left as it is, job and all, so that
    // nothing it uses is freed under it. True when none is left.
    static bool FinishWorkers(DWORD boundMs);

    int GetPageCount() const noexcept { return static_cast<int>(m_pages.size()); }
    int GetCurrentPage() const noexcept { return m_currentPage; }
    bool IsPrinting() const noexcept { return static_cast<bool>(m_worker); }
    const RECT& GetPageGeometry() const noexcept { return m_geometry; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DoDataExchange(lxw::CLxDataExchange& dx) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnCmdMsg(UINT id, UINT code, HWND control) override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    void OnDestroy() override;
    void OnClose() override;
    void PostNcDestroy() override;

private:
    struct PrintJob;
    struct LeftWorker;
    static DWORD WINAPI PrintThreadProc(void* job);
    static std::vector<LeftWorker>& LeftWorkers();
    static void DeleteLater(Bcn_Print* dialog);
    static std::vector<Bcn_Print*>& Graveyard();
    static void CALLBACK OnDeleteTimer(HWND, UINT, UINT_PTR id, DWORD);

    void FillPrinterList();
    void OnSelchangePrinter();
    void UpdatePaperSizes();
    void OnSelchangePaper();
    void OnProperties();
    void OnSaveToFile();
    void OnHScroll(int code, int thumb);
    void OnPrint();
    void SavePages(std::vector<Page>& jobs);
    enum class SaveResult { Saved, Stopped };
    SaveResult SaveImage(const std::wstring& path, CLxBitmap& page);
    void OnPrintFinished(std::vector<Page>* returned);
    void StopWorker();
    void InvalidatePreview();
    RECT PreviewArea() const;
    std::wstring Text(const wchar_t* key, const wchar_t* fallback) const;
    const PRINTER_INFO_2W* PrinterInfo() const noexcept;
    bool IsChecked(int id) const;
    int MessageBox(const std::wstring& text, UINT type);

    Bcn_Print** m_holder;
    POINT m_rememberedPos{INT_MAX, INT_MAX};
    std::vector<Page> m_pages;
    int m_currentPage = -1;
    std::wstring m_printerName;
    lxw::unique_hglobal m_printerData;  // PRINTER_INFO_2W with its strings, zeroed
    std::vector<BYTE> m_devMode;        // the printer's device mode, as large as its driver asks
    std::vector<WORD> m_paperIds;
    RECT m_geometry{0, 0, 100, 100};
    lxw::unique_handle m_worker;
    std::shared_ptr<PrintJob> m_job;  // shared with the worker
    HWND m_hostWnd = nullptr;
    // Saving runs modal dialogs inside the Print handler: the dialog object outlives it.
    bool m_saving = false;
    bool m_closeWhenSaved = false;
    bool m_deleteWhenSaved = false;
    lxw::CnButton m_properties;
    lxw::CnButton m_print;
    lxw::CnButton m_cancel;
};

}  // namespace SystoolLayer
