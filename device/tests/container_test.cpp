// The device control in a container of this test's own (client site, in-place site, frame window):
// in-place activation with the control's child window, the face drawn at design time through
// IViewObject::Draw and checked pixel by pixel, the extent, quick activation, storage, the
// metafile picture and the full list of the control's interfaces. Runs in the session's prefix,
// where Arial stands for Liberation Sans.
#include <gtest/gtest.h>
#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PngOut.h"
#include "SimBrokerClient.h"
#include "VtrnKv702.h"
#include "lxcom/com.h"
#include "lxw/handles.h"

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// Compared against both GetMiscStatus and the record QuickActivate fills in, so the two routes
// have to give the same number.
constexpr DWORD kMiscStatus = 132497;
// The face's size in pixels. The site's rectangle, the drawing bounds and the expected HIMETRIC
// extent are derived from these two, but several pixel checks below use literal coordinates that
// assume 104 x 24.
constexpr int kFaceWidth = 104, kFaceHeight = 24;

// Takes the class factory straight from the module's DllGetClassObject export, so the control
// needs no registration. The module must stay loaded as long as the object lives. A missing export
// gives E_FAIL, and a failing factory request is returned as it came.
HRESULT MakeControl(HMODULE library, REFIID iid, void** out) {
    auto get = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    if (!get) return E_FAIL;
    lxcom::ComPtr<IClassFactory> factory;
    HRESULT hr = get(CLSID_Kv70Device, IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, iid, out);
}

// Drops the HRESULT: an interface the object refuses comes back as an empty pointer, which callers
// that use the result at once would dereference. The caller's iid decides what is fetched and is
// not checked against I, and some tests use that to hold another interface's raw pointer as an
// IUnknown.
template <typename I>
lxcom::ComPtr<I> Query(IUnknown* object, const IID& iid) {
    lxcom::ComPtr<I> p;
    object->QueryInterface(iid, p.put_void());
    return p;
}

// A COM object living on the test's stack: counts references (checked to be 0 at the end) and
// answers the interfaces its table names.
class StackObject {
public:
    // The references still held by others. The fixture expects 0 here once the control is gone,
    // which is how a reference the control failed to release shows up.
    ULONG Refs() const { return m_refs; }

protected:
    ULONG Add() { return ++m_refs; }
    ULONG Drop() { return --m_refs; }
    // Starts at 0 and not at 1, because the test owns the storage and holds no counted reference.
    // Drop reaching 0 deletes nothing; the object ends with the fixture it is a member of.
    ULONG m_refs = 0;
};

// The IUnknown methods for a class that also derives from StackObject. One set overrides the
// methods of each COM base the class has. The class supplies Find, which must return the pointer
// already cast to the base that belongs to the iid, since the cast changes the address when there
// are several bases. A miss stores null and adds no reference.
#define STACK_UNKNOWN                                              \
    STDMETHODIMP_(ULONG) AddRef() override { return Add(); }       \
    STDMETHODIMP_(ULONG) Release() override { return Drop(); }     \
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { \
        *out = Find(iid);                                          \
        if (!*out) return E_NOINTERFACE;                           \
        AddRef();                                                  \
        return S_OK;                                               \
    }

// The container's frame: records which object is made active.
class Frame final : public IOleInPlaceFrame, public StackObject {
public:
    // With a single COM base, the one pointer serves the four interfaces of its inheritance chain.
    STACK_UNKNOWN
    void* Find(REFIID iid) {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) ||
            IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame))
            return static_cast<IOleInPlaceFrame*>(this);
        return nullptr;
    }
    STDMETHODIMP GetWindow(HWND* hwnd) override {
        *hwnd = window;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // The frame offers no room for toolbars, here and in RequestBorderSpace, so no negotiation
    // over border space can move the control.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    // A null object means that the active object steps down. Both cases go into the log shared
    // with the site, so a test can check the order of frame calls and site calls against each
    // other.
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        log->push_back(object ? "frame active" : "frame inactive");
        active = lxcom::ComPtr<IOleInPlaceActiveObject>(object);
        return S_OK;
    }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    HWND window = nullptr;
    std::vector<std::string>* log = nullptr;
    // This can be the control itself. While it is set the control may stay alive and keep its
    // site, so TearDown empties it before it looks at the reference counts.
    lxcom::ComPtr<IOleInPlaceActiveObject> active;
};

// The control's site: client site, in-place site and the ambient properties (UserMode).
class Site final : public IOleClientSite, public IOleInPlaceSite, public IDispatch, public StackObject {
public:
    STACK_UNKNOWN
    void* Find(REFIID iid) {
        // IUnknown must come out of the same base each time, because COM compares objects by that
        // pointer. With three COM bases a plain cast to IUnknown would also be ambiguous.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
            return static_cast<IOleClientSite*>(this);
        if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
            return static_cast<IOleInPlaceSite*>(this);
        if (IsEqualIID(iid, IID_IDispatch)) return static_cast<IDispatch*>(this);
        return nullptr;
    }
    // IOleClientSite
    STDMETHODIMP SaveObject() override { return Note("SaveObject"); }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // No container object is offered; the out pointer is still cleared, as COM asks of a failing
    // call.
    STDMETHODIMP GetContainer(IOleContainer** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return Note("ShowObject"); }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* hwnd) override {
        *hwnd = frame->window;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Note returns S_OK, which here is the consent to activate; S_FALSE would be a refusal.
    STDMETHODIMP CanInPlaceActivate() override { return Note("CanInPlaceActivate"); }
    STDMETHODIMP OnInPlaceActivate() override { return Note("OnInPlaceActivate"); }
    STDMETHODIMP OnUIActivate() override { return Note("OnUIActivate"); }
    // Gives the control its frame, its place and its clip. The frame goes out as an out parameter,
    // so it is counted for the caller. A null document window tells the control that the frame is
    // the document window as well. The parameters position and clip hide the fields of the same
    // names, hence the explicit this.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** outFrame, IOleInPlaceUIWindow** document,
                                  LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        *outFrame = frame;
        frame->AddRef();
        *document = nullptr;
        *position = this->position;
        *clip = this->clip;
        info->fMDIApp = FALSE;
        info->hwndFrame = frame->window;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return Note("OnUIDeactivate"); }
    STDMETHODIMP OnInPlaceDeactivate() override { return Note("OnInPlaceDeactivate"); }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
    // IDispatch: the ambient properties.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Answers the UserMode property get and nothing else. Other ambient properties get
    // DISP_E_MEMBERNOTFOUND, the usual answer of a container that has no such property.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (id != DISPID_AMBIENT_USERMODE || !(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the bool cannot simply be assigned.
        result->boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // Appends the call's name and reports success. The tests compare the whole log with an
    // expected list, so an extra, missing or reordered notification fails them.
    HRESULT Note(const char* what) {
        log->push_back(what);
        return S_OK;
    }
    // Set by the fixture before the control sees the site; GetWindow and GetWindowContext
    // dereference it without a check.
    Frame* frame = nullptr;
    std::vector<std::string>* log = nullptr;
    RECT position{}, clip{};
    // True stands for a running container, false for design time. A test that wants design time
    // changes it before SetClientSite, so that the control cannot read the old value.
    bool userMode = true;
};

