// The device control's face: drawn for the container (IViewObjectEx), in the control's own
// window, and as a metafile picture (IDataObject).
#include <windows.h>

#include <algorithm>

#include "kv70_control.h"
#include "kv70_pictures.h"

namespace kv70com {

namespace {

// Draws one face for three targets. Draw and the window procedure go through DrawFace, which
// converts the bounds to device pixels and resets the mapping, while GetData calls OnDraw directly
// on a metafile. OnDraw does the painting and expects bounds in the units of the current mapping.
// The advise methods store the connections that the control's change notifications use, and the
// extents are kept in hundredths of a millimetre.
constexpr wchar_t kCaption[] = L"Kv70-Device";
constexpr int kBitmapSize = 16;

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace

// Fills the bounds, then draws bitmap, edge and caption on top. A missing bitmap or memory context
// leaves out just the picture.
void CKv70Device::OnDraw(HDC dc, const RECT& bounds) {
    // The container's clip region, put back at the end.
    lxw::unique_hrgn containerClip(::CreateRectRgn(0, 0, 0, 0));
    // The region made above is only a container for the result. Without an earlier clip region, a
    // null region is selected at the end, which removes the clipping again.
    const int hadClip = containerClip ? ::GetClipRgn(dc, containerClip.get()) : -1;  // 1 region, 0 none
    lxw::unique_hrgn boundsClip(::CreateRectRgnIndirect(&bounds));
    // SelectClipRgn works with a copy of the region in device units, which is why DrawFace first
    // makes logical and device units equal.
    const bool clipped = boundsClip && ::SelectClipRgn(dc, boundsClip.get()) != ERROR;

    lxw::unique_hbitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(ThisModule(), MAKEINTRESOURCEW(IDB_KV70DEVICE), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    lxw::unique_hdc memory(::CreateCompatibleDC(dc));
    if (!memory) memory.reset(::CreateCompatibleDC(nullptr));  // a metafile has no compatible DC

    RECT whole = bounds;
    ::FillRect(dc, &whole, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    lxw::unique_hfont font(::CreateFontW(16, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         DEFAULT_PITCH | FF_DONTCARE, L"Arial"));
    {
        // Its own block puts the old font back before the new one is deleted; a font still
        // selected into a context must not be deleted.
        const lxw::SelectGuard withFont(dc, font.get());
        RECT text = bounds;
        // Makes room for the bitmap: moving the left edge by 16 moves the centred caption by 8.
        // With bounds from 0 to 200 and a caption 80 wide, the bitmap covers 48 to 64 and the text
        // starts at 68, a gap of 4.
        text.left += 16;
        // Measured with the new font selected, as the place of the bitmap depends on the caption's
        // width. The count leaves out the terminating null.
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, kCaption, static_cast<int>(std::size(kCaption) - 1), &extent);
        const int cx = (bounds.left + bounds.right) / 2;
        const int cy = (bounds.top + bounds.bottom) / 2;
        if (bitmap && memory) {
            const lxw::SelectGuard withBitmap(memory.get(), bitmap.get());
            ::BitBlt(dc, cx - 12 - extent.cx / 2, cy - 8, kBitmapSize, kBitmapSize, memory.get(), 0, 0,
                     SRCCOPY);
        }
        ::DrawEdge(dc, &whole, EDGE_BUMP, BF_RECT);
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, kCaption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        ::SetBkMode(dc, oldMode);
    }

    // The container keeps drawing with its own clipping.
    if (clipped) ::SelectClipRgn(dc, hadClip == 1 ? containerClip.get() : nullptr);
}

HRESULT CKv70Device::DrawFace(HDC dc, const RECTL& bounds) {
    if (!dc) return E_INVALIDARG;
    // A metafile context just records calls and cannot report its mapping, so the bounds are used
    // as they come and the player scales them.
    if (::GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE) {
        OnDraw(dc, RECT{bounds.left, bounds.top, bounds.right, bounds.bottom});
        return S_OK;
    }
    // The face is drawn in device pixels; the container's mapping is put back after.
    POINT corners[2] = {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}};
    ::LPtoDP(dc, corners, 2);
    // In a mapping whose y axis points up, the top converts to the larger device value; sorting
    // the corners gives a proper rectangle in any mapping.
    const RECT device{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                      std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    const int mode = ::GetMapMode(dc);
    POINT windowOrigin{}, viewportOrigin{};
    SIZE windowExtent{}, viewportExtent{};
    ::GetWindowOrgEx(dc, &windowOrigin);
    ::GetViewportOrgEx(dc, &viewportOrigin);
    ::GetWindowExtEx(dc, &windowExtent);
    ::GetViewportExtEx(dc, &viewportExtent);
    ::SetMapMode(dc, MM_TEXT);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::SetViewportOrgEx(dc, 0, 0, nullptr);

    OnDraw(dc, device);

    ::SetMapMode(dc, mode);
    // Extents can be set only in these two modes; the others bring their own with SetMapMode,
    // which therefore comes first. For MM_ISOTROPIC the window extent has to precede the viewport
    // extent, because Windows adjusts the latter to it.
    if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
        ::SetWindowExtEx(dc, windowExtent.cx, windowExtent.cy, nullptr);
        ::SetViewportExtEx(dc, viewportExtent.cx, viewportExtent.cy, nullptr);
    }
    ::SetWindowOrgEx(dc, windowOrigin.x, windowOrigin.y, nullptr);
    ::SetViewportOrgEx(dc, viewportOrigin.x, viewportOrigin.y, nullptr);
    return S_OK;
}

// ---- IViewObject, IViewObject2, IViewObjectEx -----------------------------------------------------------

STDMETHODIMP CKv70Device::Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                               BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    // A windowed control is always given its bounds.
    if (!bounds || !dc) return E_INVALIDARG;
    return DrawFace(dc, *bounds);
}

STDMETHODIMP CKv70Device::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
    if (colors) *colors = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CKv70Device::Freeze(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }
STDMETHODIMP CKv70Device::Unfreeze(DWORD) { return E_NOTIMPL; }

// There is one sink at a time: a new one replaces the old, and null ends the connection.
STDMETHODIMP CKv70Device::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
    m_viewSink = lxcom::ComPtr<IAdviseSink>(sink);
    m_viewAspects = aspects;
    m_viewFlags = flags;
    return S_OK;
}

