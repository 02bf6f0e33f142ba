// The device control under Wine, made by the module's own class factory (no registration
// needed): its interfaces, the general rules of its members without a device, and, with the
// simulated device behind the test-only library, its events heard by IDispatch-only sinks.
#include <gtest/gtest.h>
#include <windows.h>

#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "VtrnKv702.h"
#include "lxcom/com.h"
#include "SimBrokerClient.h"
#include "lxw/handles.h"

namespace {

using simtest::BinDir;

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// A control from the library's own factory.
HRESULT MakeControl(HMODULE library, IUnknown* outer, REFIID iid, void** out) {
    // The module is asked directly for its factory, so the caller has to keep it loaded while
    // anything made here is still alive. The step through void* turns the FARPROC into the real
    // signature without a direct cast between unlike function pointer types.
    auto get = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    // A module without the export gives E_FAIL and leaves *out as the caller had it.
    if (!get) return E_FAIL;
    lxcom::ComPtr<IClassFactory> factory;
    HRESULT hr = get(CLSID_Kv70Device, IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) return hr;
    // The outer object is passed on unchanged: null asks for a plain control, non-null for an
    // aggregated one. The factory's own result code comes back, so a test can check for a
    // particular refusal.
    return factory->CreateInstance(outer, iid, out);
}

// Runs the message loop on the calling thread, which is in a single-threaded apartment, until the
// condition holds. The condition is tested before the clock, so one that already holds returns
// true without a message being dispatched. A condition that is false throughout makes this a fixed
// pause that still delivers events.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 10000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and
        // a current count of 0x10 give 0x20, that is 32 ms.
        if (GetTickCount() - start > ms) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Sleeps until a message arrives or 20 ms pass. The time limit matters for conditions that
        // change without a message to this thread, such as an answer from the broker, which have
        // to be asked again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// One event as a sink heard it.
struct Heard {
    std::string point;  // "disp" or "dual"
    DISPID id;
    // These are copies made with VariantCopy, so an object argument holds a reference and outlives
    // the call. Its contents may still change when the control reuses it for the next report.
    std::vector<lxcom::Variant> args;  // in parameter order
};

// A sink that only answers IDispatch (and the source interface it is connected to); records
// every Invoke with its arguments put back in parameter order.
class Sink final : public IDispatch {
public:
    // The log is borrowed and has to outlive the sink. Two sinks given the same log write into one
    // sequence, which is how the tests see the order between the two connection points.
    Sink(const char* name, const IID& iid, std::vector<Heard>* log) : m_name(name), m_iid(iid), m_log(log) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // The source interface is answered with the plain IDispatch pointer, although no method
        // beyond IDispatch stands behind it. A source that called an event through a later vtable
        // slot instead of Invoke would run past the table.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, m_iid)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at zero and destroys nothing, so it shows just the references that others
    // hold. A test can therefore compare it with zero once its connections are gone.
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // lives on the test's stack
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    // With no type information and no names to look up, the source has to fire by fixed DISPID.
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Records the call first and runs the handler second. The expectations cover what a source
    // must pass for a plain event: the null IID, the method flag and no named arguments.
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        EXPECT_TRUE(IsEqualIID(iid, IID_NULL));
        EXPECT_EQ(flags, DISPATCH_METHOD);
        EXPECT_EQ(params->cNamedArgs, 0u);
        Heard h{m_name, id, {}};
        // Automation passes arguments last first. With four arguments, i = 4 copies rgvarg[3], the
        // first parameter, and i = 1 copies rgvarg[0], the last. Counting down to 1 and indexing
        // with i - 1 keeps the unsigned counter from wrapping, and a call without arguments leaves
        // the list empty.
        for (UINT i = params->cArgs; i > 0; --i) {
            lxcom::Variant copy;
            VariantCopy(copy.put(), &params->rgvarg[i - 1]);
            h.args.push_back(std::move(copy));
        }
        // The entry goes in before the handler runs, so a handler finds its own event at the back
        // of the log.
        m_log->push_back(std::move(h));
        // A handler may call into the control and cause further events, which come back through
        // this method and extend the log. After that the back of the log is another event, and
        // references into the vector may be stale.
        if (onEvent) onEvent(id);
        return S_OK;
    }
    ULONG Refs() const { return m_refs; }
    // Optional; left empty, the sink just records. It may be set after the sink is connected, as
    // the tests do.
    std::function<void(DISPID)> onEvent;

private:
    const char* m_name;
    IID m_iid;
    std::vector<Heard>* m_log;
    ULONG m_refs = 0;
};

