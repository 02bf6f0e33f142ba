// The device control in its container: the OLE object, in-place activation with the control's
// own child window, the active object, the control's ambient side, quick activation and the
// (empty) list of property pages.
#include <windows.h>

#include <olectl.h>

#include <cstddef>

#include "kv70_control.h"

namespace kv70com {

namespace {

// Takes the control from a client site to a live child window and back. DoVerb and a mouse click
// both lead to InPlaceActivate, which asks the site, creates the window and, for UI activation,
// makes the control the frame's active object; UIDeactivate and InPlaceDeactivate undo this, user
// interface first. The flags m_inPlaceActive and m_uiActive change before the site is told, so a
// call back into the control finds them current. Activation needs a client site. Calls out to the
// container may drop its references, so several methods hold one to the control while they run.
constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INVISIBLEATRUNTIME |
                              OLEMISC_SETCLIENTSITEFIRST;
// The sum is 1 + 16 + 128 + 256 + 1024 + 131072 = 132497; a changed flag stops the build here
// until this number is changed with it.
static_assert(kMiscStatus == 132497);
constexpr DWORD kWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr wchar_t kWindowClass[] = L"VtrnKv70.Kv70Device.Window";

// The linker's __ImageBase lies at the start of the module that holds this code, so its address is
// the instance handle of this DLL and not that of the hosting program.
HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Whether a QACONTAINER or QACONTROL, by the size it gives, holds `field`.
#define KV70_HOLDS(Record, record, field) \
    ((record)->cbSize >= offsetof(Record, field) + sizeof((record)->field))

}  // namespace

// ---- the control's child window ------------------------------------------------------------------------

// The window class of the control's child: the face on paint, focus reported to the site, and a
// click that activates the control's user interface. Registered while a window of it exists.
class CKv70ControlWindow {
public:
    // The control pointer travels as the creation parameter and reaches Proc in WM_NCCREATE. The
    // position is in the parent's client coordinates: {10, 20, 110, 70} gives a window of 100 by
    // 50 at (10, 20). Null means that the class or the window could not be made.
    static HWND Create(CKv70Device* control, HWND parent, const RECT& position) {
        if (!Register()) return nullptr;
        return ::CreateWindowExW(0, kWindowClass, nullptr, kWindowStyle, position.left, position.top,
                                 position.right - position.left, position.bottom - position.top, parent,
                                 nullptr, ThisModule(), control);
    }
    // After the last window went: a later copy of the module at another address registers anew.
    static void Unregister() { ::UnregisterClassW(kWindowClass, ThisModule()); }

private:
    static bool Register() {
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        if (::GetClassInfoExW(ThisModule(), kWindowClass, &existing)) {
            // The class is shared by the windows of all controls in the module, so one registered
            // with this Proc is used as it stands.
            if (existing.lpfnWndProc == &Proc) return true;
            // Left behind by an earlier copy of this module: its procedure is gone.
            if (!::UnregisterClassW(kWindowClass, ThisModule())) return false;
        }
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        // The face is centred in the client area, so a change of width or height has to repaint
        // all of it and not just the uncovered strip.
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ThisModule();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kWindowClass;
        return ::RegisterClassExW(&wc) != 0;
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* control = reinterpret_cast<CKv70Device*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no control here and get
        // the default handling.
        if (!control) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        switch (msg) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                // BeginPaint also validates the update region; without it Windows would keep
                // sending WM_PAINT.
                HDC dc = ::BeginPaint(hwnd, &ps);
                if (dc) {
                    RECT client{};
                    ::GetClientRect(hwnd, &client);
                    control->DrawFace(dc, RECTL{client.left, client.top, client.right, client.bottom});
                    ::EndPaint(hwnd, &ps);
                }
                return 0;
            }
            case WM_PRINTCLIENT: {
                RECT client{};
                ::GetClientRect(hwnd, &client);
                // The sender passes its own device context in wParam, so there is no BeginPaint or
                // EndPaint around this drawing.
                control->DrawFace(reinterpret_cast<HDC>(wParam),
                                  RECTL{client.left, client.top, client.right, client.bottom});
                return 0;
            }
            case WM_SETFOCUS:
            case WM_KILLFOCUS: {
                lxcom::ComPtr<IOleControlSite> site;
                // Focus is reported only while the control is in-place active. InPlaceDeactivate
                // clears that flag before it destroys the window, so the loss of focus caused by
                // the destruction is not passed on.
                if (control->m_inPlaceActive && control->m_clientSite)
                    control->m_clientSite.As(IID_IOleControlSite, site);
                if (site) site->OnFocus(msg == WM_SETFOCUS);
                break;
            }
            case WM_MOUSEACTIVATE: {
                // The container may let the control go during the activation.
                lxcom::ComPtr<IUnknown> hold(control->NonDelegatingUnknown());
                // The result is not needed: the message goes on to DefWindowProcW either way. The
                // reference above ends with this block, and the code after it uses only the window
                // handle.
                control->InPlaceActivate(OLEIVERB_UIACTIVATE, nullptr);
                break;
            }
            case WM_NCDESTROY:
                ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                // The handle is given up without a second DestroyWindow, and a later activation
                // sees an empty m_window and creates a new window.
                if (control->m_window.get() == hwnd) control->m_window.release();  // gone with its parent
                break;
            default: break;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

// Without a window this does nothing, so Close can call it again after InPlaceDeactivate. The
// window has to go before the class, because Windows refuses to unregister a class that still has
// windows; while another control's window is open the class therefore stays.
void CKv70Device::DestroyControlWindow() {
    if (!m_window) return;
    m_window.reset();
    CKv70ControlWindow::Unregister();
}

// ---- helpers ------------------------------------------------------------------------------------------

bool CKv70Device::UserMode() {
    // Asks the container's ambient dispatch for the user mode. A missing site, a site without
    // IDispatch, a failed call or a value that is not VT_BOOL all count as run time, so design
    // mode needs an explicit VARIANT_FALSE.
    lxcom::ComPtr<IDispatch> ambient;
    if (!m_clientSite || FAILED(m_clientSite.As(IID_IDispatch, ambient)) || !ambient) return true;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    lxcom::Variant value;
    const HRESULT hr = ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT,
                                       DISPATCH_PROPERTYGET, &none, value.put(), nullptr, nullptr);
    if (FAILED(hr) || value.Type() != VT_BOOL) return true;
    return value.get().boolVal != VARIANT_FALSE;
}

// The sinks told below may let the control go: it stays until they are all told.
void CKv70Device::PropertyChanged(DISPID id) {
    // The mark is set before the sinks are told, so a sink that reacts by asking whether the
    // control needs saving can already find it changed.
    m_dirty = true;
    lxcom::ComPtr<IUnknown> hold(NonDelegatingUnknown());
    m_propertyPoint.FireChanged(id);
}

// An active control repaints its own window. Otherwise the container draws the face, so its view
// sink is told, provided that it asked for the content aspect.
void CKv70Device::ViewChanged() {
    lxcom::ComPtr<IUnknown> hold(NonDelegatingUnknown());
    if (m_inPlaceActive && m_window) {
        ::InvalidateRect(m_window.get(), nullptr, TRUE);
    } else if (m_viewSink && (m_viewAspects & DVASPECT_CONTENT)) {
        // The sink may call SetAdvise from within OnViewChange. Hence the local reference, and
        // hence the flag is read before the call; afterwards a one-time sink is dropped only if it
        // is still the one registered.
        lxcom::ComPtr<IAdviseSink> sink(m_viewSink.get());
        const bool once = (m_viewFlags & ADVF_ONLYONCE) != 0;
        sink->OnViewChange(DVASPECT_CONTENT, -1);
        if (once && m_viewSink.get() == sink.get()) m_viewSink.Reset();
    }
}

// Works in stages, each skipped if already done: find the in-place site, become in-place active,
// create or show the window, and take over the user interface if the verb asks for it. It can
// therefore be called again on an active control, for example to show a hidden window.
HRESULT CKv70Device::InPlaceActivate(LONG verb, const RECT* position) {
    if (!m_clientSite) return E_UNEXPECTED;
    // Without a window this just stores the rectangle in m_position, which serves below if the
    // site gives no window context.
    if (position) SetObjectRects(position, position);
    if (!m_inPlaceSite) {
        lxcom::ComPtr<IOleInPlaceSite> site;
        if (FAILED(m_clientSite.As(IID_IOleInPlaceSite, site)) || !site) return E_FAIL;
        m_inPlaceSite = std::move(site);
    }
    // The site may release the control while it is told about the activation.
    lxcom::ComPtr<IUnknown> hold(NonDelegatingUnknown());
    // A local reference, because a call back into SetClientSite(nullptr) or Close resets
    // m_inPlaceSite while the site is still in use here.
    lxcom::ComPtr<IOleInPlaceSite> site(m_inPlaceSite.get());
    if (!m_inPlaceActive) {
        const HRESULT can = site->CanInPlaceActivate();
        if (FAILED(can)) return can;
        // S_FALSE is the site's way of refusing and passes the FAILED test, so it is turned into a
        // failure for the caller.
        if (can != S_OK) return E_FAIL;
        // Set before the notification, so that a nested activation from the site does not announce
        // itself a second time.
        m_inPlaceActive = true;
        site->OnInPlaceActivate();
    }

    lxcom::ComPtr<IOleInPlaceFrame> frame;
    lxcom::ComPtr<IOleInPlaceUIWindow> document;
    HWND parent = nullptr;
    if (site->GetWindow(&parent) == S_OK) {
        RECT where{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof(info);
        // On failure both rectangles become the last known position, which makes the whole window
        // visible.
        if (FAILED(site->GetWindowContext(frame.put(), document.put(), &where, &clip, &info))) {
            where = m_position;
            clip = m_position;
        }
        // The window can exist but be hidden, since OLEIVERB_HIDE hides it without ending the
        // in-place activation.
        if (m_window) {
            ::ShowWindow(m_window.get(), SW_SHOW);
        } else {
            m_position = where;
            m_window.reset(CKv70ControlWindow::Create(this, parent, where));
            if (!m_window) {
                // The site has already heard OnInPlaceActivate, so the activation is ended
                // properly with the matching OnInPlaceDeactivate.
                InPlaceDeactivate();
                return E_FAIL;
            }
        }
        // Also applies the clip rectangle, which a newly created window does not have yet.
        SetObjectRects(&where, &clip);
    }

    // The other verbs, such as OLEIVERB_SHOW and OLEIVERB_INPLACEACTIVATE, stop at the in-place
    // active state and leave focus and frame alone.
    if ((verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_PRIMARY) && !m_uiActive) {
        m_uiActive = true;
        const HRESULT hr = site->OnUIActivate();
        if (FAILED(hr)) {
            // Only the UI activation is taken back; the control stays in-place active with its
            // window shown.
            m_uiActive = false;
            return hr;
        }
        // The focus test avoids a needless change of focus when the window already has it.
        if (m_window && ::GetFocus() != m_window.get()) ::SetFocus(m_window.get());
        IOleInPlaceActiveObject* active = this;
        // Frame and document are null when the site gave no window context, and a site may leave
        // out the document if it is the same window as the frame. UIDeactivate clears both
        // registrations again.
        if (frame) frame->SetActiveObject(active, nullptr);
        if (document) document->SetActiveObject(active, nullptr);
        // A null border space tells the container that the control brings no toolbars of its own,
        // so the container can keep its own in place.
        if (frame) frame->SetBorderSpace(nullptr);
        if (document) document->SetBorderSpace(nullptr);
    }
    // Tested again because the calls above may have led the container to take its site away.
    if (m_clientSite) m_clientSite->ShowObject();
    return S_OK;
}

// No property page to show.
HRESULT CKv70Device::DoVerbProperties() { return S_OK; }

// ---- IOleObject ---------------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::SetClientSite(IOleClientSite* site) {
    // Taken out of its container: the old site hears the deactivation first.
    if (!site && m_inPlaceActive) InPlaceDeactivate();
    // InPlaceDeactivate above needs the old in-place site to report to, so both pointers change
    // only after it.
    m_clientSite = lxcom::ComPtr<IOleClientSite>(site);
    if (!site) m_inPlaceSite.Reset();
    return S_OK;
}

STDMETHODIMP CKv70Device::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    return m_clientSite.CopyTo(site);
}