STDMETHODIMP CKv70Device::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = m_viewAspects;
    if (flags) *flags = m_viewFlags;
    if (sink) m_viewSink.CopyTo(sink);
    return S_OK;
}

STDMETHODIMP CKv70Device::GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    if (!size) return E_POINTER;
    *size = m_extent;
    return S_OK;
}

STDMETHODIMP CKv70Device::GetRect(DWORD, LPRECTL) { return E_NOTIMPL; }

// The face fills its bounds.
STDMETHODIMP CKv70Device::GetViewStatus(DWORD* status) {
    // Opaque holds because OnDraw fills the whole bounds in white first; a container may then skip
    // painting behind the control.
    if (!status) return E_POINTER;
    *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
    return S_OK;
}

STDMETHODIMP CKv70Device::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG,
                                        DWORD* hitResult) {
    // PtInRect leaves out the right and bottom edges: in {0, 0, 100, 50} the point (99, 10) is a
    // hit and (100, 10) is outside.
    if (!bounds || !hitResult) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    *hitResult = ::PtInRect(bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

STDMETHODIMP CKv70Device::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG,
                                       DWORD* hitResult) {
    if (!bounds || !location || !hitResult) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    // Rectangles that merely touch have an empty intersection and count as outside.
    RECT common{};
    *hitResult = ::IntersectRect(&common, bounds, location) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

STDMETHODIMP CKv70Device::GetNaturalExtent(DWORD aspect, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO* info,
                                           LPSIZEL size) {
    if (!info || !size) return E_POINTER;
    // Answers with the natural size, which SetExtent does not change. DVEXTENT_INTEGRAL, by which
    // a container proposes a size, is refused.
    if (aspect != DVASPECT_CONTENT || info->dwExtentMode != DVEXTENT_CONTENT) return E_FAIL;
    *size = m_naturalExtent;
    return S_OK;
}

// ---- IDataObject ------------------------------------------------------------------------------------------

namespace {

bool FaceFormat(const FORMATETC* format) {
    // The medium is tested as a bit, since a caller may offer several at once, such as
    // TYMED_MFPICT together with TYMED_ENHMF.
    return format->cfFormat == CF_METAFILEPICT && (format->tymed & TYMED_MFPICT) &&
           format->dwAspect == DVASPECT_CONTENT;
}

}  // namespace

STDMETHODIMP CKv70Device::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium) return E_POINTER;
    *medium = STGMEDIUM{};
    if (!FaceFormat(format)) return DV_E_FORMATETC;

    // The extent in pixels of the screen.
    const lxw::WindowDC screen(nullptr);
    const int dpiX = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    const int dpiY = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    // There are 2540 hundredths of a millimetre to the inch: at 96 dpi an extent of 2540 gives 96
    // pixels, and 1000 gives 37.8, which MulDiv rounds to 38.
    const RECT pixels{0, 0, ::MulDiv(m_extent.cx, dpiX, 2540), ::MulDiv(m_extent.cy, dpiY, 2540)};

    HDC recorder = ::CreateMetaFileW(nullptr);
    if (!recorder) return E_OUTOFMEMORY;
    ::SaveDC(recorder);
    ::SetWindowOrgEx(recorder, 0, 0, nullptr);
    ::SetWindowExtEx(recorder, pixels.right, pixels.bottom, nullptr);
    OnDraw(recorder, pixels);
    ::RestoreDC(recorder, -1);
    // Closing turns the recording into a picture, which the wrapper deletes on each early return
    // below.
    lxw::unique_hmetafile picture(::CloseMetaFile(recorder));
    if (!picture) return E_UNEXPECTED;

    // A metafile picture travels as a movable global block that holds a METAFILEPICT, and this in
    // turn holds the metafile's handle.
    lxw::unique_hglobal memory(::GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT)));
    if (!memory) return STG_E_MEDIUMFULL;
    auto* description = static_cast<METAFILEPICT*>(::GlobalLock(memory.get()));
    if (!description) return STG_E_MEDIUMFULL;
    description->mm = MM_ANISOTROPIC;
    // With MM_ANISOTROPIC these are the suggested size in hundredths of a millimetre, so the
    // extent goes in unconverted, while the drawing inside uses pixels.
    description->xExt = m_extent.cx;
    description->yExt = m_extent.cy;
    description->hMF = picture.release();  // the medium's now
    ::GlobalUnlock(memory.get());
    medium->tymed = TYMED_MFPICT;
    medium->hMetaFilePict = memory.release();
    // Null means that the receiver frees the block and the metafile, normally through
    // ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP CKv70Device::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