// Connects a sink to one of the control's points; disconnects when it goes.
class Connection {
public:
    // Uses EXPECT rather than ASSERT because a fatal assertion returns from its function and
    // cannot be used in a constructor. Where a step fails, the point or the cookie stays empty and
    // the destructor has nothing to undo.
    Connection(IUnknown* control, const IID& iid, IUnknown* sink) {
        lxcom::ComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(control->QueryInterface(IID_IConnectionPointContainer, container.put_void()), S_OK);
        if (!container) return;
        EXPECT_EQ(container->FindConnectionPoint(iid, m_point.put()), S_OK);
        if (m_point) {
            EXPECT_EQ(m_point->Advise(sink, &m_cookie), S_OK);
        }
    }
    ~Connection() {
        // A zero cookie means that no advise succeeded. The tests declare each connection after
        // its sink, so it is undone first; the sink lives on the stack and its reference count
        // could not keep it alive for a point that still held it.
        if (m_point && m_cookie) m_point->Unadvise(m_cookie);
    }
    // A copy would hold the same cookie and disconnect it a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    lxcom::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// Reads the path out of an event's device object. The two placeholder texts keep a missing object
// and a failed read apart from an empty path, which is a real answer when no device is open.
std::wstring DevicePath(const lxcom::Variant& data) {
    lxcom::ComPtr<IKv70DeviceData> d;
    if (data.Type() != VT_DISPATCH || !data.get().pdispVal) return L"<no object>";
    data.get().pdispVal->QueryInterface(IID_IKv70DeviceData, d.put_void());
    lxcom::Bstr path;
    if (!d || FAILED(d->get_DevicePath(path.put()))) return L"<no path>";
    return std::wstring(path.View());
}

// Expects a variant that holds an object. The result is -1 where the interface is missing, which
// differs from the 0 that a control without a device reports.
LONG DeviceId(const lxcom::Variant& data) {
    lxcom::ComPtr<IKv70DeviceData> d;
    data.get().pdispVal->QueryInterface(IID_IKv70DeviceData, d.put_void());
    LONG id = -1;
    if (d) d->get_DeviceId(&id);
    return id;
}

// A stream over memory holding `bytes`, read from its start.
lxcom::ComPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
    lxcom::ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, so it is freed with the stream's last reference.
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    ULONG written = 0;
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER zero{};
    // Writing leaves the position behind the last byte. Without the seek, a Load from this stream
    // would find nothing to read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

// Saves into an empty stream and returns exactly the bytes written. The length comes from the
// stream, not from the control's GetSizeMax, so a save that wrote too much or too little would
// show in a comparison.
std::vector<uint8_t> Saved(IUnknown* control) {
    lxcom::ComPtr<IPersistStreamInit> persist;
    control->QueryInterface(IID_IPersistStreamInit, persist.put_void());
    lxcom::ComPtr<IStream> stream = StreamOf({});
    EXPECT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    STATSTG stat{};
    // STATFLAG_NONAME leaves the name out, which would otherwise be allocated and have to be freed
    // here.
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

// Lays each word out as four bytes, lowest first, whatever the host's byte order: 0x900 becomes 00
// 09 00 00. Five words make the twenty bytes of the control's stream.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return out;
}

// Gives each test its own load of the library and its own control, with no device behind it.
class Kv70Control : public ::testing::Test {
protected:
    void SetUp() override {
        // The test thread becomes a single-threaded apartment, which is why the tests that wait
        // for events have to pump messages.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        m_library.reset(LoadLibraryW((BinDir() + L"VtrnKv702.dll").c_str()));
        ASSERT_TRUE(m_library);
        ASSERT_EQ(MakeControl(m_library.get(), nullptr, IID_IKv70Device, m_control.put_void()), S_OK);
    }
    void TearDown() override {
        // The order matters: the control's code lies in the library, so the control has to go
        // before the library is unloaded, and COM is closed after both.
        m_control.Reset();
        m_library.reset();
        CoUninitialize();
    }
    lxw::unique_hmodule m_library;
    lxcom::ComPtr<IKv70Device> m_control;
};

// Walks through what a container asks of a control: its interfaces, its error support, its class
// information and its connection points.
TEST_F(Kv70Control, AnswersItsInterfacesAndNoSafetyForScripting) {
    const IID* answered[] = {&IID_IKv70Device,       &IID_IDispatch,         &IID_IPersistStreamInit,
                             &IID_IPersist,          &IID_ISupportErrorInfo, &IID_IConnectionPointContainer,
                             &IID_IProvideClassInfo, &IID_IProvideClassInfo2};
    // Each pointer lives for one round, so every reference gained here is given back before the
    // next question.
    for (const IID* iid : answered) {
        lxcom::ComPtr<IUnknown> p;
        EXPECT_EQ(m_control->QueryInterface(*iid, p.put_void()), S_OK);
    }
    lxcom::ComPtr<IUnknown> dispatch, device;
    m_control->QueryInterface(IID_IDispatch, dispatch.put_void());
    m_control->QueryInterface(IID_IKv70Device, device.put_void());
    EXPECT_EQ(dispatch.get(), device.get()) << "IDispatch is the IKv70Device interface";
    lxcom::ComPtr<IUnknown> safety;
    // The exact code is checked, so a control that began to offer IObjectSafety would fail here.
    EXPECT_EQ(m_control->QueryInterface(IID_IObjectSafety, safety.put_void()), E_NOINTERFACE);

    lxcom::ComPtr<ISupportErrorInfo> errors;
    m_control->QueryInterface(IID_ISupportErrorInfo, errors.put_void());
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IKv70Device), S_OK);
    // S_FALSE is a success code, so SUCCEEDED could not tell the two answers apart; the values
    // themselves are compared.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

    lxcom::ComPtr<IProvideClassInfo2> info;
    m_control->QueryInterface(IID_IProvideClassInfo2, info.put_void());
    GUID source{};
    // The default source is the dispinterface. This is the point whose sinks are named "disp" in
    // the tests below.
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_TRUE(IsEqualGUID(source, DIID__IKv70DeviceEvents));
    lxcom::ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(info->GetClassInfo(coclass.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Kv70Device));
    // The attribute block belongs to the type information and has to be handed back to it, not
    // freed.
    coclass->ReleaseTypeAttr(attr);

    lxcom::ComPtr<IConnectionPointContainer> container;
    m_control->QueryInterface(IID_IConnectionPointContainer, container.put_void());
    // Each point must also name the interface it was found by; a container that gave the same
    // point for two of them would fail on one.
    for (const IID* iid : {&IID_IKv70DeviceEvents, &DIID__IKv70DeviceEvents, &IID_IPropertyNotifySink}) {
        lxcom::ComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(*iid, point.put()), S_OK);
        IID got{};
        EXPECT_EQ(point->GetConnectionInterface(&got), S_OK);
        EXPECT_TRUE(IsEqualIID(got, *iid));
    }
    lxcom::ComPtr<IConnectionPoint> none;
    // The control implements IDispatch but does not fire through it, so it is no connection point.
    // Looking up a point is separate from asking for an interface.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, none.put()), CONNECT_E_NOCONNECTION);
}