STDMETHODIMP CKv70Device::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// The order matters: the deactivation needs m_inPlaceSite, saving needs the client site, and
// SendOnClose needs the advise holder, so the pointers are released last. The client site is kept,
// and a later Advise or DAdvise creates a new holder.
STDMETHODIMP CKv70Device::Close(DWORD saveOption) {
    lxcom::ComPtr<IUnknown> hold(NonDelegatingUnknown());
    if (m_inPlaceActive) InPlaceDeactivate();
    // OLECLOSE_PROMPTSAVE saves without asking the user, just as OLECLOSE_SAVEIFDIRTY does; with
    // OLECLOSE_NOSAVE or an unchanged control nothing is saved.
    if ((saveOption == OLECLOSE_SAVEIFDIRTY || saveOption == OLECLOSE_PROMPTSAVE) && m_dirty) {
        if (m_clientSite) m_clientSite->SaveObject();
    }
    DestroyControlWindow();
    if (m_oleAdvise) m_oleAdvise->SendOnClose();
    m_oleAdvise.Reset();
    m_dataAdvise.Reset();
    m_inPlaceSite.Reset();
    return S_OK;
}

STDMETHODIMP CKv70Device::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

STDMETHODIMP CKv70Device::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CKv70Device::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CKv70Device::GetClipboardData(DWORD, IDataObject** data) {
    if (data) *data = nullptr;
    return E_NOTIMPL;
}