// View changes, and the property sink of the control's IPropertyNotifySink point.
class Watcher final : public IAdviseSinkEx, public IPropertyNotifySink, public StackObject {
public:
    STACK_UNKNOWN
    void* Find(REFIID iid) {
        // IUnknown goes through the advise sink base. The property sink base below has a different
        // address, although both lead to the same object and the same count.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IAdviseSink) ||
            IsEqualIID(iid, IID_IAdviseSinkEx))
            return static_cast<IAdviseSinkEx*>(this);
        if (IsEqualIID(iid, IID_IPropertyNotifySink)) return static_cast<IPropertyNotifySink*>(this);
        return nullptr;
    }
    STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    // Keeps one entry for each notification, not just the last aspect, so a test can tell one view
    // change from two.
    STDMETHODIMP_(void) OnViewChange(DWORD aspect, LONG) override { viewChanges.push_back(aspect); }
    STDMETHODIMP_(void) OnRename(IMoniker*) override {}
    STDMETHODIMP_(void) OnSave() override {}
    STDMETHODIMP_(void) OnClose() override {}
    STDMETHODIMP_(void) OnViewStatusChange(DWORD) override {}
    STDMETHODIMP OnChanged(DISPID id) override {
        changed.push_back(id);
        return S_OK;
    }
    STDMETHODIMP OnRequestEdit(DISPID) override { return S_OK; }
    std::vector<DWORD> viewChanges;
    std::vector<DISPID> changed;
};

// An event sink that only answers IDispatch and the default source interface.
class EventSink final : public IDispatch, public StackObject {
public:
    STACK_UNKNOWN
    void* Find(REFIID iid) {
        // The default source interface is a dispinterface, whose calls arrive through
        // IDispatch::Invoke. The IDispatch pointer is therefore the right answer for its DIID too.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, DIID__IKv70DeviceEvents))
            return static_cast<IDispatch*>(this);
        return nullptr;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        // Records the event's DISPID and ignores its arguments.
        heard.push_back(id);
        return S_OK;
    }
    std::vector<DISPID> heard;
};

// A 32-bit top-down DIB section with its memory DC.
class Canvas {
public:
    // Creates the DC, selects the DIB section into it and fills it with one colour. The tests
    // choose a fill that differs from the colour they expect, so a pixel that was left unpainted
    // is noticed.
    Canvas(int width, int height, COLORREF fill) : m_width(width), m_height(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the section top-down: row 0 is the top one, and the pixel at x,
        // y is m_bits[y * width + x]. Rows of 32-bit pixels need no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc.reset(CreateCompatibleDC(nullptr));
        m_bitmap.reset(CreateDIBSection(m_dc.get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits),
                                        nullptr, 0));
        m_old = SelectObject(m_dc.get(), m_bitmap.get());
        lxw::unique_hbrush brush(CreateSolidBrush(fill));
        RECT all{0, 0, width, height};
        FillRect(m_dc.get(), &all, brush.get());
    }
    // Puts the DC's first bitmap back before the members are destroyed, because GDI does not
    // delete a bitmap that is still selected into a DC.
    ~Canvas() { SelectObject(m_dc.get(), m_old); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_dc.get(); }
    COLORREF At(int x, int y) const {
        // GDI may batch drawing calls. Without the flush, reading the section's memory directly
        // could see the pixels from before the last call.
        GdiFlush();
        const uint32_t p = m_bits[y * m_width + x];
        // The section stores 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change
        // places. The fill RGB(0, 0, 255) is the COLORREF 0x00FF0000, lies in memory as
        // 0x000000FF, and comes back here as RGB(0, 0, 255).
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Writes the canvas as a PNG for a person to look at. The fourth byte of a BI_RGB pixel
    // carries no alpha, so 255 is written to make the picture opaque.
    bool Save(const char* name) const {
        GdiFlush();
        std::vector<uint8_t> rgba;
        for (int i = 0; i < m_width * m_height; ++i) {
            const uint32_t p = m_bits[i];
            rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                     static_cast<uint8_t>(p), 255});
        }
        // An unset or empty variable means the current directory.
        const char* dir = std::getenv("SCRIBORA_PICTURE_DIR");
        return scribora_testing::WritePngRgba(std::string(dir && *dir ? dir : ".") + "/" + name, m_width,
                                              m_height, rgba);
    }

private:
    int m_width, m_height;
    lxw::unique_hdc m_dc;
    lxw::unique_hbitmap m_bitmap;
    HGDIOBJ m_old = nullptr;
    // Points into memory that belongs to m_bitmap, so it is valid only as long as the bitmap is.
    uint32_t* m_bits = nullptr;
};

// Lays out 32-bit values low byte first, as the control's saved state holds them. Words({0x900})
// gives 00 09 00 00, and five words give 20 bytes.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return out;
}

// Takes the size from Stat and reads from the start. The seek is needed because a stream that was
// just written stands at its end, where a read would return nothing. The stream's position is
// changed for the caller.
std::vector<uint8_t> ReadAll(IStream* stream) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

// The control's state as bytes. Save is called with FALSE for clearing the dirty flag, so a test
// can take this snapshot at any point without disturbing a later IsDirty check.
std::vector<uint8_t> SavedStream(IUnknown* control) {
    auto persist = Query<IPersistStreamInit>(control, IID_IPersistStreamInit);
    lxcom::ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    EXPECT_EQ(persist->Save(stream.get(), FALSE), S_OK);
    return ReadAll(stream.get());
}

// A compound file in memory, so the tests leave nothing on disk. TRUE lets the memory go with the
// byte array, which the storage keeps alive after the local pointer is gone. If creation fails,
// the result is empty.
lxcom::ComPtr<IStorage> NewStorage() {
    lxcom::ComPtr<ILockBytes> bytes;
    CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put());
    lxcom::ComPtr<IStorage> storage;
    StgCreateDocfileOnILockBytes(bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                 storage.put());
    return storage;
}

// Plants chosen bytes under the stream name the control reads. The ASSERT leaves only this
// function when it fails; the calling test goes on with its storage unchanged.
void WriteContents(IStorage* storage, const std::vector<uint8_t>& bytes) {
    lxcom::ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                    stream.put()),
              S_OK);
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