// The general rules without a device: S_OK always, results preset by bASync, nothing sent.
TEST_F(Kv70Control, MembersWithoutADevice) {
    // Starts at a value that the check would reject, so the version has to be written by the call.
    LONG version = 0;
    EXPECT_EQ(m_control->GetVersion(&version), S_OK);
    EXPECT_EQ(version, 8704);

    // Each case makes one call and names the result it must leave: -1 when run asynchronously and
    // 0 when run synchronously, although the call itself returns S_OK both times. VARIANT_TRUE is
    // -1, so the case that passes a raw 1 takes the synchronous result.
    struct Case {
        const char* what;
        std::function<HRESULT(LONG*)> call;
        LONG expected;
    } cases[] = {
        {"SetCamMode 7 async",
         [&](LONG* r) { return m_control->SetCamMode(CameraMode(7), VARIANT_TRUE, 1000, r); }, -1},
        {"SetCamMode 7 sync",
         [&](LONG* r) { return m_control->SetCamMode(CameraMode(7), VARIANT_FALSE, 1000, r); }, 0},
        {"SetCamMode 7 with 1 (not VARIANT_TRUE)",
         [&](LONG* r) { return m_control->SetCamMode(CameraMode(7), 1, 1000, r); }, 0},
        {"SendCommand closed async",
         [&](LONG* r) {
             lxcom::Bstr text(L"touch_enable=1");
             return m_control->SendCommand(text.get(), VARIANT_TRUE, 1000, r);
         },
         -1},
        {"SendCommand closed sync",
         [&](LONG* r) {
             lxcom::Bstr text(L"touch_enable=1");
             return m_control->SendCommand(text.get(), VARIANT_FALSE, 1000, r);
         },
         0},
        {"SendCommand null", [&](LONG* r) { return m_control->SendCommand(nullptr, VARIANT_TRUE, 1000, r); },
         -1},
    };
    for (const Case& c : cases) {
        // Neither -1 nor 0, so a call that left the result alone would fail the comparison below.
        LONG result = 12345;
        EXPECT_EQ(c.call(&result), S_OK) << c.what;
        EXPECT_EQ(result, c.expected) << c.what;
    }

    // The value 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that wrote
    // nothing would be noticed.
    VARIANT_BOOL flag = 1;
    EXPECT_EQ(m_control->IsOpen(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(m_control->get_ReportTouchPoint(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // The setter reports success even though the flag stays off, as the next read shows. A caller
    // cannot tell from the return code whether the flag took.
    EXPECT_EQ(m_control->put_ReportTouchPoint(VARIANT_TRUE), S_OK);
    EXPECT_EQ(m_control->get_ReportTouchPoint(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE) << "the engine's mask does not change while closed";
    SHORT expiration = 0;
    EXPECT_EQ(m_control->get_ExpirationTime(&expiration), S_OK);
    EXPECT_EQ(expiration, 5000);
    // Set to 1 again, because the calls before left it at VARIANT_FALSE and an unwritten result
    // would otherwise pass.
    flag = 1;
    EXPECT_EQ(m_control->QueryFirmwareVersion(Camera1_1, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);

    // Under Wine no HID device answers: every open fails with the engine's reason.
    lxcom::Bstr other(L"\\\\?\\HID#VID_1234&PID_5678&MI_01#x#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    EXPECT_EQ(m_control->OpenWithDevPath(other.get(), &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // A null path is refused through the flag like an unknown one, and not through the return
    // code.
    EXPECT_EQ(m_control->OpenWithDevPath(nullptr, &flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(m_control->Open(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    // Starts as "no error", the very value the check rules out, so the reason has to come from the
    // control.
    Kv70ErrorCode code = Kv70ErrorNone;
    EXPECT_EQ(m_control->GetLastError(&code), S_OK);
    EXPECT_NE(code, Kv70ErrorNone);

    lxcom::ComPtr<IKv70DevEnumerator> first, second;
    EXPECT_EQ(m_control->GetDevEnumerator(first.put()), S_OK);
    EXPECT_EQ(m_control->GetDevEnumerator(second.put()), S_OK);
    ASSERT_TRUE(first);
    // Two requests give the same object, each with its own reference. A client therefore shares
    // the enumerator with every other caller of this control.
    EXPECT_EQ(first.get(), second.get());
    // A null out pointer is accepted and still gives S_OK.
    EXPECT_EQ(m_control->GetDevEnumerator(nullptr), S_OK);
}

// Close with notification while nothing is open still fires Kv70OnClose, on both points,
// through the default source first, with an empty path; a handler reads the last error 0... of
// a null path: -9, as the engine's check gives it.
TEST_F(Kv70Control, CloseWithNotificationWhenClosedFiresOnBothPointsInOrder) {
    // Both sinks write to one log, so the entries below also show which point was served first.
    std::vector<Heard> log;
    Sink disp("disp", DIID__IKv70DeviceEvents, &log), dual("dual", IID_IKv70DeviceEvents, &log);
    {
        // The dual sink is connected first and the default one second, yet the default one must
        // hear the event first. The order thus belongs to the event, not to the order of
        // connecting.
        Connection a(m_control.get(), IID_IKv70DeviceEvents, &dual);
        Connection b(m_control.get(), DIID__IKv70DeviceEvents, &disp);
        // Of the three closes, this one alone may fire. It makes one entry for each of the two
        // sinks, which is the total of two checked after the block.
        EXPECT_EQ(m_control->Close(VARIANT_TRUE), S_OK);
        EXPECT_EQ(m_control->Close(VARIANT_FALSE), S_OK);
        EXPECT_EQ(m_control->Close(1), S_OK) << "1 is not VARIANT_TRUE";
    }
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].point, "disp");
    EXPECT_EQ(log[1].point, "dual");
    for (const Heard& h : log) {
        // The id 2 is Kv70OnClose. Its single argument is a real device object even with no device
        // open: an empty path and the id 0, not a null pointer.
        EXPECT_EQ(h.id, 2);
        ASSERT_EQ(h.args.size(), 1u);
        EXPECT_EQ(DevicePath(h.args[0]), L"");
        EXPECT_EQ(DeviceId(h.args[0]), 0);
    }
    // The inner block has ended, so both connections have unadvised and the counts must be back at
    // zero.
    EXPECT_EQ(disp.Refs(), 0u) << "unadvised sinks are released";
    EXPECT_EQ(dual.Refs(), 0u);
}

// Saved right after creation: version 0x900, the 104 x 24 pixel extent in HIMETRIC, 5000, 2.
// Another version or a short stream loads nothing; a whole one comes back as it was.
TEST_F(Kv70Control, PersistsTheTwentyByteStream) {
    // A null window gives the device context of the screen, whose resolution the pixel extent is
    // converted with.
    lxw::WindowDC screen(nullptr);
    // HIMETRIC counts 2540 units to the inch. At 96 dpi, 104 pixels give 264160 / 96, rounded to
    // 2752, and 24 pixels give 635. MulDiv rounds to the nearest value, so a plain division that
    // truncates could be one off.
    const uint32_t cx = static_cast<uint32_t>(MulDiv(104, 2540, GetDeviceCaps(screen.get(), LOGPIXELSX)));
    const uint32_t cy = static_cast<uint32_t>(MulDiv(24, 2540, GetDeviceCaps(screen.get(), LOGPIXELSY)));
    const std::vector<uint8_t> fresh = Saved(m_control.get());
    EXPECT_EQ(fresh, Words({0x900, cx, cy, 5000, 2}));
    // Checks the byte order on its own, without help from Words: the low byte of the version comes
    // first.
    EXPECT_EQ(fresh[0], 0x00);
    EXPECT_EQ(fresh[1], 0x09);

    lxcom::ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(m_control->QueryInterface(IID_IPersistStreamInit, persist.put_void()), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Kv70Device));
    ULARGE_INTEGER size{};
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, 20u);

    // Both bad streams carry values unlike the fresh ones, so anything taken over from them would
    // show. This one has its full length and differs in the version by one.
    const std::vector<uint8_t> other = Words({0x901, 1, 2, 2000, 0x20});
    std::vector<uint8_t> shorter = Words({0x900, 1, 2, 2000, 0x20});
    // Leaves 19 bytes: the version is right and just the last byte is absent.
    shorter.pop_back();
    for (const auto& bad : {other, shorter}) {
        EXPECT_TRUE(FAILED(persist->Load(StreamOf(bad).get())));
        // Saving again proves that a refused load changed nothing, not even the fields that could
        // be read before the stream ran out.
        EXPECT_EQ(Saved(m_control.get()), fresh);
    }
    // The extent here is unlike what the screen gives, so the comparison after the load shows that
    // stored values replace the initial ones and are written back unchanged.
    const std::vector<uint8_t> stored = Words({0x900, 100, 200, 2000, 0x20});
    EXPECT_EQ(persist->Load(StreamOf(stored).get()), S_OK);
    EXPECT_EQ(Saved(m_control.get()), stored);
}

// The sink answers IUnknown, IDispatch and one interface that is not the source. IDispatch alone
// must not be enough, even for the dispinterface's point, so the advise has to be refused.
TEST_F(Kv70Control, AdviseAsksTheSinkForTheSourceInterface) {
    std::vector<Heard> log;
    Sink wrong("x", IID_IKv70Device, &log);
    lxcom::ComPtr<IConnectionPointContainer> container;
    m_control->QueryInterface(IID_IConnectionPointContainer, container.put_void());
    lxcom::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__IKv70DeviceEvents, point.put()), S_OK);
    // A value that no refusal should leave behind; the check shows that the cookie is cleared when
    // the advise fails.
    DWORD cookie = 77;
    EXPECT_EQ(point->Advise(&wrong, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    // The refused sink was not stored, so there is no connection to remove.
    EXPECT_EQ(point->Unadvise(1), CONNECT_E_NOCONNECTION);
}

// Inside an outer object: the outer's identity, and the control goes with the outer.
TEST_F(Kv70Control, AggregatedControlAnswersThroughTheOuter) {
    // A minimal controlling object. It answers IUnknown itself and hands each other request to the
    // inner object's own IUnknown. Its count starts at 1 for the test's hold and destroys nothing,
    // since the object lives on the stack.
    class Outer final : public IUnknown {
    public:
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
            if (IsEqualIID(iid, IID_IUnknown)) {
                *out = this;
                AddRef();
                return S_OK;
            }
            return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
        STDMETHODIMP_(ULONG) Release() override { return --refs; }
        ULONG refs = 1;
        lxcom::ComPtr<IUnknown> inner;
    } outer;
    // During aggregation the outer may ask for nothing but IUnknown, since that is the inner
    // object's private one. Any other interface is refused, and the next call shows the right way.
    EXPECT_EQ(MakeControl(m_library.get(), &outer, IID_IKv70Device, outer.inner.put_void()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(MakeControl(m_library.get(), &outer, IID_IUnknown, outer.inner.put_void()), S_OK);
    lxcom::ComPtr<IKv70Device> device;
    // The reference gained here counts on the outer object, not on the control, because the
    // control's interfaces pass their counting on when aggregated.
    ASSERT_EQ(outer.inner->QueryInterface(IID_IKv70Device, device.put_void()), S_OK);
    lxcom::ComPtr<IUnknown> identity;
    device->QueryInterface(IID_IUnknown, identity.put_void());
    // Asking a control interface for IUnknown has to lead to the outer, so that both look like one
    // object to a client.
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
    LONG version = 0;
    device->GetVersion(&version);
    EXPECT_EQ(version, 8704);
    identity.Reset();
    device.Reset();
    // With both pointers gone, the count is back at the test's own 1. A higher number would mean a
    // reference left behind on the outer.
    EXPECT_EQ(outer.refs, 1u);
    // The private IUnknown is what keeps the control alive, so letting it go ends the control
    // while the outer still exists.
    outer.inner.Reset();
}

// ---- with the simulated device ----------------------------------------------------------------------

using simtest::SimBroker;

// One broker and one load of the test-only library for the suite (the library serves the broker
// named when it was loaded); each case makes its own control.
class Kv70ControlSimulated : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps two test runs on one machine from meeting on the same broker.
        const std::wstring tag = L"ctl" + std::to_wstring(GetCurrentProcessId());
        // Has to come before the library is loaded, which then finds the tag of the broker made
        // here.
        SetEnvironmentVariableW(L"KV7_SIM_TAG", tag.c_str());
        s_broker = new SimBroker(tag);
        s_library = LoadLibraryW((BinDir() + L"simflat\\VtrnKv702.dll").c_str());
    }
    static void TearDownTestSuite() {
        // The library goes before the broker it talks to.
        if (s_library) FreeLibrary(s_library);
        s_library = nullptr;
        delete s_broker;
        s_broker = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The suite's set-up has no assertions of its own, so a broker or library that did not
        // come up is reported here, in each test.
        ASSERT_TRUE(s_broker && s_broker->Ready());
        ASSERT_TRUE(s_library);
        m_broker = s_broker;
        ASSERT_EQ(MakeControl(s_library, nullptr, IID_IKv70Device, m_control.put_void()), S_OK);
    }
    void TearDown() override {
        // Members of the fixture are destroyed after TearDown, hence after CoUninitialize.
        // Clearing the log here releases the event objects while COM is still running.
        m_log.clear();  // holds the library's objects
        m_control.Reset();
        CoUninitialize();
    }
    // Counts over both points, so one event heard by two sinks counts twice. The waits below are
    // written in these terms: three events on two points are six.
    size_t Count(DISPID id) const {
        size_t n = 0;
        for (const Heard& h : m_log) n += h.id == id;
        return n;
    }
    // Searches from the newest entry back and gives null if the point has not heard the id. The
    // pointer leads into the log, so it holds until the next event is added or the log is cleared.
    const Heard* Last(DISPID id, const char* point = "disp") const {
        for (auto it = m_log.rbegin(); it != m_log.rend(); ++it) {
            if (it->id == id && it->point == point) return &*it;
        }
        return nullptr;
    }
    static inline SimBroker* s_broker = nullptr;
    static inline HMODULE s_library = nullptr;
    SimBroker* m_broker = nullptr;
    lxcom::ComPtr<IKv70Device> m_control;
    std::vector<Heard> m_log;
};

// Takes the getter as a pointer to member, so that one helper serves X, Y and Width. The odd
// starting value is returned if the object lacks the interface, and it matches no expected
// coordinate.
LONG PointValue(const lxcom::Variant& v, HRESULT (STDMETHODCALLTYPE ITouchPoint::*get)(SHORT, LONG*),
                SHORT i) {
    lxcom::ComPtr<ITouchPoint> p;
    v.get().pdispVal->QueryInterface(IID_ITouchPoint, p.put_void());
    LONG value = -99999;
    if (p) ((*p.get()).*get)(i, &value);
    return value;
}

// Follows one opening from start to loss: the open event, the three steps of a contact, the
// unplugging and the client's close. The dual sink is connected first throughout, while the
// default one is expected first.
TEST_F(Kv70ControlSimulated, OpensAndFiresTheStrokeScaledThenTheLostDevice) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log), dual("dual", IID_IKv70DeviceEvents, &m_log);
    Connection a(m_control.get(), IID_IKv70DeviceEvents, &dual);
    Connection b(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    // What a handler reads during each touch event: the last error, and record 1 of the object.
    struct Seen {
        Kv70ErrorCode error;
        LONG x, y, width, flag;
    };
    std::vector<Seen> seen;
    disp.onEvent = [&](DISPID id) {
        // The id 8 is the touch event; the open and close events also pass through here and carry
        // no points.
        if (id != 8) return;
        Seen s{};
        m_control->GetLastError(&s.error);
        // The entry was recorded just before this handler ran, so it is the last one. The object
        // is read here rather than after the wait because the control may reuse it for the next
        // step.
        const lxcom::Variant& points = m_log.back().args[3];
        s.x = PointValue(points, &ITouchPoint::get_X, 1);
        s.y = PointValue(points, &ITouchPoint::get_Y, 1);
        s.width = PointValue(points, &ITouchPoint::get_Width, 1);
        lxcom::ComPtr<ITouchPoint> p;
        points.get().pdispVal->QueryInterface(IID_ITouchPoint, p.put_void());
        TouchEventFlag f{};
        p->get_Flag(1, &f);
        s.flag = f;
        seen.push_back(s);
    };

    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    // No messages are pumped between Open and this check, so the event has to be fired before Open
    // returns.
    ASSERT_EQ(Count(1), 2u) << "Kv70OnOpen inside the call, on both points";
    EXPECT_EQ(m_log[0].point, "disp");
    const std::wstring path = DevicePath(m_log[0].args[0]);
    EXPECT_NE(path.find(L"vid_2200&pid_3100&mi_01"), std::wstring::npos);
    EXPECT_NE(DeviceId(m_log[0].args[0]), 0);

    ASSERT_EQ(m_control->put_ExpirationTime(3000), S_OK);
    ASSERT_EQ(m_control->put_ReportTouchPoint(VARIANT_TRUE), S_OK);
    // The expiration time, then the report flag: each call sends the mode, so the device may be
    // asked between the two (the time but no flag yet); the state both make is waited for.
    const auto reportsWithTime = [](const std::string& mode) {
        return mode.find(",3000") != std::string::npos &&
               mode.substr(0, mode.find(',')).find('T') != std::string::npos;
    };
    EXPECT_TRUE(PumpUntil([&] { return reportsWithTime(m_broker->Ask("mode?")); })) << m_broker->Ask("mode?");
    VARIANT_BOOL flag = 0;
    // With the device open the flag reads back as set, unlike on a closed control, where the
    // setter has no effect.
    m_control->get_ReportTouchPoint(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);

    m_broker->Ask("stroke");
    // Three steps on two points make six entries.
    ASSERT_TRUE(PumpUntil([&] { return Count(8) >= 6; })) << Count(8);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<const Heard*> strokes;
    for (const Heard& h : m_log) {
        // One point is enough for the check of the steps, and the default one matches the list
        // filled by its handler index by index.
        if (h.id == 8 && h.point == "disp") strokes.push_back(&h);
    }
    ASSERT_EQ(strokes.size(), 3u);
    ASSERT_EQ(seen.size(), 3u);
    // Down, move, up; record 1 scaled to the primary monitor; the lift where it was last seen.
    const LONG flags[] = {2, 1, 4};
    for (size_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const Heard& h = *strokes[step];
        ASSERT_EQ(h.args.size(), 4u);
        EXPECT_EQ(h.args[1].get().vt, VT_I2);
        // The second argument counts up with the steps: 10, 11 and 12.
        EXPECT_EQ(h.args[1].get().iVal, static_cast<SHORT>(10 + step));
        EXPECT_EQ(h.args[2].get().vt, VT_I4);
        // Maps the steps 0, 1, 2 to the positions 0, 1, 1: the lift has no position of its own and
        // repeats that of the move.
        const LONG at = step == 2 ? 1 : static_cast<LONG>(step);
        EXPECT_EQ(seen[step].error, Kv70ErrorNone);
        // Device coordinates run to 32768 over the screen. On a screen 1024 wide, the down at
        // 0x4000 lands on 512, the move at 0x4100 on 520, and the contact width 0x100 becomes 8.
        // The multiplication comes first, as dividing first would lose nearly all digits.
        EXPECT_EQ(seen[step].x, (0x4000 + 0x100 * at) * width / 32768);
        EXPECT_EQ(seen[step].y, 0x4000 * height / 32768);
        EXPECT_EQ(seen[step].width, 0x100 * width / 32768);
        EXPECT_EQ(seen[step].flag, flags[step]);
    }

    // The unplugged device fires Kv70OnClose and stays open until the client closes it.
    m_broker->Ask("unplug");
    ASSERT_TRUE(PumpUntil([&] { return Count(2) >= 2; }));
    // The loss is reported with the path given at opening, so a client can match the two events.
    EXPECT_EQ(DevicePath(Last(2)->args[0]), path);
    m_control->IsOpen(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    // The device is gone already, but the control counts as open until this call, as the flag
    // before and after shows.
    EXPECT_EQ(m_control->Close(VARIANT_FALSE), S_OK);
    m_control->IsOpen(&flag);
    EXPECT_EQ(flag, VARIANT_FALSE);
}

// Camera data and gestures in one run, with the default sink connected first this time. View
// events still reach the dual point first and gestures the default one, so the order depends on
// the kind of event.
TEST_F(Kv70ControlSimulated, ViewReportsFireThroughTheDualPointFirst) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log), dual("dual", IID_IKv70DeviceEvents, &m_log);
    Connection a(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    Connection b(m_control.get(), IID_IKv70DeviceEvents, &dual);
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    LONG result = 0;
    // Sets the reports through the raw command text instead of the control's properties, with V
    // for the view and G for gestures. The events must flow the same way.
    lxcom::Bstr mode(L"instant_mode=VG,5000,0x00000000");
    m_control->SendCommand(mode.get(), VARIANT_TRUE, 1000, &result);
    // A search from the end limited to position 0 is a test for the beginning of the text. The
    // command was sent asynchronously, so the device's own answer is waited for.
    ASSERT_TRUE(PumpUntil([&] { return m_broker->Ask("mode?").rfind("instant_mode=VG", 0) == 0; }))
        << m_broker->Ask("mode?");

    m_broker->Ask("ird");
    ASSERT_TRUE(PumpUntil([&] { return Count(9) >= 2; }));
    // Keeps delivering events for 200 ms, so that a block fired twice would be in the log before
    // the count is checked.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Count(9), 2u) << "one block, fired once on each point";
    std::vector<const Heard*> ird;
    for (const Heard& h : m_log) {
        if (h.id == 9) ird.push_back(&h);
    }
    EXPECT_EQ(ird[0]->point, "dual");
    // The second entry is the default sink's, so the bytes are read as the later of the two
    // listeners got them.
    const VARIANT& bytes = ird[1]->args[3].get();
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    LONG upper = -1;
    SafeArrayGetUBound(bytes.parray, 1, &upper);
    // An upper bound of 99 means 100 bytes, counted from 0.
    EXPECT_EQ(upper, 99);
    uint8_t* data = nullptr;
    SafeArrayAccessData(bytes.parray, reinterpret_cast<void**>(&data));
    // The value changes between bytes 59 and 60, so the two checks would notice a join that is off
    // by one.
    EXPECT_EQ(data[59], 1);
    EXPECT_EQ(data[60], 2);
    // Access locks the array, and a locked array cannot be destroyed; the lock has to be gone
    // before the log is cleared.
    SafeArrayUnaccessData(bytes.parray);

    m_broker->Ask("gst");
    ASSERT_TRUE(PumpUntil([&] { return Count(14) >= 2; }));
    const Heard* gst = Last(14);
    // The wait ended with both gesture entries heard, so the last two of the log are the pair, and
    // the first of them shows which point was served first.
    ASSERT_EQ(m_log[m_log.size() - 2].point, "disp") << "gestures through the default source first";
    lxcom::ComPtr<ITouchGesture> g;
    gst->args[2].get().pdispVal->QueryInterface(IID_ITouchGesture, g.put_void());
    ASSERT_TRUE(g);
    Gesture kind{};
    VARIANT_BOOL zoom = 0;
    lxcom::Bstr message;
    g->get_Gesture(&kind);
    g->get_IsZoom(&zoom);
    g->get_Message(message.put());
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(zoom, VARIANT_TRUE);
    EXPECT_EQ(message.View(), L"zoom in");

    // A 3-row preview of camera 1 becomes one picture.
    m_broker->Ask("prv");
    // Two entries for one preview: the rows arrive as one event on each of the two points, not one
    // event per row.
    ASSERT_TRUE(PumpUntil([&] { return Count(7) >= 2; }));
    const Heard* prv = Last(7);
    // The picture travels as an IDispatch argument; a client has to ask it for IPicture, as done
    // here.
    ASSERT_EQ(prv->args[3].get().vt, VT_DISPATCH);
    lxcom::ComPtr<IPicture> picture;
    prv->args[3].get().pdispVal->QueryInterface(IID_IPicture, picture.put_void());
    ASSERT_TRUE(picture);
    SHORT type = 0;
    picture->get_Type(&type);
    EXPECT_EQ(type, PICTYPE_BITMAP);
}

// The path in any case opens the device it names; another device's path opens nothing.
TEST_F(Kv70ControlSimulated, OpenWithDevPathInAnyCase) {
    // The first path differs from the simulated device's in the instance part alone, so a match on
    // the vendor and product would wrongly open it. The second is the device's own path in
    // capitals, while the open event reports those parts in small letters.
    VARIANT_BOOL ok = 0;
    lxcom::Bstr other(L"\\\\?\\HID#VID_2200&PID_3100&MI_01#other#{4D1E55B2-F16F-11CF-88CB-001111000030}");
    ASSERT_EQ(m_control->OpenWithDevPath(other.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    lxcom::Bstr upper(L"\\\\?\\HID#VID_2200&PID_3100&MI_01#SIM#{4D1E55B2-F16F-11CF-88CB-001111000030}");
    ASSERT_EQ(m_control->OpenWithDevPath(upper.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    m_control->IsOpen(&ok);
    EXPECT_EQ(ok, VARIANT_TRUE);
    m_control->Close(VARIANT_FALSE);
}

// A loaded expiration time goes out with the next report flag (not by itself).
TEST_F(Kv70ControlSimulated, LoadedExpirationTimeGoesOutWithTheNextReportFlag) {
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    lxcom::ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(m_control->QueryInterface(IID_IPersistStreamInit, persist.put_void()), S_OK);
    // The answer is a running count of the modes the device was sent, so an unchanged text means
    // nothing went out in between.
    const std::string before = m_broker->Ask("modes?");
    // The fourth word is the expiration time, here 2000 instead of the initial 5000, so the new
    // value can be recognised in the mode text.
    ASSERT_EQ(persist->Load(StreamOf(Words({0x900, 100, 200, 2000, 2})).get()), S_OK);
    EXPECT_EQ(m_broker->Ask("modes?"), before) << "loading sends nothing";
    // Sends a mode for its own flag, and the loaded time has to travel in that same text.
    ASSERT_EQ(m_control->put_ReportGesture(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return m_broker->Ask("mode?").find(",2000") != std::string::npos; }))
        << m_broker->Ask("mode?");
    const std::string mode = m_broker->Ask("mode?");
    // The part before the first comma holds the report letters; the G shows that it is this
    // setter's mode which carried the time.
    EXPECT_NE(mode.substr(0, mode.find(',')).find('G'), std::string::npos) << mode;
    m_control->Close(VARIANT_FALSE);
}

// A handler that releases the last reference: the control lives until the event is done.
TEST_F(Kv70ControlSimulated, HandlerReleasingTheControlDuringAnEvent) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log);
    // Held in an optional so that the handler can end the connection early, in the middle of the
    // event.
    std::optional<Connection> a;
    a.emplace(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    LONG result = 0;
    lxcom::Bstr mode(L"instant_mode=T,5000,0x00000000");
    m_control->SendCommand(mode.get(), VARIANT_TRUE, 1000, &result);
    ASSERT_TRUE(PumpUntil([&] { return m_broker->Ask("mode?").rfind("instant_mode=T", 0) == 0; }));
    bool released = false;
    disp.onEvent = [&](DISPID id) {
        // Later events are ignored once the control is gone: the pointer is null by then, and a
        // second run would call through it.
        if (id != 8 || released) return;
        released = true;
        // The order is fixed by who holds what: the close needs the pointer, the connection has to
        // go because it still refers to the control, and the pointer comes last. The control is
        // still inside its own call to this sink at that moment and has to finish it.
        m_control->Close(VARIANT_FALSE);
        a.reset();          // the connection point holds the control
        m_control.Reset();  // the last reference
    };
    m_broker->Ask("stroke");
    ASSERT_TRUE(PumpUntil([&] { return released; }));
    // Pumps on for 300 ms, so that the stroke's remaining steps would be heard if the closed
    // control still fired.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Count(8), 1u) << "closed inside the first event";
}

// The events of the log with one of `ids`, as "point:id" in the order heard.
std::vector<std::string> Order(const std::vector<Heard>& log, std::initializer_list<DISPID> ids) {
    std::vector<std::string> out;
    for (const Heard& h : log) {
        // Other ids are left out, so a test can compare just the events it is about without
        // listing open events or messages.
        if (std::find(ids.begin(), ids.end(), h.id) != ids.end())
            out.push_back(h.point + ":" + std::to_string(h.id));
    }
    return out;
}

// A null string counts as missing here, although Automation allows it for an empty text; an empty
// but allocated string gives empty text.
std::wstring TextOf(const lxcom::Variant& v) {
    return v.get().vt == VT_BSTR && v.get().bstrVal ? std::wstring(v.get().bstrVal) : L"<no text>";
}

// A range object as a handler reads it: "count: start-end ..." for every index below the count
// (the report objects are reused, so they are read inside the event).
template <class Range, class Value>
std::string RangeText(const lxcom::Variant& v, const IID& iid) {
    // The interface id is passed beside the type because the same code reads float and integer
    // ranges. Missing objects give texts that match no expected range.
    lxcom::ComPtr<Range> range;
    if (v.Type() != VT_DISPATCH || !v.get().pdispVal) return "<no object>";
    v.get().pdispVal->QueryInterface(iid, range.put_void());
    if (!range) return "<no range>";
    SHORT count = 0;
    range->get_Count(&count);
    std::ostringstream text;
    text << count << ":";
    for (SHORT i = 0; i < count; ++i) {
        // Both values start at zero in each round, so a getter that fails cannot show the value of
        // the index before it.
        Value start{}, end{};
        range->get_Start(i, &start);
        range->get_End(i, &end);
        text << " " << start;
        if (i == 0) text << "-" << end;  // a report holds one pair or more; later ends are not set
    }
    return text.str();
}

// Switches the control's report flags on and waits until the device was told (the command
// flag, on from the start, aside).
void ExpectInstantMode(IKv70Device* control, SimBroker* broker, const std::string& letters) {
    // Taken before the first setter, so that a mode already standing with the same letters is not
    // mistaken for the answer to this call.
    const int before = std::stoi(broker->Ask("modes?"));
    // The letters have to be given in the order in which the device is told them, because the
    // comparison below is exact. A letter with no case here, such as M, switches nothing on; the
    // caller sets that flag itself and lists the letter just for the comparison.
    for (char c : letters) {
        switch (c) {
            case 'O': control->put_ReportObject(VARIANT_TRUE); break;
            case 'T': control->put_ReportTouchPoint(VARIANT_TRUE); break;
            case 'G': control->put_ReportGesture(VARIANT_TRUE); break;
            case 'D': control->put_ReportDevice(VARIANT_TRUE); break;
            case 'V': control->put_ReportView(VARIANT_TRUE); break;
        }
    }
    auto told = [&] {
        // Each setter may send a mode of its own, so a grown count is not enough; the text is also
        // compared, and the wait goes on until the last flag has arrived.
        if (std::stoi(broker->Ask("modes?")) <= before) return false;
        const std::string mode = broker->Ask("mode?");
        const size_t at = std::string("instant_mode=").size();
        if (mode.rfind("instant_mode=", 0) != 0 || mode.find(',') == std::string::npos) return false;
        // Cuts out what lies between the equals sign at position 12 and the first comma. A text
        // starting "instant_mode=CGD,5000" gives "CGD", and without the C it equals "GD".
        std::string sent = mode.substr(at, mode.find(',') - at);
        sent.erase(std::remove(sent.begin(), sent.end(), 'C'), sent.end());
        return sent == letters;
    };
    EXPECT_TRUE(PumpUntil(told)) << broker->Ask("mode?");
}

// To be called inside the event, like the other readers of report objects. A missing interface
// gives 0, which is none of the flags for down, move or lift.
LONG FlagOf(const lxcom::Variant& v, SHORT i) {
    lxcom::ComPtr<ITouchPoint> p;
    v.get().pdispVal->QueryInterface(IID_ITouchPoint, p.put_void());
    TouchEventFlag flag{};
    if (p) p->get_Flag(i, &flag);
    return flag;
}

// One client on both points: an object report reaches the dual point first, the touch report
// after it the default source first.
TEST_F(Kv70ControlSimulated, ObjectsFireDualFirstAndTouchDefaultFirstInOneRun) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log), dual("dual", IID_IKv70DeviceEvents, &m_log);
    Connection a(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    Connection b(m_control.get(), IID_IKv70DeviceEvents, &dual);
    std::vector<std::string> objects;
    disp.onEvent = [&](DISPID id) {
        // Filled by the default sink alone, so one object report makes one text although both
        // sinks hear it.
        if (id == 12)
            objects.push_back(RangeText<ITouchRangeF, float>(m_log.back().args[3], IID_ITouchRangeF));
    };
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ExpectInstantMode(m_control.get(), m_broker, "OT");

    m_broker->Ask("objtpt");
    // The touch report comes after the object report, so once both sinks have the touch, the
    // object events are in the log too.
    ASSERT_TRUE(PumpUntil([&] { return Count(8) >= 2; })) << Count(8);
    EXPECT_EQ(Order(m_log, {8, 12}), (std::vector<std::string>{"dual:12", "disp:12", "disp:8", "dual:8"}));
    const Heard* obj = Last(12);
    ASSERT_TRUE(obj);
    ASSERT_EQ(obj->args.size(), 4u);
    EXPECT_EQ(obj->args[1].get().iVal, 30);
    EXPECT_EQ(TextOf(obj->args[2]), L"OBJ1");
    // Two ranges: the first is read as a pair, 0.25 to 0.5, and of the second just the start,
    // 0.625.
    EXPECT_EQ(objects, (std::vector<std::string>{"2: 0.25-0.5 0.625"}));
    m_control->Close(VARIANT_FALSE);
}

// Gesture byte 0x92: two fingers tapped (0x12) with the zoom bit; wheel byte 0xFF: one notch back.
TEST_F(Kv70ControlSimulated, GestureByteAndDevicePacketFields) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log), dual("dual", IID_IKv70DeviceEvents, &m_log);
    Connection a(m_control.get(), IID_IKv70DeviceEvents, &dual);
    Connection b(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ExpectInstantMode(m_control.get(), m_broker, "GD");

    m_broker->Ask("gst 0x92");
    // The argument replaces the broker's usual gesture byte: 0x92 is 0x80 plus 0x12, so the kind
    // and the zoom flag must be reported separately.
    ASSERT_TRUE(PumpUntil([&] { return Count(14) >= 2; }));
    lxcom::ComPtr<ITouchGesture> g;
    Last(14)->args[2].get().pdispVal->QueryInterface(IID_ITouchGesture, g.put_void());
    ASSERT_TRUE(g);
    Gesture kind{};
    VARIANT_BOOL zoom = 0;
    g->get_Gesture(&kind);
    g->get_IsZoom(&zoom);
    EXPECT_EQ(kind, gstFingersTap);
    EXPECT_EQ(zoom, VARIANT_TRUE);

    m_broker->Ask("dvc");
    ASSERT_TRUE(PumpUntil([&] { return Count(16) >= 2; }));
    // Gestures and device packets both go to the default source first, although the dual sink was
    // connected first.
    EXPECT_EQ(Order(m_log, {14, 16}), (std::vector<std::string>{"disp:14", "dual:14", "disp:16", "dual:16"}));
    const Heard* dvc = Last(16);
    ASSERT_EQ(dvc->args.size(), 5u);
    EXPECT_EQ(dvc->args[1].get().iVal, 21);
    EXPECT_EQ(TextOf(dvc->args[2]), L"DVC");
    EXPECT_EQ(dvc->args[3].get().vt, VT_I2);
    EXPECT_EQ(dvc->args[3].get().iVal, 3) << "the type is the packet's flag";
    lxcom::ComPtr<IDevicePacket> p;
    dvc->args[4].get().pdispVal->QueryInterface(IID_IDevicePacket, p.put_void());
    ASSERT_TRUE(p);
    SHORT flag = 0, objects = 0, buttons = 0, wheel = 0, modifier = 0, reserved = 0;
    LONG mouseX = 0, mouseY = 0;
    float touchX = 0, touchY = 0;
    p->get_Flag(&flag);
    p->get_TouchObjectCount(&objects);
    p->get_MouseButtons(&buttons);
    p->get_MouseWheel(&wheel);
    p->get_MousePosX(&mouseX);
    p->get_MousePosY(&mouseY);
    p->get_TouchPosX(&touchX);
    p->get_TouchPosY(&touchY);
    p->get_KeyboardModifier(&modifier);
    p->get_KeyboardReserved(&reserved);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(buttons, 1);
    // The byte 0xFF has to be read as signed; taken as unsigned it would come out as 255.
    EXPECT_EQ(wheel, -1);
    EXPECT_EQ(mouseX, 0x1234);
    EXPECT_EQ(mouseY, 0x5678);
    // 0.5 and 0.25 have exact binary forms, so they can be compared without a tolerance.
    EXPECT_EQ(touchX, 0.5f);
    EXPECT_EQ(touchY, 0.25f);
    EXPECT_EQ(modifier, 2);
    EXPECT_EQ(reserved, 9);
    lxcom::Variant keys;
    ASSERT_EQ(p->get_KeyboardKeys(keys.put()), S_OK);
    ASSERT_EQ(keys.Type(), VT_ARRAY | VT_UI1);
    std::vector<int> got;
    // The keys come as a byte array numbered from 0. Their values rise by one, so a shifted or
    // reversed copy would show.
    for (LONG i = 0; i < 6; ++i) {
        BYTE b = 0;
        SafeArrayGetElement(keys.get().parray, &i, &b);
        got.push_back(b);
    }
    EXPECT_EQ(got, (std::vector<int>{4, 5, 6, 7, 8, 9}));
    m_control->Close(VARIANT_FALSE);
}

// Camera 2's tracking block in two chunks fires once, through the dual point first; each chunk's
// packet also gives its detection ranges: five, of which the packet's float pair is the first.
TEST_F(Kv70ControlSimulated, TrackingBlockAndDetectionRangesOfACamera) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log), dual("dual", IID_IKv70DeviceEvents, &m_log);
    Connection a(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    Connection b(m_control.get(), IID_IKv70DeviceEvents, &dual);
    std::vector<std::string> obc, dtc;
    dual.onEvent = [&](DISPID id) {
        // Reads the ranges in the dual sink, the first to hear these events, and once per event.
        // The id 13 carries float ranges and the id 11 integer ones, hence the two instances of
        // the reader.
        if (id == 13) obc.push_back(RangeText<ITouchRangeF, float>(m_log.back().args[3], IID_ITouchRangeF));
        if (id == 11) dtc.push_back(RangeText<ITouchRangeI, LONG>(m_log.back().args[3], IID_ITouchRangeI));
    };
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    ExpectInstantMode(m_control.get(), m_broker, "V");

    m_broker->Ask("itd");
    // The block comes once on two points, which makes two entries, and the detection ranges come
    // once per chunk, which makes four. The last detection event also ends the sequence, so all
    // earlier events are present.
    ASSERT_TRUE(PumpUntil([&] { return Count(10) >= 2 && Count(11) >= 4; }));
    // The first chunk gives 13 and 11 alone. The second completes the block, so 10 comes out ahead
    // of that chunk's own 13 and 11.
    EXPECT_EQ(Order(m_log, {10, 11, 13}),
              (std::vector<std::string>{"dual:13", "disp:13", "dual:11", "disp:11", "dual:10", "disp:10",
                                        "dual:13", "disp:13", "dual:11", "disp:11"}));
    const Heard* itd = Last(10);
    EXPECT_EQ(TextOf(itd->args[2]), L"ITD2");
    const VARIANT& bytes = itd->args[3].get();
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    LONG upper = -1;
    SafeArrayGetUBound(bytes.parray, 1, &upper);
    EXPECT_EQ(upper, 99);
    std::vector<int> edges;
    // Samples both ends and the join: bytes 0 to 59 come from the first chunk with the value 3,
    // and 60 to 99 from the second with 4.
    for (LONG i : {0, 59, 60, 99}) {
        BYTE v = 0;
        SafeArrayGetElement(bytes.parray, &i, &v);
        edges.push_back(v);
    }
    EXPECT_EQ(edges, (std::vector<int>{3, 3, 4, 4}));
    EXPECT_EQ(TextOf(Last(13)->args[2]), L"OBC2");
    // One pair was in the packet, so the other four starts read -1, and the count is still five.
    const std::string fiveObc = "5: 0.25-0.75 -1 -1 -1 -1";
    EXPECT_EQ(obc, (std::vector<std::string>{fiveObc, fiveObc}));
    const std::string fiveDtc = "5: 100-200 110 120 130 140";
    EXPECT_EQ(dtc, (std::vector<std::string>{fiveDtc, fiveDtc}));
    m_control->Close(VARIANT_FALSE);
}

// A handler that closes the device with notification during a touch event: the close is heard
// inside it on both points, the event in flight still reaches the other point, nothing of the
// old opening follows, and a new opening (another DeviceId) carries on the contact where it was.
TEST_F(Kv70ControlSimulated, HandlerClosingTheDeviceWithNotification) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log), dual("dual", IID_IKv70DeviceEvents, &m_log);
    Connection a(m_control.get(), IID_IKv70DeviceEvents, &dual);
    Connection b(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    // The first entry is the open event, fired inside Open; its id is kept to compare with the
    // close event and the second opening.
    const LONG firstId = DeviceId(m_log[0].args[0]);
    ExpectInstantMode(m_control.get(), m_broker, "T");

    bool closed = false;
    VARIANT_BOOL openAfterClose = VARIANT_TRUE;
    std::vector<LONG> flags;  // record 1 of every touch event of the default source
    disp.onEvent = [&](DISPID id) {
        if (id != 8) return;
        // Read before the close, because the close events are added to the log and its back would
        // then no longer be this touch event.
        flags.push_back(FlagOf(m_log.back().args[3], 1));
        if (closed) return;
        // Set before the call to Close, which fires further events while this handler is still
        // running. Later touch events then just record their flag.
        closed = true;
        m_control->Close(VARIANT_TRUE);
        m_control->IsOpen(&openAfterClose);
    };
    m_broker->Ask("stroke");
    // Two close entries and two touch entries: the touch that was under way has reached the dual
    // sink as well.
    ASSERT_TRUE(PumpUntil([&] { return Count(2) >= 2 && Count(8) >= 2; }));
    EXPECT_EQ(openAfterClose, VARIANT_FALSE);
    const Heard* close = Last(2);
    EXPECT_NE(DevicePath(close->args[0]).find(L"vid_2200&pid_3100"), std::wstring::npos);
    EXPECT_EQ(DeviceId(close->args[0]), firstId);

    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    EXPECT_NE(DeviceId(Last(1)->args[0]), firstId) << "a number per opening";
    ExpectInstantMode(m_control.get(), m_broker, "T");
    m_broker->Ask("stroke");
    // Two entries from the interrupted stroke and six from the full one make eight.
    ASSERT_TRUE(PumpUntil([&] { return Count(8) >= 8; })) << Count(8);
    // The close events stand between the two halves of the first touch: the default sink hears 8
    // and closes, both sinks hear 2 inside that call, and then the dual sink gets its 8. After the
    // reopening there are three complete pairs.
    EXPECT_EQ(
        Order(m_log, {1, 2, 8}),
        (std::vector<std::string>{"disp:1", "dual:1", "disp:8", "disp:2", "dual:2", "dual:8", "disp:1",
                                  "dual:1", "disp:8", "dual:8", "disp:8", "dual:8", "disp:8", "dual:8"}));
    // Down; after the reopen the contact that was down moves, then lifts.
    EXPECT_EQ(flags, (std::vector<LONG>{tfDown, tfMove, tfMove, tfUp}));
    m_control->Close(VARIANT_FALSE);
}

// The pixels of a picture an event carried, as 0xRRGGBB, rows from the top.
std::vector<uint32_t> PicturePixels(const lxcom::Variant& v) {
    // An empty result stands for every failure on the way, and it cannot equal an expected
    // picture.
    lxcom::ComPtr<IPicture> picture;
    if (v.Type() != VT_DISPATCH || !v.get().pdispVal) return {};
    v.get().pdispVal->QueryInterface(IID_IPicture, picture.put_void());
    OLE_HANDLE handle = 0;
    if (!picture || FAILED(picture->get_Handle(&handle))) return {};
    // The handle comes as a 32-bit integer, and widening it through an unsigned type avoids sign
    // extension. The bitmap still belongs to the picture, so it is not deleted here.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
    BITMAP b{};
    if (!GetObjectW(bitmap, sizeof(b), &b)) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = b.bmWidth;
    // A negative height asks for the rows from the top; a positive one would give them from the
    // bottom.
    info.bmiHeader.biHeight = -b.bmHeight;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel the rows need no padding, so width times height entries hold the whole
    // picture.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(b.bmWidth) * static_cast<size_t>(b.bmHeight));
    lxw::WindowDC screen(nullptr);
    if (GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(b.bmHeight), pixels.data(), &info,
                  DIB_RGB_COLORS) != b.bmHeight)
        return {};
    // The top byte has no defined content in this format and would spoil a comparison with a plain
    // colour.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Every camera sends a whole picture, rows interleaved: the camera that a camera mode or a
// "sideview" text chose gives one picture of its own rows, a sub camera's included.
TEST_F(Kv70ControlSimulated, PreviewOfTheSelectedCameraOnly) {
    Sink disp("disp", DIID__IKv70DeviceEvents, &m_log);
    Connection a(m_control.get(), DIID__IKv70DeviceEvents, &disp);
    std::vector<std::vector<uint32_t>> pictures;
    disp.onEvent = [&](DISPID id) {
        // Converted to pixels at once, so the list does not depend on what happens to the picture
        // object after the event.
        if (id == 7) pictures.push_back(PicturePixels(m_log.back().args[3]));
    };
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    // ExpectInstantMode has no case for M, so the message flag is switched on here and merely
    // checked there.
    m_control->put_ReportMessage(VARIANT_TRUE);
    ExpectInstantMode(m_control.get(), m_broker, "MV");
    struct Case {
        const char* how;
        std::function<void()> select;
        // The shade that marks the rows of one camera. The text case expects the same 0x33 as
        // cmSideViewCam1_1, but the case between them selects 0x44, so the text must have changed
        // the selection itself.
        uint32_t gray;
    } cases[] = {
        {"cmSideViewCam1",
         [&] {
             LONG r;
             m_control->SetCamMode(cmSideViewCam1, VARIANT_TRUE, 1000, &r);
         },
         0x11},
        {"cmSideViewCam1_1",
         [&] {
             LONG r;
             m_control->SetCamMode(cmSideViewCam1_1, VARIANT_TRUE, 1000, &r);
         },
         0x33},
        {"cmSideViewCam2_1",
         [&] {
             LONG r;
             m_control->SetCamMode(cmSideViewCam2_1, VARIANT_TRUE, 1000, &r);
         },
         0x44},
        {"text cam3/sub",
         [&] {
             LONG r;
             lxcom::Bstr text(L"cam3/sub/mode=sideview");
             m_control->SendCommand(text.get(), VARIANT_TRUE, 1000, &r);
         },
         0x33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.select();
        // Emptied after the selection and before the cameras send, so that the counts cover this
        // case alone.
        m_log.clear();
        pictures.clear();
        m_broker->Ask("cameras");
        // A message sent after the rows is heard after every one of them.
        m_broker->Ask("msg");
        ASSERT_TRUE(PumpUntil([&] { return Count(4) >= 1; }));
        // More than one would mean that another camera's rows were let through or that one picture
        // was cut in two.
        ASSERT_EQ(pictures.size(), 1u);
        // Multiplying by 0x010101 repeats the shade in red, green and blue: 0x11 becomes 0x111111.
        // All 24 pixels must match, so a single row of another camera would be noticed.
        EXPECT_EQ(pictures[0], std::vector<uint32_t>(24, c.gray * 0x010101u));
    }
    m_control->Close(VARIANT_FALSE);
}

// Only Camera1 and Camera2 address a camera: every other part, the sub cameras included, queries
// the main module.
TEST_F(Kv70ControlSimulated, FirmwareQueriesOfEachPart) {
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(m_control->Open(&ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    // Pairs each part with the digit its codes must start with. The sub cameras share the digit 1
    // with the main module, while Camera1 and Camera2 have their own.
    const struct {
        Part part;
        char bits;  // the code's first hexadecimal digit
    } parts[] = {{MainModule, '1'}, {Camera1, '2'}, {Camera2, '4'}, {Camera1_1, '1'}, {Camera2_1, '1'}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.part);
        // Keeps the codes of the part before out of the answer to "raw?".
        m_broker->Ask("clear");
        // Reset for each part, since a VARIANT_TRUE from the round before would hide a call that
        // wrote nothing.
        ok = VARIANT_FALSE;
        EXPECT_EQ(m_control->QueryFirmwareVersion(p.part, &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        std::istringstream codes(m_broker->Ask("raw?"));
        std::string code;
        int count = 0;
        for (; codes >> code; ++count) EXPECT_EQ(code[0], p.bits) << code;
        // With an empty answer the loop would check nothing and pass, so at least one code is
        // demanded.
        EXPECT_GT(count, 0);
    }
    m_control->Close(VARIANT_FALSE);
}

}  // namespace