// Only the verb and the position count; the site passed in is ignored in favour of the one from
// SetClientSite. A null position leaves the placing to the site's window context.
STDMETHODIMP CKv70Device::DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT position) {
    switch (verb) {
        case OLEIVERB_PRIMARY:
            // At design time the primary verb opens the property pages (there are none).
            if (!UserMode()) return DoVerbProperties();
            // Passes the in-place verb and not the primary one, so at run time the primary verb
            // does not take the focus or the frame.
            return InPlaceActivate(OLEIVERB_INPLACEACTIVATE, position);
        case OLEIVERB_SHOW: return InPlaceActivate(OLEIVERB_SHOW, position);
        case OLEIVERB_INPLACEACTIVATE: return InPlaceActivate(OLEIVERB_INPLACEACTIVATE, position);
        case OLEIVERB_UIACTIVATE: return InPlaceActivate(OLEIVERB_UIACTIVATE, position);
        case OLEIVERB_HIDE:
            // Ends the UI activation first, so that a hidden window does not remain the frame's
            // active object. The control stays in-place active, and a later show verb brings the
            // same window back.
            UIDeactivate();
            if (m_window) ::ShowWindow(m_window.get(), SW_HIDE);
            return S_OK;
        case OLEIVERB_OPEN:
        case OLEIVERB_DISCARDUNDOSTATE: return S_OK;
        case OLEIVERB_PROPERTIES: return DoVerbProperties();
        default: return E_NOTIMPL;
    }
}

