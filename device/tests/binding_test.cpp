// The programs' binding to the device library: the wrapper's results without a library, a library
// that lacks one export refused, and the wrapper over a stand-in library with a fake device list
// (callback table, preference list of ids, forwarding of events to the listener).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "SimBrokerClient.h"
#include "Kv70DeviceCtrlDll.h"

namespace {

using simtest::BinDir;

// A wrapper over a loader of the test's choosing in place of the process's one.
class TestCtrl : public CKv70DeviceCtrlDll {
public:
    // Keeps a reference, so the loader must outlive the wrapper; the tests declare the loader
    // first for that reason.
    explicit TestCtrl(CKv70DllLoader& loader) : m_loader(loader) {}
    // Destroy has to run here, while Loader() still resolves to this class. Once the base
    // destructor runs, a virtual call reaches the base version and would no longer give the test's
    // loader.
    ~TestCtrl() override { Destroy(); }

protected:
    CKv70DllLoader& Loader() const override { return m_loader; }

private:
    CKv70DllLoader& m_loader;
};

// Keeps copies of what the wrapper forwards, because paths and points are valid only during the
// callback.
struct Recorder : CKv70DeviceCtrlDll::IKv70Notify {
    std::vector<std::string> opened, closed;
    std::vector<Kv70TouchPoint> points;
    WORD tick = 0;
    void OnDeviceOpen(const char* path) override { opened.emplace_back(path); }
    void OnDeviceClose(const char* path) override { closed.emplace_back(path); }
    void OnTPT(const char*, WORD t, int, const Kv70TouchPoints* report) override {
        tick = t;
        // assign replaces the earlier content, so points holds the contacts of the latest report
        // and not a running total.
        points.assign(report->points, report->points + report->count);
    }
};

// Runs the wrapper's operations with no usable library behind them. Both the absent library and
// the refused one go through here, so the two must look the same to a program.
void ExpectDefaults(CKv70DeviceCtrlDll& c) {
    Recorder r;
    EXPECT_FALSE(c.Create(&r));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(c.Open());
    EXPECT_FALSE(c.OpenWithDevPath("\\\\?\\hid#vid_2200&pid_3000&mi_01#0"));
    EXPECT_FALSE(c.OpenWithVIDPID(0x2200, 0x3000));
    EXPECT_FALSE(c.Close(TRUE));
    // The same value as Kv70ErrNoDevice.
    EXPECT_EQ(c.GetLastError(), -1);
    EXPECT_EQ(c.GetVersion(), 0);
    EXPECT_EQ(c.QueryFirmwareVersion(0), 0);
    // The flag before the timeout decides the result without a library: TRUE gives -1 and FALSE
    // gives 0. The three calls after SendCommand follow the same rule.
    EXPECT_EQ(c.SendCommand("app=scribora_mode=1", TRUE, 1000), -1);
    EXPECT_EQ(c.SendCommand("app=scribora_mode=1", FALSE, 1000), 0);
    EXPECT_EQ(c.EnableTouch(TRUE, TRUE, 1000), -1);
    EXPECT_EQ(c.EnableTouch(TRUE, FALSE, 1000), 0);
    EXPECT_EQ(c.EnableMouse(TRUE, TRUE, 1000), -1);
    EXPECT_EQ(c.EnableMouse(FALSE, FALSE, 1000), 0);
    EXPECT_EQ(c.SetCamMode(20, TRUE, 1000), -1);
    EXPECT_EQ(c.SetCamMode(20, FALSE, 1000), 0);
    EXPECT_EQ(c.GetFeasibleGestureMask(), 0);
    EXPECT_EQ(c.GetTargetMonitor(), 0);
    EXPECT_FALSE(c.GetReportMessage());
    EXPECT_FALSE(c.GetReportCommand());
    EXPECT_FALSE(c.GetReportView());
    EXPECT_FALSE(c.GetReportObject());
    EXPECT_FALSE(c.GetReportTouchPoint());
    EXPECT_FALSE(c.GetReportGesture());
    EXPECT_FALSE(c.GetReportDevice());
    EXPECT_EQ(c.GetExpirationTime(), 0);
    EXPECT_EQ(c.EnumDevice(0x2200, 0x3000), 0);
    EXPECT_EQ(c.GetDevPath(0), nullptr);
    EXPECT_EQ(c.GetMsgWndHandle(), nullptr);
    // The operations without a result do nothing and must not fail.
    c.SetDeviceData(1, 2);
    c.UseTopMostApplication(TRUE);
    c.SetFeasibleGestureMask(0x3F);
    c.SetTargetMonitor(1);
    c.SetReportTouchPoint(TRUE);
    c.SetExpirationTime(5000);
    c.SetTouchReportCoordinate(0);
    // The destructor of TestCtrl calls Destroy once more, so it has to bear being repeated and
    // being called with no device created.
    c.Destroy();
}

TEST(Kv70Binding, WithoutLibraryEveryOperationGivesItsDefault) {
    CKv70DllLoader absent(BinDir() + L"kv70stub\\absent\\VtrnKv702.dll");
    EXPECT_FALSE(absent.IsLoaded());
    TestCtrl c(absent);
    ExpectDefaults(c);
}

TEST(Kv70Binding, LoadsOnlyByFullPath) {
    // The device library sits beside this program, so a bare or relative name would find it
    // through the search path; the loader must not take it.
    ASSERT_NE(GetFileAttributesW((BinDir() + L"VtrnKv702.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    // The three names are a bare one, one relative to the current folder and one with a subfolder.
    // The check above proves the file exists, so a refusal cannot come from a missing library.
    for (const wchar_t* name : {L"VtrnKv702.dll", L".\\VtrnKv702.dll", L"kv70stub\\full\\VtrnKv702.dll"}) {
        CKv70DllLoader loader(name);
        EXPECT_FALSE(loader.IsLoaded()) << static_cast<const void*>(name);
        EXPECT_EQ(loader.ResolvedCount(), 0);
    }
    EXPECT_EQ(CKv70DllLoader::LibraryPathBesideProgram(), BinDir() + L"VtrnKv702.dll");
}

TEST(Kv70Binding, LibraryMissingOneExportIsRefused) {
    CKv70DllLoader missing(BinDir() + L"kv70stub\\missing\\VtrnKv702.dll");
    EXPECT_FALSE(missing.IsLoaded());
    // Twelve is the number of exports ahead of Kv70SendCommand, which has ordinal 13. Moving a
    // name across it in the resolving order changes this count.
    EXPECT_EQ(missing.ResolvedCount(), 12);  // stops at the first missing name, Kv70SendCommand
    // This export was among the twelve found, yet it is not handed out: a library is taken whole
    // or not at all, so no caller can work with half a table.
    EXPECT_EQ(missing.Get<PFN_CreateKv70Device>(CKv70DllLoader::kCreateKv70Device), nullptr);
    TestCtrl c(missing);
    ExpectDefaults(c);
}

class StubBinding : public ::testing::Test {
protected:
    static CKv70DllLoader& Loader() {
        // Loaded on first use and shared by the tests of this fixture, so the module stays loaded
        // between them.
        static CKv70DllLoader loader(BinDir() + L"kv70stub\\full\\VtrnKv702.dll");
        return loader;
    }
    template <typename Fn>
    static Fn Stub(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW((BinDir() + L"kv70stub\\full\\VtrnKv702.dll").c_str()), name)));
    }
    void SetUp() override {
        ASSERT_TRUE(Loader().IsLoaded());
        ASSERT_EQ(Loader().ResolvedCount(), 39);
        setCount = Stub<SetCountFn>("StubSetDeviceCount");
        openedPath = Stub<TextFn>("StubOpenedPath");
        table = Stub<TableFn>("StubTable");
        ASSERT_TRUE(setCount && openedPath && table);
        for (WORD pid : {0x0000, 0x3000, 0x3100, 0x3200, 0x3500, 0x3900, 0xFF02, 0xFFFF}) setCount(pid, 0);
    }
    using SetCountFn = int32_t (*)(uint16_t, int32_t);
    using TextFn = const char* (*)();
    using TableFn = const Kv70DeviceCallbacks* (*)();
    SetCountFn setCount = nullptr;
    TextFn openedPath = nullptr;
    TableFn table = nullptr;
};

TEST_F(StubBinding, CallbackTableForwardsToTheListener) {
    Recorder r;
    TestCtrl c(Loader());
    ASSERT_TRUE(c.Create(&r));
    EXPECT_TRUE(c.Create(&r));  // a second Create keeps the device
    const Kv70DeviceCallbacks* t = table();
    // The comparison is between plain addresses, so the wrapper is first converted to its base
    // class, the type whose pointer goes into the table.
    EXPECT_EQ(t->UserData, static_cast<CKv70DeviceCtrlDll*>(&c));
    // A null entry tells the library that the event is not wanted; the other fifteen must be
    // filled.
    EXPECT_EQ(t->OnDVC, nullptr);
    const void* const entries[] = {reinterpret_cast<const void*>(t->OnOpen),
                                   reinterpret_cast<const void*>(t->OnClose),
                                   reinterpret_cast<const void*>(t->OnFirmwareDownload),
                                   reinterpret_cast<const void*>(t->OnTPT),
                                   reinterpret_cast<const void*>(t->OnPRV),
                                   reinterpret_cast<const void*>(t->OnMSG),
                                   reinterpret_cast<const void*>(t->OnRSP),
                                   reinterpret_cast<const void*>(t->OnCMD),
                                   reinterpret_cast<const void*>(t->OnIRD),
                                   reinterpret_cast<const void*>(t->OnITD),
                                   reinterpret_cast<const void*>(t->OnDTC),
                                   reinterpret_cast<const void*>(t->OnOBJ),
                                   reinterpret_cast<const void*>(t->OnOBC),
                                   reinterpret_cast<const void*>(t->OnGST),
                                   reinterpret_cast<const void*>(t->OnVER)};
    for (const void* e : entries) EXPECT_NE(e, nullptr);

    const Kv70TouchPoint pts[2] = {{10, 20, 3, 3, Kv70TouchDown}, {11, 21, 3, 3, Kv70TouchDown}};
    const Kv70TouchPoints report{2, pts};
    // The entry is called just as the library would call it, with UserData leading back to the
    // wrapper and from there to the listener. A tick above 0x7FFF shows that all 16 bits arrive
    // without a sign.
    t->OnTPT("p", 0xBEEF, 1, &report, t->UserData);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.tick, 0xBEEF);
    EXPECT_EQ(r.points[1].x, 11);
    EXPECT_EQ(r.points[1].y, 21);
    t->OnClose("gone", t->UserData);
    EXPECT_EQ(r.closed, std::vector<std::string>{"gone"});
    // Events the listener does not take reach the defaults quietly.
    t->OnMSG("p", 1, "main", "hello", t->UserData);