STDMETHODIMP CKv70Device::QueryGetData(FORMATETC* format) {
    if (!format) return E_POINTER;
    return FaceFormat(format) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP CKv70Device::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CKv70Device::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

STDMETHODIMP CKv70Device::EnumFormatEtc(DWORD, IEnumFORMATETC** formats) {
    if (formats) *formats = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CKv70Device::DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) {
    if (!connection) return E_POINTER;
    *connection = 0;
    // Created with the first connection; SetExtent sends its data changes through this holder, and
    // Close releases it.
    if (!m_dataAdvise) {
        const HRESULT hr = ::CreateDataAdviseHolder(m_dataAdvise.put());
        if (FAILED(hr)) return hr;
    }
    return m_dataAdvise->Advise(static_cast<IDataObject*>(this), format, flags, sink, connection);
}

STDMETHODIMP CKv70Device::DUnadvise(DWORD connection) {
    if (!m_dataAdvise) return OLE_E_NOCONNECTION;
    return m_dataAdvise->Unadvise(connection);
}

STDMETHODIMP CKv70Device::EnumDAdvise(IEnumSTATDATA** advises) {
    if (!advises) return E_POINTER;
    *advises = nullptr;
    if (!m_dataAdvise) return E_FAIL;
    return m_dataAdvise->EnumAdvise(advises);
}

}  // namespace kv70com