STDMETHODIMP CKv70Device::EnumVerbs(IEnumOLEVERB** verbs) {
    if (!verbs) return E_POINTER;
    return ::OleRegEnumVerbs(CLSID_Kv70Device, verbs);
}

STDMETHODIMP CKv70Device::Update() { return S_OK; }
STDMETHODIMP CKv70Device::IsUpToDate() { return S_OK; }

STDMETHODIMP CKv70Device::GetUserClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_Kv70Device;
    return S_OK;
}

STDMETHODIMP CKv70Device::GetUserType(DWORD form, LPOLESTR* type) {
    if (!type) return E_POINTER;
    return ::OleRegGetUserType(CLSID_Kv70Device, form, type);
}

STDMETHODIMP CKv70Device::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (!size) return E_POINTER;
    // A container that repeats the current size causes no dirty mark and no notifications.
    if (size->cx == m_extent.cx && size->cy == m_extent.cy) return S_OK;
    m_extent = *size;
    m_dirty = true;
    // Both notifications below call out to the container, which may release the control in either
    // of them.
    lxcom::ComPtr<IUnknown> hold(NonDelegatingUnknown());
    // Recomposed on resize.
    if (m_dataAdvise) m_dataAdvise->SendOnDataChange(static_cast<IDataObject*>(this), 0, 0);
    ViewChanged();
    return S_OK;
}

STDMETHODIMP CKv70Device::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (!size) return E_POINTER;
    *size = m_extent;
    return S_OK;
}