    EXPECT_EQ(c.GetVersion(), 0x2200);
    // Kv70Error has no name for -7, so the value shows that the wrapper passes on the library's
    // number unchanged.
    EXPECT_EQ(c.GetLastError(), -7);
    EXPECT_EQ(c.GetExpirationTime(), 5000);
    EXPECT_EQ(c.GetMsgWndHandle(), reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)));
    c.SetReportTouchPoint(TRUE);
    EXPECT_TRUE(c.GetReportTouchPoint());
    // Setting one flag must not show up in another, as it would if two report exports were mixed
    // up in the binding.
    EXPECT_FALSE(c.GetReportGesture());
    c.SetReportTouchPoint(FALSE);
    EXPECT_FALSE(c.GetReportTouchPoint());

    c.Destroy();
    EXPECT_EQ(Loader().Device(), nullptr);
    // The library is still loaded, but without a device the wrapper falls back to the same default
    // as without a library.
    EXPECT_EQ(c.GetVersion(), 0);
}

TEST_F(StubBinding, OpenFollowsThePreferenceList) {
    // Each case lists product ids with the number of devices present. In the third, 0xFFFF wins
    // over 0x3900 although it is listed second, so the order comes from the wrapper's preferences;
    // in the fifth, three devices of 0xFF02 still open nothing.
    struct Case {
        std::vector<std::pair<WORD, int>> present;
        const char* opened;  // the path part that names the device, or null when none opens
    } cases[] = {
        {{{0x3000, 2}, {0x3100, 1}}, "vid_2200&pid_3000&mi_01#0"},
        {{{0x3100, 1}, {0x3900, 1}}, "vid_2200&pid_3100&mi_01#0"},
        {{{0x3900, 1}, {0xFFFF, 1}}, "vid_ffff&pid_0000&mi_01#0"},
        {{{0x3500, 1}}, "vid_2200&pid_3500&mi_01#0"},
        {{{0xFF02, 3}}, nullptr},
        {{}, nullptr},
    };
    for (const Case& k : cases) {
        // Without this the devices of the previous case would remain: the 0x3000 of the first
        // would be opened in the second, where 0x3100 is expected.
        for (WORD pid : {0x3000, 0x3100, 0x3200, 0x3500, 0x3900, 0xFF02, 0xFFFF}) setCount(pid, 0);
        for (auto [pid, n] : k.present) setCount(pid, n);
        Recorder r;
        TestCtrl c(Loader());
        ASSERT_TRUE(c.Create(&r));
        const std::string before = openedPath();
        if (k.opened) {
            EXPECT_TRUE(c.Open()) << k.opened;
            EXPECT_NE(std::string(openedPath()).find(k.opened), std::string::npos) << openedPath();
            ASSERT_EQ(r.opened.size(), 1u);
            EXPECT_EQ(r.opened[0], openedPath());
            EXPECT_TRUE(c.IsOpen());
            EXPECT_EQ(c.SendCommand("app=scribora_mode=1", TRUE, 1000), 42);
            EXPECT_TRUE(c.Close(TRUE));
            EXPECT_EQ(r.closed.size(), 1u);
        } else {
            EXPECT_FALSE(c.Open());
            EXPECT_TRUE(r.opened.empty());
            EXPECT_EQ(openedPath(), before);
        }
    }
}