// Converts the face from pixels to HIMETRIC, 2540 units to the inch, at the screen's own
// resolution. At 96 dpi the width is 104 * 2540 / 96 = 2751.67, which MulDiv rounds to 2752, and
// the height is exactly 635.
SIZEL FaceExtent() {
    lxw::WindowDC screen(nullptr);
    return SIZEL{MulDiv(kFaceWidth, 2540, GetDeviceCaps(screen.get(), LOGPIXELSX)),
                 MulDiv(kFaceHeight, 2540, GetDeviceCaps(screen.get(), LOGPIXELSY))};
}

// Pumps the thread's messages until `done` holds (at most 10 seconds).
bool PumpUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    // The condition is tried before any message is handled, so it runs at least once even when it
    // holds from the start.
    while (!done()) {
        // The unsigned subtraction stays right when the tick count wraps around.
        if (GetTickCount() - start > 10000) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Sleeps until a message arrives, but no longer than 20 ms, so a condition that changes
        // without a message is still tried again soon.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Gives each test a fresh control, a frame window and the sinks. It leaves the site unset, since
// the tests differ in how and when they connect it. The frame and the site write to the same log.
class Kv70Container : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        m_library.reset(LoadLibraryW((simtest::BinDir() + L"VtrnKv702.dll").c_str()));
        ASSERT_TRUE(m_library);
        WNDCLASSW wc{};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Kv70ContainerFrame";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        // The result is not checked: from the second test in the process on, the class is already
        // registered, and CreateWindowExW works with that registration.
        RegisterClassW(&wc);
        m_frameWindow.reset(CreateWindowExW(0, L"Kv70ContainerFrame", L"container",
                                            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 160, nullptr,
                                            nullptr, GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(m_frameWindow);
        m_frame.window = m_frameWindow.get();
        m_frame.log = &m_log;
        m_site.frame = &m_frame;
        m_site.log = &m_log;
        // In the frame's client coordinates this is 20, 30 to 124, 54. The clip below contains it
        // completely, so the first activation is not trimmed.
        m_site.position = RECT{20, 30, 20 + kFaceWidth, 30 + kFaceHeight};
        m_site.clip = RECT{0, 0, 300, 120};
        ASSERT_EQ(MakeControl(m_library.get(), IID_IOleObject, m_object.put_void()), S_OK);
    }
    // The order matters. The control's references go first, because releasing them is what should
    // bring the counts to 0. The library may be unloaded only after its last object is gone, since
    // a later Release would call into unmapped code, and OLE is closed last. Pointers local to a
    // test body have already been released by now.
    void TearDown() override {
        m_object.Reset();
        m_frame.active.Reset();
        EXPECT_EQ(m_site.Refs(), 0u) << "the control let its site go";
        EXPECT_EQ(m_frame.Refs(), 0u);
        EXPECT_EQ(m_watcher.Refs(), 0u);
        EXPECT_EQ(m_events.Refs(), 0u);
        m_frameWindow.reset();
        m_library.reset();
        OleUninitialize();
    }
    // For checks where it matters that a call happened, not when; where the order counts, the
    // tests compare m_log itself.
    bool Logged(const std::string& what) const {
        for (const auto& s : m_log) {
            if (s == what) return true;
        }
        return false;
    }

    lxw::unique_hmodule m_library;
    lxw::unique_hwnd m_frameWindow;
    std::vector<std::string> m_log;
    Frame m_frame;
    Site m_site;
    Watcher m_watcher;
    EventSink m_events;
    lxcom::ComPtr<IOleObject> m_object;
};

// Checks the control's interface table from both sides, then its misc status, its empty list of
// property pages and its connection points. No site is set, so these answers must not depend on
// one.
TEST_F(Kv70Container, AnswersTheWholeControlSetAsOneObject) {
    const IID* answered[] = {
        &IID_IKv70Device,
        &IID_IDispatch,
        &IID_IViewObjectEx,
        &IID_IViewObject2,
        &IID_IViewObject,
        &IID_IOleInPlaceObjectWindowless,
        &IID_IOleInPlaceObject,
        &IID_IOleWindow,
        &IID_IOleInPlaceActiveObject,
        &IID_IOleControl,
        &IID_IOleObject,
        &IID_IPersistStreamInit,
        &IID_IPersist,
        &IID_ISupportErrorInfo,
        &IID_IConnectionPointContainer,
        &IID_ISpecifyPropertyPages,
        &IID_IQuickActivate,
        &IID_IPersistStorage,
        &IID_IDataObject,
        &IID_IProvideClassInfo,
        &IID_IProvideClassInfo2,
    };
    auto identity = Query<IUnknown>(m_object.get(), IID_IUnknown);
    for (const IID* iid : answered) {
        lxcom::ComPtr<IUnknown> p;
        ASSERT_EQ(m_object->QueryInterface(*iid, p.put_void()), S_OK);
        // COM identity: whichever interface one starts from, asking for IUnknown must lead to the
        // same pointer.
        EXPECT_EQ(Query<IUnknown>(p.get(), IID_IUnknown).get(), identity.get());
    }
    // The three views are one interface, as are the in-place object's three.
    auto view = Query<IUnknown>(m_object.get(), IID_IViewObjectEx);
    // Here the pointers for the named interfaces are compared as they are, held as IUnknown
    // without a further query. Equal addresses show that one base answers for both names, which is
    // more than belonging to the same object.
    EXPECT_EQ(Query<IUnknown>(m_object.get(), IID_IViewObject).get(), view.get());
    auto windowless = Query<IUnknown>(m_object.get(), IID_IOleInPlaceObjectWindowless);
    EXPECT_EQ(Query<IUnknown>(m_object.get(), IID_IOleWindow).get(), windowless.get());
    // Interfaces the control must not claim, because a container would change its behaviour if it
    // did.
    for (const IID* refused : {&IID_IObjectSafety, &IID_IPersistPropertyBag, &IID_IPointerInactive,
                               &IID_IOleInPlaceSiteWindowless, &IID_IPersistMemory}) {
        lxcom::ComPtr<IUnknown> p;
        EXPECT_EQ(m_object->QueryInterface(*refused, p.put_void()), E_NOINTERFACE);
    }

    DWORD status = 0;
    EXPECT_EQ(m_object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    EXPECT_EQ(status, kMiscStatus);
    auto pages = Query<ISpecifyPropertyPages>(m_object.get(), IID_ISpecifyPropertyPages);
    // Filled with a false count and a false pointer on purpose, so the checks below show that
    // GetPages writes 0 and null and does not merely leave the record alone.
    CAUUID list{7, reinterpret_cast<GUID*>(&list)};
    EXPECT_EQ(pages->GetPages(&list), S_OK);
    EXPECT_EQ(list.cElems, 0u);
    EXPECT_EQ(list.pElems, nullptr);

    // The points in the class's order.
    auto container = Query<IConnectionPointContainer>(m_object.get(), IID_IConnectionPointContainer);
    lxcom::ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
    std::vector<IID> order;
    for (;;) {
        lxcom::ComPtr<IConnectionPoint> point;
        ULONG fetched = 0;
        // Next answers S_FALSE when fewer points are left than were asked for, so with one at a
        // time anything but S_OK is the end.
        if (points->Next(1, point.put(), &fetched) != S_OK) break;
        IID iid{};
        point->GetConnectionInterface(&iid);
        order.push_back(iid);
    }
    // Fatal, because the lines below index the vector.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_TRUE(IsEqualIID(order[0], IID_IKv70DeviceEvents));
    EXPECT_TRUE(IsEqualIID(order[1], DIID__IKv70DeviceEvents));
    EXPECT_TRUE(IsEqualIID(order[2], IID_IPropertyNotifySink));
}

// Activated in place: the child window at the site's place, the site told in order; clipped by
// the container; UI activation makes it the frame's active object; deactivation removes it.
TEST_F(Kv70Container, InPlaceActivationMakesTheChildWindow) {
    ASSERT_EQ(m_object->SetClientSite(&m_site), S_OK);
    RECT position = m_site.position;
    ASSERT_EQ(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &m_site, 0, m_frame.window, &position),
              S_OK);
    // Consent comes first, then the notice of activation, then the request to show the object.
    // Nothing about the user interface appears, since this verb does not ask for it.
    EXPECT_EQ(m_log, (std::vector<std::string>{"CanInPlaceActivate", "OnInPlaceActivate", "ShowObject"}));

    auto inPlace = Query<IOleInPlaceObject>(m_object.get(), IID_IOleInPlaceObject);
    HWND child = nullptr;
    ASSERT_EQ(inPlace->GetWindow(&child), S_OK);
    ASSERT_TRUE(IsWindow(child));
    // The child hangs on the window that the site's GetWindow returned, which is the frame.
    EXPECT_EQ(GetParent(child), m_frame.window);
    // The mask also holds WS_POPUP and WS_BORDER, which the expected value lacks, so the test
    // fails if either is set. Style bits outside the mask are not judged.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) &
                  (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_POPUP | WS_BORDER),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
    EXPECT_EQ(GetWindowLongW(child, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
    RECT placed{};
    GetWindowRect(child, &placed);
    // GetWindowRect answers in screen coordinates while the site's position is in the frame's
    // client area. A RECT is converted as two points, hence the 2.
    MapWindowPoints(nullptr, m_frame.window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(EqualRect(&placed, &m_site.position));

    // The child paints the face: white inside, the bump edge around; on the screen as well, once
    // the frame is on top and the child has painted.
    {
        Canvas printed(kFaceWidth, kFaceHeight, RGB(0, 0, 255));
        // Asks the child to paint into the test's own DC, which gives a reference picture that
        // does not depend on what covers the window on the screen.
        SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(printed.dc()), PRF_CLIENT);
        EXPECT_EQ(printed.At(3, 3), RGB(255, 255, 255));
        EXPECT_EQ(printed.At(0, 12), GetSysColor(COLOR_3DLIGHT));
        EXPECT_EQ(printed.At(kFaceWidth - 1, 12), GetSysColor(COLOR_3DDKSHADOW));

        // The comparison below reads the real screen, where another window over the frame would be
        // captured instead of the child.
        SetWindowPos(m_frame.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        RECT onScreen{};
        GetWindowRect(child, &onScreen);
        Canvas shot(kFaceWidth, kFaceHeight, RGB(0, 0, 255));
        int differing = -1;
        const bool shown = PumpUntil([&] {
            // Forces out a pending WM_PAINT before each capture. The capture is repeated because
            // the screen may show the painted child only some time later.
            UpdateWindow(child);
            lxw::WindowDC screen(nullptr);
            BitBlt(shot.dc(), 0, 0, kFaceWidth, kFaceHeight, screen.get(), onScreen.left, onScreen.top,
                   SRCCOPY);
            differing = 0;
            for (int y = 0; y < kFaceHeight; ++y) {
                // Counts the differing pixels out of 104 * 24 = 2496, so that a failure tells how
                // far off the picture was.
                for (int x = 0; x < kFaceWidth; ++x) differing += shot.At(x, y) != printed.At(x, y);
            }
            return differing == 0;
        });
        EXPECT_TRUE(shown) << differing << " pixels on the screen differ from the printed face";
        EXPECT_TRUE(shot.Save("kv70-device-in-place.png"));
    }

    // A clip smaller than the position: a window region of the visible part.
    RECT moved{40, 50, 40 + kFaceWidth, 50 + kFaceHeight}, clip{40, 50, 100, 70};
    // The window keeps its full 104 x 24 at the new place, and the trimming is done by a region.
    // Position 40, 50 to 144, 74 and clip 40, 50 to 100, 70 meet in a piece of 60 x 20, which in
    // the child's own coordinates is 0, 0 to 60, 20.
    ASSERT_EQ(inPlace->SetObjectRects(&moved, &clip), S_OK);
    GetWindowRect(child, &placed);
    MapWindowPoints(nullptr, m_frame.window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_TRUE(EqualRect(&placed, &moved));
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    lxw::unique_hrgn region(CreateRectRgn(0, 0, 0, 0));
    ASSERT_EQ(GetWindowRgn(child, region.get()), SIMPLEREGION);
    RECT box{};
    GetRgnBox(region.get(), &box);
    const RECT visible{0, 0, 60, 20};
    EXPECT_TRUE(EqualRect(&box, &visible));

    m_log.clear();
    ASSERT_EQ(m_object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &m_site, 0, m_frame.window, &moved), S_OK);
    // The control is already active in place, so the two in-place notices do not come again.
    EXPECT_EQ(m_log, (std::vector<std::string>{"OnUIActivate", "frame active", "ShowObject"}));
    ASSERT_TRUE(m_frame.active);
    // The frame was given a different interface of the control, so the comparison has to go
    // through IUnknown.
    EXPECT_EQ(Query<IUnknown>(m_frame.active.get(), IID_IUnknown).get(),
              Query<IUnknown>(m_object.get(), IID_IUnknown).get());

    m_log.clear();
    ASSERT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    // Deactivating in place takes the user interface down first: the frame loses its active object
    // before the site hears of either deactivation.
    EXPECT_EQ(m_log, (std::vector<std::string>{"frame inactive", "OnUIDeactivate", "OnInPlaceDeactivate"}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(inPlace->GetWindow(&child), E_FAIL);

    // Shown again, a click on the child activates its user interface; closing removes the window.
    ASSERT_EQ(m_object->DoVerb(OLEIVERB_SHOW, nullptr, &m_site, 0, m_frame.window, &position), S_OK);
    ASSERT_EQ(inPlace->GetWindow(&child), S_OK);
    m_log.clear();
    // The message a real click would cause, sent directly: the hit test code is in the low word
    // and the mouse message in the high word. The test thus needs no mouse input.
    SendMessageW(child, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_frame.window),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(m_log, (std::vector<std::string>{"OnUIActivate", "frame active", "ShowObject"}));
    // Must not outlive this point: the end of the test expects m_object.Reset() to drop the last
    // reference and destroy the control, and with it the window.
    inPlace.Reset();
    EXPECT_EQ(m_object->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(Logged("SaveObject"));
    EXPECT_TRUE(Logged("OnInPlaceDeactivate"));

    // Taken out of the container while active: deactivated first.
    ASSERT_EQ(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &m_site, 0, m_frame.window, &position),
              S_OK);
    // The interface pointer is a temporary that is released at the end of the statement, so no
    // extra reference stays behind.
    ASSERT_EQ(Query<IOleWindow>(m_object.get(), IID_IOleWindow)->GetWindow(&child), S_OK);
    m_log.clear();
    ASSERT_EQ(m_object->SetClientSite(nullptr), S_OK);
    // This activation never reached the user interface, so a single notice is expected, unlike the
    // three above.
    EXPECT_EQ(m_log, std::vector<std::string>{"OnInPlaceDeactivate"});
    EXPECT_FALSE(IsWindow(child));
    ASSERT_EQ(m_object->SetClientSite(&m_site), S_OK);
    ASSERT_EQ(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &m_site, 0, m_frame.window, &position),
              S_OK);
    ASSERT_EQ(Query<IOleWindow>(m_object.get(), IID_IOleWindow)->GetWindow(&child), S_OK);
    // The control is destroyed while still active and has to take its window down by itself.
    m_object.Reset();
    EXPECT_FALSE(IsWindow(child));
}

// At design time the primary verb activates nothing (no property page to show), and the container
// draws the face: white, the bump edge, bitmap 102 left of the centred caption. The container's
// clip region and mapping are as they were after the call.
TEST_F(Kv70Container, DesignTimeDrawShowsTheFaceAndKeepsTheContainersClip) {
    m_site.userMode = false;
    ASSERT_EQ(m_object->SetClientSite(&m_site), S_OK);
    RECT position = m_site.position;
    // The verb reports success although nothing happens: there is no window afterwards and the
    // site heard nothing.
    ASSERT_EQ(m_object->DoVerb(OLEIVERB_PRIMARY, nullptr, &m_site, 0, m_frame.window, &position), S_OK);
    HWND none = nullptr;
    EXPECT_EQ(Query<IOleWindow>(m_object.get(), IID_IOleWindow)->GetWindow(&none), E_FAIL);
    EXPECT_TRUE(m_log.empty());

    const COLORREF paper = RGB(0, 128, 0);
    Canvas canvas(160, 60, paper);
    // In pixels the face covers x 30 to 133 and y 18 to 41, as right and bottom are exclusive. The
    // literal coordinates below follow from that.
    const RECTL bounds{30, 18, 30 + kFaceWidth, 18 + kFaceHeight};
    lxw::unique_hrgn containerClip(CreateRectRgn(4, 4, 156, 56));
    // SelectClipRgn works on a copy, so containerClip stays untouched as the reference for the
    // comparison after the call. The region contains the whole bounds and cuts nothing off the
    // face.
    ASSERT_NE(SelectClipRgn(canvas.dc(), containerClip.get()), ERROR);
    auto view = Query<IViewObject>(m_object.get(), IID_IViewObject);
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.dc(), &bounds, nullptr,
                         nullptr, 0),
              S_OK);
    EXPECT_TRUE(canvas.Save("kv70-device-face.png"));

    lxw::unique_hrgn after(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn answers 1 for a DC with a clip region, 0 for one without and -1 for an error.
    ASSERT_EQ(GetClipRgn(canvas.dc(), after.get()), 1) << "the container's clip region is back";
    EXPECT_TRUE(EqualRgn(after.get(), containerClip.get()));

    // Outside the bounds nothing changed.
    for (POINT p : {POINT{29, 30}, POINT{134, 30}, POINT{80, 17}, POINT{80, 42}})
        EXPECT_EQ(canvas.At(p.x, p.y), paper);
    // The bump edge: raised outside, sunken inside.
    EXPECT_EQ(canvas.At(30, 30), GetSysColor(COLOR_3DLIGHT));
    // The edge is two pixels deep: x 30 and 133 are the outer lines, x 31 and 132 the inner ones,
    // where light and shadow change sides.
    EXPECT_EQ(canvas.At(31, 30), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.At(133, 30), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.At(132, 30), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.At(80, 18), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.At(80, 41), GetSysColor(COLOR_3DDKSHADOW));

    // Where the caption goes: "Arial" 16 pixels high is Liberation Sans here.
    auto measure = [&](const wchar_t* face) {
        // Measures the caption with the font the face is expected to use. The guard is declared
        // after the font, so it is destroyed first.
        lxw::unique_hfont font(CreateFontW(16, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                           DEFAULT_PITCH | FF_DONTCARE, face));
        lxw::SelectGuard select(canvas.dc(), font.get());
        SIZE extent{};
        GetTextExtentPoint32W(canvas.dc(), L"Kv70-Device", 11, &extent);
        return extent;
    };
    const SIZE caption = measure(L"Arial");
    // Confirms the font substitution the picture depends on; with a different Arial the positions
    // computed below would not fit.
    EXPECT_EQ(caption.cx, measure(L"Liberation Sans").cx);
    ASSERT_GT(caption.cx, 40);
    const int cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
    // The bitmap starts 20 pixels left of the text: 16 for itself and a gap of 4. The centre of
    // the bounds is 82, 30, so a caption 70 pixels wide would put the bitmap at x 82 - 12 - 35 =
    // 35 and y 22, and the text at x 55.
    const int bitmapX = cx - 12 - caption.cx / 2, bitmapY = cy - 8;

    // Bitmap 102 as the module holds it, pixel for pixel (but under the 2-pixel edge).
    lxw::unique_hbitmap picture(static_cast<HBITMAP>(
        LoadImageW(m_library.get(), MAKEINTRESOURCEW(102), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ASSERT_TRUE(picture) << "bitmap 102 is in the library";
    BITMAP header{};
    GetObjectW(picture.get(), sizeof(header), &header);
    EXPECT_EQ(header.bmWidth, 16);
    EXPECT_EQ(header.bmHeight, 16);
    EXPECT_EQ(header.bmBitsPixel, 8);
    // The loaded bitmap no longer tells how many colours its table was stored with, so the header
    // is read from the resource itself. A bitmap resource begins directly with its
    // BITMAPINFOHEADER, without a file header.
    HRSRC resource =
        FindResourceW(m_library.get(), MAKEINTRESOURCEW(102), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    ASSERT_TRUE(resource);
    const auto* stored =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(m_library.get(), resource)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->biBitCount, 8);
    EXPECT_EQ(stored->biClrUsed, 64u) << "a 64-colour table";
    // Copying the 8-bit picture here resolves its colour table, so both sides of the comparison
    // are 32-bit pixels.
    Canvas expected(16, 16, RGB(0, 0, 0));
    {
        lxw::unique_hdc source(CreateCompatibleDC(nullptr));
        lxw::SelectGuard select(source.get(), picture.get());
        BitBlt(expected.dc(), 0, 0, 16, 16, source.get(), 0, 0, SRCCOPY);
    }
    int compared = 0, coloured = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int px = bitmapX + x, py = bitmapY + y;
            // Skips pixels the two-pixel edge may cover. The rows 22 to 37 lie clear of it, so a
            // wide caption can cost only columns on the left.
            if (px < bounds.left + 2 || px >= bounds.right - 2 || py < bounds.top + 2 ||
                py >= bounds.bottom - 2)
                continue;
            ASSERT_EQ(canvas.At(px, py), expected.At(x, y)) << "bitmap pixel " << x << ", " << y;
            ++compared;
            // Counts the pixels that are not white, so that a blank picture on a white face cannot
            // pass as a match.
            coloured += expected.At(x, y) != RGB(255, 255, 255);
        }
    }
    // Of the 256 pixels a hidden column takes 16. Six hidden columns leave 160 and pass; seven
    // leave 144 and fail.
    EXPECT_GT(compared, 150);
    EXPECT_GT(coloured, 100);

    // The caption: dark pixels right of the bitmap, centred in the bounds less 16 pixels on the left.
    int left = 1000, right = -1, top = 1000, bottom = -1, dark = 0;
    for (int y = bounds.top + 2; y < bounds.bottom - 2; ++y) {
        for (int x = bitmapX + 16; x < bounds.right - 2; ++x) {
            const COLORREF c = canvas.At(x, y);
            // Passes over pixels whose channels sum to more than 300, an average above 100. That
            // drops the white ground and the lighter rims of smoothed letters.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) > 3 * 100) continue;
            ++dark;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(dark, 60);
    // The + 1 turns the inclusive pixel range into a true centre. The target is (30 + 16 + 134) /
    // 2 = 90, and the tolerance covers the blank margins that glyphs have inside their measured
    // width.
    EXPECT_NEAR((left + right + 1) / 2.0, (bounds.left + 16 + bounds.right) / 2.0, 3.0);
    EXPECT_NEAR(right - left + 1, caption.cx, 4);
    EXPECT_NEAR((top + bottom + 1) / 2.0, cy, 4.0);

    // Without a clip region of the container's, none after; a shifted viewport maps the bounds and
    // stays as it was.
    Canvas second(160, 60, paper);
    ASSERT_TRUE(SetViewportOrgEx(second.dc(), 10, 5, nullptr));
    // The bounds are moved back by the viewport's origin, to 20, 13, so they fall on the same
    // device pixels as before: 20 + 10 = 30 and 13 + 5 = 18. The two canvases can then be compared
    // directly.
    const RECTL shifted{bounds.left - 10, bounds.top - 5, bounds.right - 10, bounds.bottom - 5};
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, second.dc(), &shifted, nullptr,
                         nullptr, 0),
              S_OK);
    // The control may clip while it draws, but must not leave a region on a DC that had none.
    EXPECT_EQ(GetClipRgn(second.dc(), after.get()), 0);
    POINT origin{};
    GetViewportOrgEx(second.dc(), &origin);
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 5);
    for (int y = 0; y < 60; y += 3) {
        // At reads the section's memory and so ignores the viewport origin. Each third row is
        // compared over its full width.
        for (int x = 0; x < 160; ++x) ASSERT_EQ(second.At(x, y), canvas.At(x, y)) << x << ", " << y;
    }

    // Without bounds there is no place to draw, and this control has no window to take one from.
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.dc(), nullptr, nullptr,
                         nullptr, 0),
              E_INVALIDARG);
}

// The extent: 104 x 24 pixels in HIMETRIC, natural and current; a new one makes the control dirty,
// is saved and tells the view sink. Persisted properties tell the property sinks.
TEST_F(Kv70Container, ExtentAndPersistedPropertiesMakeTheControlDirty) {
    const SIZEL face = FaceExtent();
    SIZEL size{};
    ASSERT_EQ(m_object->GetExtent(DVASPECT_CONTENT, &size), S_OK);
    EXPECT_EQ(size.cx, face.cx);
    EXPECT_EQ(size.cy, face.cy);
    EXPECT_EQ(m_object->GetExtent(DVASPECT_ICON, &size), E_FAIL);
    auto view = Query<IViewObjectEx>(m_object.get(), IID_IViewObjectEx);
    DVEXTENTINFO info{sizeof(info), DVEXTENT_CONTENT, {}};
    ASSERT_EQ(view->GetNaturalExtent(DVASPECT_CONTENT, -1, nullptr, nullptr, &info, &size), S_OK);
    EXPECT_EQ(size.cx, face.cx);
    DWORD status = 0;
    EXPECT_EQ(view->GetViewStatus(&status), S_OK);
    EXPECT_EQ(status, static_cast<DWORD>(VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND));

    auto persist = Query<IPersistStreamInit>(m_object.get(), IID_IPersistStreamInit);
    // S_FALSE means unchanged and S_OK means dirty. Both are success codes, so the exact value is
    // compared.
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, static_cast<IAdviseSinkEx*>(&m_watcher)), S_OK);
    SIZEL same = face;
    ASSERT_EQ(m_object->SetExtent(DVASPECT_CONTENT, &same), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE) << "the same extent changes nothing";
    SIZEL wider{5000, 1000};
    ASSERT_EQ(m_object->SetExtent(DVASPECT_CONTENT, &wider), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // A single entry, which also shows that setting the same extent before did not notify the
    // sink.
    EXPECT_EQ(m_watcher.viewChanges, std::vector<DWORD>{DVASPECT_CONTENT});
    ASSERT_EQ(m_object->GetExtent(DVASPECT_CONTENT, &size), S_OK);
    EXPECT_EQ(size.cx, 5000);
    EXPECT_EQ(size.cy, 1000);
    auto view2 = Query<IViewObject2>(m_object.get(), IID_IViewObject2);
    ASSERT_EQ(view2->GetExtent(DVASPECT_CONTENT, -1, nullptr, &size), S_OK);
    EXPECT_EQ(size.cx, 5000);
    ASSERT_EQ(view->GetNaturalExtent(DVASPECT_CONTENT, -1, nullptr, nullptr, &info, &size), S_OK);
    EXPECT_EQ(size.cx, face.cx) << "the natural extent stays";
    auto quick = Query<IQuickActivate>(m_object.get(), IID_IQuickActivate);
    ASSERT_EQ(quick->GetContentExtent(&size), S_OK);
    EXPECT_EQ(size.cy, 1000);
    // Five words: the leading 0x900, the extent's width and height, the expiration time and a last
    // word of 2. The second 5000 is the expiration time before anyone sets it and not the width;
    // the storage test sets 2000 and finds it in that place.
    EXPECT_EQ(SavedStream(m_object.get()), Words({0x900, 5000, 1000, 5000, 2}));
    lxcom::ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    // Unlike SavedStream, this save passes TRUE and so clears the dirty flag.
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    SIZEL square{2000, 2000};
    ASSERT_EQ(quick->SetContentExtent(&square), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // Cleared once more, so that the dirty flag seen after put_ExpirationTime can come from
    // nothing but that setter.
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    // A null sink ends the view connection and with it the control's hold on the watcher, whose
    // count must reach 0 by TearDown.
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, nullptr), S_OK);

    // The persisted properties, told to the property sink by their DISPIDs.
    auto device = Query<IKv70Device>(m_object.get(), IID_IKv70Device);
    auto container = Query<IConnectionPointContainer>(m_object.get(), IID_IConnectionPointContainer);
    lxcom::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(IID_IPropertyNotifySink, point.put()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IPropertyNotifySink*>(&m_watcher), &cookie), S_OK);
    ASSERT_EQ(device->put_ExpirationTime(3000), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(device->put_ReportGesture(VARIANT_TRUE), S_OK);
    ASSERT_EQ(device->put_ReportDevice(VARIANT_FALSE), S_OK);
    // One DISPID for each setter, in the order of the calls above.
    EXPECT_EQ(m_watcher.changed, (std::vector<DISPID>{2, 9, 10}));
    lxcom::ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
    CONNECTDATA data[2]{};
    ULONG fetched = 0;
    // Two are asked for and one exists, so the answer is S_FALSE while fetched tells that one
    // entry was still filled in.
    EXPECT_EQ(connections->Next(2, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(data[0].dwCookie, cookie);
    lxcom::ComPtr<IUnknown> listed;
    listed.Attach(data[0].pUnk);  // the list's reference
    // The watcher has two COM bases with different addresses. The list is expected to hold the
    // IUnknown of the property sink base, not the pointer Find gives for IID_IUnknown.
    EXPECT_EQ(listed.get(), static_cast<IUnknown*>(static_cast<IPropertyNotifySink*>(&m_watcher)));
    listed.Reset();
    connections.Reset();
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

// Quick activation: the site, the view sink, the property sink and the event sink in one call;
// the answers are the misc status, the view status and the two cookies.
TEST_F(Kv70Container, QuickActivateConnectsEverythingAndAnswers) {
    auto quick = Query<IQuickActivate>(m_object.get(), IID_IQuickActivate);
    QACONTAINER container{};
    container.cbSize = sizeof(container);
    container.pClientSite = &m_site;
    container.pAdviseSink = static_cast<IAdviseSinkEx*>(&m_watcher);
    container.pPropertyNotifySink = &m_watcher;
    container.pUnkEventSink = static_cast<IDispatch*>(&m_events);
    QACONTROL control{};
    control.cbSize = sizeof(control);
    // A wrong value to begin with, so the check below shows that the call really wrote the status.
    control.dwMiscStatus = 0xDEAD;
    ASSERT_EQ(quick->QuickActivate(&container, &control), S_OK);
    EXPECT_EQ(control.cbSize, sizeof(control));
    EXPECT_EQ(control.dwMiscStatus, kMiscStatus);
    EXPECT_EQ(control.dwViewStatus, static_cast<DWORD>(VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND));
    EXPECT_NE(control.dwEventCookie, 0u);
    EXPECT_NE(control.dwPropNotifyCookie, 0u);
    EXPECT_EQ(control.dwPointerActivationPolicy, 0u);

    lxcom::ComPtr<IOleClientSite> site;
    ASSERT_EQ(m_object->GetClientSite(site.put()), S_OK);
    EXPECT_EQ(site.get(), static_cast<IOleClientSite*>(&m_site));
    site.Reset();
    auto device = Query<IKv70Device>(m_object.get(), IID_IKv70Device);
    ASSERT_EQ(device->Close(VARIANT_TRUE), S_OK);
    // This 2 is a DISPID of the event interface. The 2 that the watcher hears next belongs to the
    // property ExpirationTime; the two numberings are separate.
    EXPECT_EQ(m_events.heard, std::vector<DISPID>{2}) << "Kv70OnClose through the default source";
    ASSERT_EQ(device->put_ExpirationTime(1500), S_OK);
    EXPECT_EQ(m_watcher.changed, std::vector<DISPID>{2});
    SIZEL wider{4000, 700};
    ASSERT_EQ(m_object->SetExtent(DVASPECT_CONTENT, &wider), S_OK);
    EXPECT_EQ(m_watcher.viewChanges, std::vector<DWORD>{DVASPECT_CONTENT});

    // A record too short for the answers is refused and left alone.
    QACONTROL shorter{};
    // A size that ends just before the record's last field, the largest that still lacks an
    // answer.
    shorter.cbSize = offsetof(QACONTROL, dwPointerActivationPolicy);
    EXPECT_EQ(quick->QuickActivate(&container, &shorter), E_INVALIDARG);
    EXPECT_EQ(shorter.dwMiscStatus, 0u);

    // Disconnecting everything lets the container's objects go.
    auto points = Query<IConnectionPointContainer>(m_object.get(), IID_IConnectionPointContainer);
    lxcom::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(points->FindConnectionPoint(DIID__IKv70DeviceEvents, point.put()), S_OK);
    // A cookie is valid at the connection point that issued it, so each one goes back to its own
    // point.
    EXPECT_EQ(point->Unadvise(control.dwEventCookie), S_OK);
    ASSERT_EQ(points->FindConnectionPoint(IID_IPropertyNotifySink, point.put()), S_OK);
    EXPECT_EQ(point->Unadvise(control.dwPropNotifyCookie), S_OK);
    auto view = Query<IViewObject>(m_object.get(), IID_IViewObject);
    view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    EXPECT_EQ(m_object->SetClientSite(nullptr), S_OK);
}

// In a compound storage: the same 20 bytes in "Contents", loaded back into another control;
// another version, a short stream or no stream loads nothing.
TEST_F(Kv70Container, PersistsInAStorageAndRejectsWhatItCannotRead) {
    auto device = Query<IKv70Device>(m_object.get(), IID_IKv70Device);
    // Values that differ from a new control's, here and in the extent, so that a load which did
    // nothing would be noticed.
    ASSERT_EQ(device->put_ExpirationTime(2000), S_OK);
    SIZEL size{3000, 600};
    ASSERT_EQ(m_object->SetExtent(DVASPECT_CONTENT, &size), S_OK);
    auto storing = Query<IPersistStorage>(m_object.get(), IID_IPersistStorage);
    EXPECT_EQ(storing->IsDirty(), S_OK);
    CLSID clsid{};
    EXPECT_EQ(storing->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Kv70Device));
    lxcom::ComPtr<IStorage> storage = NewStorage();
    ASSERT_TRUE(storage);
    ASSERT_EQ(storing->Save(storage.get(), TRUE), S_OK);
    // Null says that the control stays with the storage it has. The dirty flag is looked at after
    // this call, when the save is complete.
    EXPECT_EQ(storing->SaveCompleted(nullptr), S_OK);
    EXPECT_EQ(storing->IsDirty(), S_FALSE);
    // "Instant Mode" is the engine's mask that the expiration time's setter took.
    const std::vector<uint8_t> expected = SavedStream(m_object.get());
    // The first four of the five words. The last is left out here and covered by the full
    // comparison with the stream in the storage.
    const std::vector<uint8_t> head = Words({0x900, 3000, 600, 2000});
    // Fatal, because std::equal below reads 16 bytes from expected without checking its length.
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), expected.begin()));
    {
        // Held in a block of its own so that it closes before the other control loads: a stream
        // opened for exclusive use cannot be opened a second time.
        lxcom::ComPtr<IStream> contents;
        ASSERT_EQ(
            storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, contents.put()),
            S_OK);
        EXPECT_EQ(ReadAll(contents.get()), expected);
    }

    lxcom::ComPtr<IOleObject> other;
    ASSERT_EQ(MakeControl(m_library.get(), IID_IOleObject, other.put_void()), S_OK);
    auto loading = Query<IPersistStorage>(other.get(), IID_IPersistStorage);
    // The state before any load. Comparing with it after each failure shows that a refused load
    // left nothing half done.
    const std::vector<uint8_t> fresh = SavedStream(other.get());
    std::vector<uint8_t> shorter = expected;
    shorter.pop_back();
    // Two ways to be wrong: the full 20 bytes with a different first word, and the right content
    // cut to 19 bytes.
    for (const auto& bad : {Words({0x901, 3000, 600, 2000, 2}), shorter}) {
        lxcom::ComPtr<IStorage> wrong = NewStorage();
        WriteContents(wrong.get(), bad);
        EXPECT_TRUE(FAILED(loading->Load(wrong.get())));
        EXPECT_EQ(SavedStream(other.get()), fresh);
    }
    lxcom::ComPtr<IStorage> empty = NewStorage();
    // A storage without a "Contents" stream must fail and not count as a control with default
    // values.
    EXPECT_TRUE(FAILED(loading->Load(empty.get())));
    EXPECT_EQ(loading->Load(nullptr), E_POINTER);
    EXPECT_EQ(SavedStream(other.get()), fresh);

    ASSERT_EQ(loading->Load(storage.get()), S_OK);
    EXPECT_EQ(SavedStream(other.get()), expected);
    SIZEL loaded{};
    ASSERT_EQ(other->GetExtent(DVASPECT_CONTENT, &loaded), S_OK);
    EXPECT_EQ(loaded.cx, 3000);
    EXPECT_EQ(loaded.cy, 600);
    // A control that was just loaded matches its storage, so it counts as unchanged.
    EXPECT_EQ(loading->IsDirty(), S_FALSE);
    EXPECT_EQ(loading->HandsOffStorage(), S_OK);
}

