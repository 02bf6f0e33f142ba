// The main window's side of the print and save dialog.
#include "Bcn_Print.h"
#include "MainWnd.h"

BOOL CMainWnd::PrintPage(CLxBitmap* page) {
    SystoolLayer::CSystoolLayerWnd* layer = GetSystoolLayer();
    if (!layer || !page) return FALSE;
    // One dialog collects the pages: the first call creates it, later calls add to it.
    if (!m_printDialog) {
        auto* dialog = new SystoolLayer::Bcn_Print(&m_boardService, &m_printDialog);
        if (!dialog->Create(layer->GetSafeHwnd())) {
            delete dialog;
            return FALSE;
        }
        m_printDialog = dialog;
        layer->Add(dialog);
        RequestUpdateData();
    }
    // The pointer is used only while the layer still holds the dialog. Otherwise it is reset and
    // this call fails, and the next call creates a new dialog.
    if (!layer->Contains(m_printDialog)) {
        m_printDialog = nullptr;
        return FALSE;
    }
    RECT monitor{};
    GetToolBarMonitor(&monitor);
    if (monitor.right <= monitor.left || monitor.bottom <= monitor.top) {
        // No tool bar's monitor: the primary one.
        monitor = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    return m_printDialog->AddPage(page, monitor);
}