// Pumps this thread's messages (the library's hidden window hands reports over through them)
// until the condition holds or the time runs out.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 10000) {
    // The unsigned difference of two tick counts stays right when the counter wraps around to
    // zero.
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Wakes early for a new message, but after 20 ms at the latest, since the condition may
        // depend on the broker process, whose changes send this thread no message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

using simtest::SimBroker;

TEST(Kv70BindingSimulated, OpensTheSimulatedDeviceAndHearsItsReports) {
    // The process id keeps test runs side by side apart: process 4711 uses the tag bind4711 and
    // with it a control pipe of its own.
    const std::wstring tag = L"bind" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(SetEnvironmentVariableW(L"KV7_SIM_TAG", tag.c_str()));
    // Declared first and so destroyed last: the wrapper, the recorder and the library are gone
    // before the broker is told to quit.
    SimBroker broker(tag);
    // False when the process did not start or its pipe could not be opened in 200 tries 50 ms
    // apart, about ten seconds.
    ASSERT_TRUE(broker.Ready());
    CKv70DllLoader sim(BinDir() + L"simflat\\VtrnKv702.dll");
    ASSERT_TRUE(sim.IsLoaded());

    Recorder r;
    TestCtrl c(sim);
    ASSERT_TRUE(c.Create(&r));
    ASSERT_TRUE(c.Open());           // the simulated frame is 0x2200/0x3100: reached down the list
    ASSERT_EQ(r.opened.size(), 1u);  // OnOpen arrives inside the open call
    EXPECT_NE(r.opened[0].find("vid_2200&pid_3100&mi_01"), std::string::npos) << r.opened[0];
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(c.GetVersion(), 0x2200);
    EXPECT_NE(c.GetMsgWndHandle(), nullptr);

    EXPECT_GE(c.SendCommand("instant_mode=CT,5000,0x00000000", TRUE, 1000), 0);
    // The broker is asked again in each round while messages are pumped in between. rfind with
    // position 0 tests for a prefix, so the spelling of the gesture mask is left out of the
    // comparison.
    EXPECT_TRUE(PumpUntil([&] { return broker.Ask("mode?").rfind("instant_mode=CT,5000", 0) == 0; }))
        << broker.Ask("mode?");
    broker.Ask("stroke");
    // Since the recorder keeps the latest report alone, this waits for a single report with at
    // least two contacts, not for two reports.
    EXPECT_TRUE(PumpUntil([&] { return r.points.size() >= 2; }));

    EXPECT_TRUE(c.Close(TRUE));
    EXPECT_EQ(r.closed.size(), 1u);
    EXPECT_FALSE(c.IsOpen());
    c.Destroy();
}

}  // namespace