// The face as a metafile picture of the extent.
TEST_F(Kv70Container, GivesTheFaceAsAMetafilePicture) {
    auto data = Query<IDataObject>(m_object.get(), IID_IDataObject);
    FORMATETC format{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
    EXPECT_EQ(data->QueryGetData(&format), S_OK);
    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_MFPICT));
    ASSERT_TRUE(medium.hMetaFilePict);
    const SIZEL face = FaceExtent();
    {
        auto* picture = static_cast<METAFILEPICT*>(GlobalLock(medium.hMetaFilePict));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
        // With MM_ANISOTROPIC the picture's size is given in HIMETRIC, the unit of the control's
        // extent, so the two must be equal.
        EXPECT_EQ(picture->xExt, face.cx);
        EXPECT_EQ(picture->yExt, face.cy);
        Canvas canvas(kFaceWidth, kFaceHeight, RGB(0, 0, 255));
        // The mapping mode has to come first, because the viewport's extent cannot be changed in
        // the default MM_TEXT. With the viewport set to the face's pixels, the metafile scales to
        // exactly fill the canvas, and the same points can be checked as for the window.
        SetMapMode(canvas.dc(), MM_ANISOTROPIC);
        SetViewportExtEx(canvas.dc(), kFaceWidth, kFaceHeight, nullptr);
        EXPECT_TRUE(PlayMetaFile(canvas.dc(), picture->hMF));
        GlobalUnlock(medium.hMetaFilePict);
        EXPECT_EQ(canvas.At(3, 3), RGB(255, 255, 255));
        EXPECT_EQ(canvas.At(0, 12), GetSysColor(COLOR_3DLIGHT));
        EXPECT_EQ(canvas.At(kFaceWidth - 1, 12), GetSysColor(COLOR_3DDKSHADOW));
    }
    // Frees the metafile together with the memory block that describes it, so the block is
    // unlocked and no longer used by now.
    ReleaseStgMedium(&medium);

    // Each entry is wrong in one field: the first in the clipboard format, the second in the
    // medium. A refused GetData hands over nothing, so there is nothing to release.
    for (FORMATETC other : {FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT},
                            FORMATETC{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}}) {
        EXPECT_EQ(data->QueryGetData(&other), DV_E_FORMATETC);
        EXPECT_EQ(data->GetData(&other, &medium), DV_E_FORMATETC);
    }
}

}  // namespace