STDMETHODIMP CKv70Device::Advise(IAdviseSink* sink, DWORD* connection) {
    if (!connection) return E_POINTER;
    *connection = 0;
    // The holder is created with the first connection. Until then Unadvise reports
    // OLE_E_NOCONNECTION, and Close has nobody to notify.
    if (!m_oleAdvise) {
        const HRESULT hr = ::CreateOleAdviseHolder(m_oleAdvise.put());
        if (FAILED(hr)) return hr;
    }
    return m_oleAdvise->Advise(sink, connection);
}

STDMETHODIMP CKv70Device::Unadvise(DWORD connection) {
    if (!m_oleAdvise) return OLE_E_NOCONNECTION;
    return m_oleAdvise->Unadvise(connection);
}

STDMETHODIMP CKv70Device::EnumAdvise(IEnumSTATDATA** advises) {
    if (!advises) return E_POINTER;
    *advises = nullptr;
    if (!m_oleAdvise) return E_FAIL;
    return m_oleAdvise->EnumAdvise(advises);
}

// The class's own status, the value its registration writes.
STDMETHODIMP CKv70Device::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

STDMETHODIMP CKv70Device::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// ---- IOleWindow, IOleInPlaceObject(Windowless) -----------------------------------------------------------

STDMETHODIMP CKv70Device::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_window.get();
    // There is a window only between activation and deactivation, so a container asking outside
    // that time gets E_FAIL and a null handle.
    return *window ? S_OK : E_FAIL;
}

STDMETHODIMP CKv70Device::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// Ends the UI activation while the window still exists, then clears the flag, destroys the window
// and tells the site last. A repeated call, also one from within these steps, returns at the first
// test.
STDMETHODIMP CKv70Device::InPlaceDeactivate() {
    if (!m_inPlaceActive) return S_OK;
    lxcom::ComPtr<IUnknown> hold(NonDelegatingUnknown());
    if (m_uiActive) UIDeactivate();
    m_inPlaceActive = false;
    DestroyControlWindow();
    lxcom::ComPtr<IOleInPlaceSite> site(m_inPlaceSite.get());
    if (site) site->OnInPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP CKv70Device::UIDeactivate() {
    if (!m_uiActive) return S_OK;
    // Cleared first, so that a container which calls UIDeactivate again from one of the calls
    // below gets S_OK at once.
    m_uiActive = false;
    lxcom::ComPtr<IOleInPlaceSite> site(m_inPlaceSite.get());
    if (!site) return S_OK;
    HWND parent = nullptr;
    if (site->GetWindow(&parent) == S_OK) {
        lxcom::ComPtr<IOleInPlaceFrame> frame;
        lxcom::ComPtr<IOleInPlaceUIWindow> document;
        RECT where{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof(info);
        // The frame and document are asked for anew, since InPlaceActivate does not keep them. If
        // the site cannot name them, it still hears OnUIDeactivate.
        if (SUCCEEDED(site->GetWindowContext(frame.put(), document.put(), &where, &clip, &info))) {
            if (document) document->SetActiveObject(nullptr, nullptr);
            if (frame) frame->SetActiveObject(nullptr, nullptr);
        }
    }
    // FALSE says that the control keeps no undo state; this matches ReactivateAndUndo, which is
    // not implemented.
    site->OnUIDeactivate(FALSE);
    return S_OK;
}

STDMETHODIMP CKv70Device::SetObjectRects(LPCRECT position, LPCRECT clip) {
    if (!position || !clip) return E_POINTER;
    // Kept even without a window, so that a position given before activation is not lost.
    m_position = *position;
    if (!m_window) return S_OK;
    // Clipped by the container: a window region of the visible part.
    RECT visible{};
    lxw::unique_hrgn region;
    // A region is made when part of the window is cut off. With position {10, 10, 110, 60} and
    // clip {10, 10, 60, 60} the visible part is {10, 10, 60, 60}, which becomes {0, 0, 50, 50}
    // because a window region counts from the window's own corner.
    if (::IntersectRect(&visible, position, clip) && !::EqualRect(&visible, position)) {
        ::OffsetRect(&visible, -position->left, -position->top);
        region.reset(::CreateRectRgnIndirect(&visible));
    }
    // A null region removes an earlier one, so a window that is wholly visible again is no longer
    // cut. After success the system owns the region and it must not be deleted here; after a
    // failure the wrapper still frees it.
    if (::SetWindowRgn(m_window.get(), region.get(), TRUE)) region.release();  // the window's now
    ::SetWindowPos(m_window.get(), nullptr, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

STDMETHODIMP CKv70Device::ReactivateAndUndo() { return E_NOTIMPL; }

// The control always has a window of its own: nothing comes this way.
STDMETHODIMP CKv70Device::OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) {
    if (result) *result = 0;
    return S_FALSE;
}

STDMETHODIMP CKv70Device::GetDropTarget(IDropTarget** target) {
    if (target) *target = nullptr;
    return E_NOTIMPL;
}

// ---- IOleInPlaceActiveObject ----------------------------------------------------------------------------

STDMETHODIMP CKv70Device::TranslateAccelerator(LPMSG) { return S_FALSE; }
STDMETHODIMP CKv70Device::OnFrameWindowActivate(BOOL) { return S_OK; }

STDMETHODIMP CKv70Device::OnDocWindowActivate(BOOL activate) {
    // Leaving the document window ends just the UI activation; the window stays where it is.
    if (!activate) UIDeactivate();
    return S_OK;
}

STDMETHODIMP CKv70Device::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
STDMETHODIMP CKv70Device::EnableModeless(BOOL) { return S_OK; }

// ---- IOleControl ----------------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::GetControlInfo(CONTROLINFO*) { return E_NOTIMPL; }
STDMETHODIMP CKv70Device::OnMnemonic(MSG*) { return E_NOTIMPL; }

STDMETHODIMP CKv70Device::OnAmbientPropertyChange(DISPID) { return S_OK; }

// Calls nest: two freezes need two thaws. A surplus thaw is ignored, so the count does not drop
// below zero.
STDMETHODIMP CKv70Device::FreezeEvents(BOOL freeze) {
    if (freeze) {
        ++m_freezeEvents;
    } else if (m_freezeEvents > 0) {
        --m_freezeEvents;
    }
    return S_OK;
}

// ---- IQuickActivate -------------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::QuickActivate(QACONTAINER* container, QACONTROL* control) {
    // Does in one call what a container would otherwise do with SetClientSite, SetAdvise, two
    // connection point calls and two status queries.
    if (!container || !control) return E_POINTER;
    // Both records carry their sizes: read and write only what they hold.
    if (!KV70_HOLDS(QACONTROL, control, dwPointerActivationPolicy) ||
        !KV70_HOLDS(QACONTAINER, container, pUnkEventSink))
        return E_INVALIDARG;
    // Kept aside because the next line clears the whole record, including the size the caller
    // filled in. The cookies stay 0 for sinks that were not given.
    const ULONG size = control->cbSize;
    *control = QACONTROL{};
    control->cbSize = size;

    // The site comes before the sinks, as OLEMISC_SETCLIENTSITEFIRST promises.
    SetClientSite(container->pClientSite);
    if (container->pAdviseSink) SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
    if (container->pPropertyNotifySink)
        m_propertyPoint.Advise(container->pPropertyNotifySink, &control->dwPropNotifyCookie);
    if (container->pUnkEventSink) m_dispPoint.Advise(container->pUnkEventSink, &control->dwEventCookie);

    GetMiscStatus(DVASPECT_CONTENT, &control->dwMiscStatus);
    GetViewStatus(&control->dwViewStatus);
    control->dwPointerActivationPolicy = 0;
    return S_OK;
}

STDMETHODIMP CKv70Device::SetContentExtent(LPSIZEL size) { return SetExtent(DVASPECT_CONTENT, size); }

STDMETHODIMP CKv70Device::GetContentExtent(LPSIZEL size) {
    if (!size) return E_POINTER;
    *size = m_extent;
    return S_OK;
}

// ---- ISpecifyPropertyPages --------------------------------------------------------------------------------

STDMETHODIMP CKv70Device::GetPages(CAUUID* pages) {
    if (!pages) return E_POINTER;
    // An empty list with S_OK tells the container that there are no pages, which is different from
    // a failed query.
    pages->cElems = 0;
    pages->pElems = nullptr;
    return S_OK;
}

}  // namespace kv70com
