// The flat interface in this process over the in-process simulated device: callbacks on the
// opening thread in order, reports held behind a synchronous answer, a queued report freed by a
// close, closing and destroying from inside callbacks, a quit message during a send, a device
// behind the wireless receiver that goes away, and the edge cases of the exports.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kv70Device.h"
#include "kv70_device_p.h"
#include "kv7_api.h"
#include "sim/sim_platform.h"

using namespace kv7_hid_library;
using namespace kv70flat;
using namespace kv7sim;

namespace kv70flat {
// Plays the part of an engine thread that holds a report of the connection it belongs to.
class CKv70HandleProbe {
public:
    static HKV7 Engine(CKv70Handle* handle) { return handle->m_engine; }
    static void Report(CKv70Handle* handle, HKV7 engine, const Kv7Report* report) {
        CKv70Handle::OnLibReport(engine, report, 0, handle);
    }
    // Runs `hook` on every reader whose report passed the live-connection check, before its copy
    // is queued. Set while no reader runs.
    static void PastLiveCheck(CKv70Handle* handle, std::function<void()> hook) {
        handle->m_pastLiveCheck = std::move(hook);
    }
};
}  // namespace kv70flat

namespace {

constexpr uint16_t kVid = 0x2200, kPid = 0x3100;
const char kPath[] =
    "\\\\?\\hid#vid_2200&pid_3100&mi_01#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// Pumps this thread's messages until `done` or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000) {
    const DWORD until = GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (GetTickCount() > until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

struct Log {
    DWORD thread = GetCurrentThreadId();
    bool otherThread = false;
    std::vector<std::string> events;
    std::vector<std::vector<Kv70TouchPoint>> touches;
    std::vector<std::vector<uint32_t>> pictures;  // side-view pictures, pixel by pixel
    std::string closePath = "unset";
    std::function<void(const char*)> onEvent;  // acts from inside a callback

    void Add(const std::string& e) {
        if (GetCurrentThreadId() != thread) otherThread = true;
        events.push_back(e);
        if (onEvent) onEvent(e.c_str());
    }
    size_t Count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }
};

Kv70DeviceCallbacks Callbacks(Log* log) {
    Kv70DeviceCallbacks c{};
    c.UserData = log;
    c.OnOpen = [](const char*, void* u) { static_cast<Log*>(u)->Add("open"); };
    c.OnClose = [](const char* path, void* u) {
        static_cast<Log*>(u)->closePath = path ? path : "null";
        static_cast<Log*>(u)->Add("close");
    };
    c.OnTPT = [](const char*, uint16_t, int32_t, const Kv70TouchPoints* p, void* u) {
        const Kv70TouchPoint* points = p->points;  // read by value: the record is packed
        static_cast<Log*>(u)->touches.emplace_back(points, points + p->count);
        static_cast<Log*>(u)->Add("tpt");
    };
    c.OnPRV = [](const char*, uint16_t, const char*, int32_t w, int32_t h, uint16_t, const uint32_t* bits,
                 void* u) {
        static_cast<Log*>(u)->pictures.emplace_back(bits,
                                                    bits + static_cast<size_t>(w) * static_cast<size_t>(h));
        static_cast<Log*>(u)->Add("prv");
    };
    c.OnMSG = [](const char*, uint16_t, const char*, const char* text, void* u) {
        static_cast<Log*>(u)->Add(std::string("msg ") + text);
    };
    c.OnCMD = [](const char*, uint16_t, const char*, int32_t, const char*, void* u) {
        static_cast<Log*>(u)->Add("cmd");
    };
    c.OnRSP = [](const char*, uint16_t, const char*, int32_t, uint8_t, const char*, void* u) {
        static_cast<Log*>(u)->Add("rsp");
    };
    return c;
}

// Handles this thread's messages up to a marker posted now: whatever was posted before it has
// been handled.
bool PumpPastMarker() {
    constexpr UINT kMarker = WM_APP + 77;
    PostThreadMessageW(GetCurrentThreadId(), kMarker, 0, 0);
    const DWORD until = GetTickCount() + 5000;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!msg.hwnd && msg.message == kMarker) return true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (GetTickCount() > until) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

class FlatTest : public ::testing::Test {
protected:
    SimWorld world;
    SimDevice device;
    SimPlatform platform{world, 100, /*manualTimer=*/true};
    Log log;
    Kv70DeviceCallbacks callbacks = Callbacks(&log);

    void SetUp() override {
        world.Plug(&device, kPath, kVid, kPid, 1);
        Kv7SetPlatform(&platform);
    }
    void TearDown() override {
        Kv7SetPlatform(nullptr);
        EXPECT_FALSE(log.otherThread);
        EXPECT_TRUE(PumpUntil([] { return CKv7Handle::LiveHandles() == 0; }));
    }
    HKV70DEVICE OpenWithTouchAndCommands() {
        HKV70DEVICE d = CreateKv70Device(&callbacks);
        EXPECT_EQ(Kv70Open(d, kVid, kPid), 1);
        // One mode command for both letters: the device answers it with one echo and one
        // response, which pass.
        EXPECT_GT(Kv70SendCommand(d, "instant_mode=TC,5000", true, 100), 0);
        EXPECT_TRUE(PumpUntil([&] { return log.Count("rsp") == 1; })) << ::testing::PrintToString(log.events);
        log.events.clear();
        return d;
    }
    CKv70Handle* HandleOf(HKV70DEVICE d) { return reinterpret_cast<CKv70DeviceC*>(d)->Handle(); }
    // Waits for the read thread to queue reports while this thread handles none of them.
    bool QueuedWithoutPumping(HKV70DEVICE d, size_t count) {
        const DWORD until = GetTickCount() + 5000;
        while (HandleOf(d)->QueuedReports() < count && GetTickCount() < until) Sleep(1);
        return HandleOf(d)->QueuedReports() == count;
    }
};

// Before any enumeration the remembered ids are vendor, product and interface 0. Other tests
// enumerate in this process, so the paths are read in a fresh one that runs this test alone.
TEST_F(FlatTest, PathsBeforeAnyEnumerationAreThoseOfIdsZero) {
    SimDevice zero;
    const char zeroPath[] = "\\\\?\\hid#vid_0000&pid_0000#zero";
    world.Plug(&zero, zeroPath, 0, 0, 0);
    EXPECT_EXIT(
        {
            // Each result is the library's one buffer, which the next call overwrites.
            const std::string first = Kv70GetDevPath(0);
            const std::string second = Kv70GetDevPath(1);
            std::fprintf(stderr, "paths 0 and 1: \"%s\" \"%s\"\n", first.c_str(), second.c_str());
            std::fflush(stderr);
            std::_Exit(first == zeroPath && second.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    world.Unplug(&zero);
}

TEST_F(FlatTest, CallbacksOnTheOpeningThreadInOrder) {
    HKV70DEVICE d = CreateKv70Device(&callbacks);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Kv70IsOpen(d), 0);
    ASSERT_EQ(Kv70Open(d, kVid, kPid), 1);
    EXPECT_EQ(log.events, std::vector<std::string>{"open"});  // inside the open call
    EXPECT_EQ(Kv70Open(d, kVid, kPid), 1);                    // already open: not announced again
    EXPECT_EQ(log.Count("open"), 1u);
    Kv70SetReportTouchPoint(d, true);
    Kv70SetTouchReportCoordinate(d, Kv70NormalizedDeviceCoordinate);
    EXPECT_EQ(Kv70GetReportTouchPoint(d), 1);
    device.SendTouch(PART_CAM1, 1, {{{10, 20, 3, 4, 0}, {100, 200, 30, 40, 2}}});
    device.SendTouch(PART_CAM1, 2, {{{11, 21, 3, 4, 0}, {101, 201, 30, 40, 2}}});
    device.SendTouch(PART_CAM1, 3, {{{12, 22, 3, 4, 0}, {102, 202, 30, 40, 0}}});
    ASSERT_TRUE(PumpUntil([&] { return log.touches.size() == 3; }));
    EXPECT_EQ(log.touches[0][1].flag, Kv70TouchDown);
    EXPECT_EQ(log.touches[1][1].flag, Kv70TouchMove);
    EXPECT_EQ(log.touches[2][1].flag, Kv70TouchUp);
    EXPECT_EQ(log.touches[2][1].x, 101);  // lifted where it was last seen
    EXPECT_EQ(Kv70Close(d, true), 1);
    EXPECT_EQ(log.closePath, kPath);
    DestroyKv70Device(d);
}

TEST_F(FlatTest, ReportsWaitBehindASynchronousAnswer) {
    HKV70DEVICE d = OpenWithTouchAndCommands();
    log.events.clear();
    device.SendTouch(PART_CAM1, 1, {{{10, 20, 3, 4, 0}, {100, 200, 30, 40, 2}}});
    ASSERT_TRUE(PumpUntil([&] { return HandleOf(d)->QueuedReports() == 0 && !log.events.empty(); }));
    log.events.clear();
    // The touch report is posted before the command; the command's echo is the awaited answer.
    device.SendTouch(PART_CAM1, 2, {{{11, 21, 3, 4, 0}, {101, 201, 30, 40, 2}}});
    ASSERT_TRUE(QueuedWithoutPumping(d, 1));
    EXPECT_EQ(Kv70SendCommand(d, "calibrate", false, 2000), 1);
    EXPECT_EQ(log.events, std::vector<std::string>{"cmd"});
    ASSERT_TRUE(PumpUntil([&] { return log.events.size() == 3; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"cmd", "tpt", "rsp"}));
    Kv70Close(d, false);
    DestroyKv70Device(d);
}

TEST_F(FlatTest, AReportQueuedBeforeACloseIsFreedUnseen) {
    HKV70DEVICE d = OpenWithTouchAndCommands();
    log.events.clear();
    device.SendTouch(PART_CAM1, 1, {{{10, 20, 3, 4, 0}, {100, 200, 30, 40, 2}}});
    ASSERT_TRUE(QueuedWithoutPumping(d, 1));
    EXPECT_EQ(Kv70Close(d, false), 1);
    EXPECT_EQ(HandleOf(d)->QueuedReports(), 0u);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(log.events.empty());
    DestroyKv70Device(d);
}

// The thread that opened the device ends without closing it: its window goes with it, so the
// reports that arrive after can never be handed over. Each copy is freed at once.
TEST_F(FlatTest, AReportThatCannotBePostedIsFreed) {
    Log other;  // heard on the other thread
    Kv70DeviceCallbacks table = Callbacks(&other);
    HKV70DEVICE d = CreateKv70Device(&table);
    std::thread([&] {
        ASSERT_EQ(Kv70Open(d, kVid, kPid), 1);
        Kv70SetReportTouchPoint(d, true);
    }).join();
    ASSERT_EQ(Kv70IsOpen(d), 1);
    for (uint16_t tick = 1; tick <= 3; ++tick)
        device.SendTouch(PART_CAM1, tick,
                         {{{1, 1, 1, 1, 0}, {2, 2, 2, 2, static_cast<uint16_t>(tick % 2 * 2)}}});
    EXPECT_TRUE(PumpUntil([&] { return HandleOf(d)->DroppedReports() >= 3; }))
        << HandleOf(d)->DroppedReports();
    EXPECT_EQ(HandleOf(d)->QueuedReports(), 0u);
    EXPECT_EQ(other.Count("tpt"), 0u);
    EXPECT_EQ(Kv70Close(d, false), 1);
    DestroyKv70Device(d);
}

// A callback closes and reopens the device while a synchronous send of the old connection waits:
// the old connection goes only once the send has returned, and a report of the old connection
// never reaches the new one nor stays queued: not that of a reader that passed the check for the
// live connection just before the close and queues its copy only after the reopen, nor one handed
// in while the device is closed, nor one handed in after the reopen.
TEST_F(FlatTest, TheOldConnectionsReportNeverReachesTheReopenedOne) {
    HKV70DEVICE d = OpenWithTouchAndCommands();
    CKv70Handle* handle = HandleOf(d);
    const HKV7 first = CKv70HandleProbe::Engine(handle);
    struct {
        Kv7Report header;
        char text[8];
    } stale{{REPORT_MSG, 5, "MAIN", sizeof(stale)}, "stale"};

    // The test's reader, once past the check, waits there until the reopen is done; the engine's
    // own reader goes on.
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id readerId;
    bool held = false, release = false;
    CKv70HandleProbe::PastLiveCheck(handle, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (std::this_thread::get_id() != readerId || held) return;
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    const auto releaseReader = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    };
    std::thread reader;

    bool acted = false;
    log.onEvent = [&](const char* e) {
        if (acted || std::string(e) != "cmd") return;
        acted = true;
        reader = std::thread([&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                readerId = std::this_thread::get_id();
            }
            CKv70HandleProbe::Report(handle, first, &stale.header);
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; }))
                << "the reader never passed the check";
        }
        Kv70Close(d, false);
        CKv70HandleProbe::Report(handle, first, &stale.header);  // while closed
        EXPECT_EQ(Kv70Open(d, kVid, kPid), 1);
        EXPECT_NE(CKv70HandleProbe::Engine(handle), first);
        releaseReader();
        reader.join();
        CKv70HandleProbe::Report(handle, first, &stale.header);  // after the reopen
    };
    Kv70SendCommand(d, "calibrate", false, 2000);  // its echo is the awaited answer
    if (reader.joinable()) {
        releaseReader();
        reader.join();
    }
    CKv70HandleProbe::PastLiveCheck(handle, nullptr);
    ASSERT_TRUE(acted);
    ASSERT_TRUE(PumpPastMarker());
    EXPECT_EQ(log.Count("msg stale"), 0u) << ::testing::PrintToString(log.events);
    EXPECT_EQ(HandleOf(d)->QueuedReports(), 0u);
    EXPECT_EQ(Kv70IsOpen(d), 1);
    log.onEvent = nullptr;
    Kv70Close(d, false);
    DestroyKv70Device(d);
}

TEST_F(FlatTest, CloseAndDestroyFromEveryCallback) {
    struct Case {
        const char* event;
        bool destroy;
    } cases[] = {{"open", false}, {"open", true}, {"tpt", false},   {"tpt", true},
                 {"cmd", false},  {"cmd", true},  {"close", false}, {"close", true}};
    world.Unplug(&device);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.destroy ? " destroy" : " close"));
        Log local;
        Kv70DeviceCallbacks table = Callbacks(&local);
        HKV70DEVICE d = CreateKv70Device(&table);
        bool acted = false;
        local.onEvent = [&](const char* e) {
            if (acted || std::string(e) != c.event) return;
            acted = true;
            if (c.destroy)
                DestroyKv70Device(d);
            else
                Kv70Close(d, false);
        };
        world.Plug(&device, kPath, kVid, kPid, 1);
        Kv70Open(d, kVid, kPid);
        if (!acted) {
            Kv70SetReportTouchPoint(d, true);
            Kv70SetReportCommand(d, true);
            if (std::string(c.event) == "tpt")
                device.SendTouch(PART_CAM1, 1, {{{1, 1, 1, 1, 0}, {2, 2, 2, 2, 2}}});
            if (std::string(c.event) == "cmd") Kv70SendCommand(d, "calibrate", false, 2000);
            if (std::string(c.event) == "close") world.Unplug(&device);
            PumpUntil([&] { return acted; });
        }
        EXPECT_TRUE(acted);
        if (!c.destroy) {
            EXPECT_EQ(Kv70IsOpen(d), 0);
            DestroyKv70Device(d);
        }
        EXPECT_TRUE(PumpUntil([] { return CKv7Handle::LiveHandles() == 0; }));
        world.Unplug(&device);
    }
}

// The four cameras (main 1 and 2, then their sub cameras) each send a whole picture, their rows
// interleaved: the camera chosen by a camera mode or a "sideview" text gives one picture of its
// own rows only, and a sub camera's picture completes.
TEST_F(FlatTest, SideViewPictureOfTheSelectedCameraOnly) {
    HKV70DEVICE d = OpenWithTouchAndCommands();
    // Every command the device was given has been answered and heard, so that no earlier
    // answer is taken for a later one.
    const auto allAnswered = [&] {
        return PumpUntil([&] { return log.Count("rsp") == device.Commands().size(); });
    };
    device.ClearLog();
    Kv70SetReportView(d, true);
    ASSERT_TRUE(allAnswered());
    const uint16_t parts[] = {PART_CAM1, PART_CAM2, PART_CAM1 | PART_SUB, PART_CAM2 | PART_SUB};
    const uint8_t grays[] = {0x11, 0x22, 0x33, 0x44};
    struct Case {
        const char* how;
        std::function<int()> select;
        int camera;
    } cases[] = {
        {"mode 1", [&] { return Kv70SetCamMode(d, Kv70SideViewCam1, true, 100); }, 0},
        {"mode 3", [&] { return Kv70SetCamMode(d, Kv70SideViewCam1Sub, true, 100); }, 2},
        {"mode 4", [&] { return Kv70SetCamMode(d, Kv70SideViewCam2Sub, true, 100); }, 3},
        {"text cam3/sub", [&] { return Kv70SendCommand(d, "cam3/sub/mode=sideview", true, 100); }, 2},
        {"text cam2", [&] { return Kv70SendCommand(d, "cam2/mode=sideview", true, 100); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        device.ClearLog();
        log.events.clear();
        EXPECT_GT(c.select(), 0);
        ASSERT_TRUE(allAnswered());
        log.pictures.clear();
        log.events.clear();
        for (int16_t row : {1, 0, -1}) {
            for (size_t k = 0; k < 4; ++k) device.SendPreviewRow(parts[k], 3, row, Bytes(4, grays[k]));
        }
        // The answer to a command sent after the rows comes after every one of them.
        EXPECT_EQ(Kv70SendCommand(d, "calibrate", false, 2000), 1);
        ASSERT_TRUE(PumpUntil([&] { return log.Count("rsp") >= 1; }));
        ASSERT_EQ(log.pictures.size(), 1u);
        EXPECT_EQ(log.pictures[0], std::vector<uint32_t>(12, grays[c.camera] * 0x010101u));
    }
    Kv70Close(d, false);
    DestroyKv70Device(d);
}

// The device's main interface has no "mi_" in its path: an open by that path opens interface 0,
// and the enumeration of that path's ids becomes the remembered one.
TEST_F(FlatTest, OpenByPathWithoutAnInterface) {
    SimDevice main;
    const char mainPath[] =
        "\\\\?\\hid#vid_2200&pid_3100#7&1a2b&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    world.Plug(&main, mainPath, kVid, kPid, 0);
    HKV70DEVICE d = CreateKv70Device(&callbacks);
    EXPECT_EQ(Kv70EnumDevice(kVid, kPid), 1);  // interface 1
    EXPECT_STREQ(Kv70GetDevPath(0), kPath);
    ASSERT_EQ(Kv70OpenWithDevPath(d, mainPath), 1);
    EXPECT_STREQ(Kv70GetDevPath(0), mainPath);
    EXPECT_STREQ(Kv70GetDevPath(1), "");
    EXPECT_EQ(Kv70Close(d, true), 1);
    EXPECT_EQ(log.closePath, mainPath);
    EXPECT_EQ(Kv70OpenWithDevPath(d, "\\\\?\\hid#vid_2200&pid_3100&mi_01#another"), 0);
    DestroyKv70Device(d);
    world.Unplug(&main);
}

// Firmware queries address the main module for every part but the two main cameras; a caller's
// mode text stores what it gives: no gesture mask reads -1, expiration 0 stops the refresh and
// sends nothing.
TEST_F(FlatTest, FirmwarePartsAndCallersModeTexts) {
    HKV70DEVICE d = OpenWithTouchAndCommands();
    const struct {
        int part;
        uint16_t bits;
    } parts[] = {{0, PART_MAIN}, {1, PART_CAM1}, {2, PART_CAM2},
                 {3, PART_MAIN}, {4, PART_MAIN}, {-1, PART_MAIN}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.part);
        device.ClearLog();
        EXPECT_EQ(Kv70QueryFirmwareVersion(d, p.part), 1);
        const std::vector<uint16_t> codes = device.RawCodes();
        ASSERT_FALSE(codes.empty());
        for (uint16_t code : codes) EXPECT_EQ(code & 0xF000, p.bits) << std::hex << code;
    }

    Kv70SetFeasibleGestureMask(d, 0x30);
    EXPECT_GT(Kv70SendCommand(d, "instant_mode=C,5000", true, 100), 0);
    EXPECT_EQ(Kv70GetFeasibleGestureMask(d), -1);
    const int modesSent = device.InstantModeCount();
    device.ClearLog();
    EXPECT_GT(Kv70SendCommand(d, "instant_mode=CT,0", true, 100), 0);
    EXPECT_EQ(Kv70GetExpirationTime(d), 0);
    EXPECT_EQ(Kv70GetReportTouchPoint(d), 1);
    EXPECT_TRUE(device.Commands().empty());
    EXPECT_EQ(device.InstantModeCount(), 0) << modesSent;
    Kv70Close(d, false);
    DestroyKv70Device(d);
}

TEST_F(FlatTest, AQuitDuringASendStaysForTheProgramsLoop) {
    HKV70DEVICE d = OpenWithTouchAndCommands();
    PostQuitMessage(7);
    EXPECT_EQ(Kv70SendCommand(d, "calibrate", false, 2000), 1);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    Kv70Close(d, false);
    DestroyKv70Device(d);
}

// The wireless receiver answers feature report 10 on its interface 0; byte 1 is nonzero while the
// device behind it is present. The library polls it every two seconds while open.
TEST_F(FlatTest, AReceiverWhosePresenceByteTurnsZero) {
    constexpr uint16_t kReceiverPid = 0xFF02;
    constexpr uint8_t kPresence = 10;
    const char receiverPath[] =
        "\\\\?\\hid#vid_2200&pid_ff02&mi_01#7&3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const char controlPath[] =
        "\\\\?\\hid#vid_2200&pid_ff02&mi_00#7&3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    SimDevice receiver;
    receiver.SetFeatureReport(kPresence, {0});
    world.Plug(&receiver, receiverPath, kVid, kReceiverPid, 1);
    world.Plug(&receiver, controlPath, kVid, kReceiverPid, 0);
    HKV70DEVICE d = CreateKv70Device(&callbacks);

    // Absent: neither counted nor opened, and nothing is left open.
    EXPECT_EQ(Kv70EnumDevice(kVid, kReceiverPid), 0);
    EXPECT_EQ(Kv70Open(d, kVid, kReceiverPid), 0);
    EXPECT_EQ(Kv70IsOpen(d), 0);
    EXPECT_EQ(world.OpenTransports(), 0);
    EXPECT_TRUE(log.events.empty());

    receiver.SetFeatureReport(kPresence, {1});
    EXPECT_EQ(Kv70EnumDevice(kVid, kReceiverPid), 1);
    ASSERT_EQ(Kv70Open(d, kVid, kReceiverPid), 1);
    EXPECT_EQ(log.events, std::vector<std::string>{"open"});

    // Gone while open: a close notice at every poll; the connection is the program's to close.
    receiver.SetFeatureReport(kPresence, {0});
    ASSERT_TRUE(PumpUntil([&] { return log.Count("close") == 2; }, 10000))
        << ::testing::PrintToString(log.events);
    EXPECT_EQ(log.closePath, receiverPath);
    EXPECT_EQ(Kv70IsOpen(d), 1);

    // A poll whose read fails tells nothing, nor does one that finds the device back.
    const auto nextPollIsQuiet = [&] {
        const size_t closes = log.Count("close");
        const int reads = receiver.FeatureReads(kPresence);
        EXPECT_TRUE(PumpUntil([&] { return receiver.FeatureReads(kPresence) > reads; }, 10000));
        EXPECT_EQ(log.Count("close"), closes);
    };
    receiver.RemoveFeatureReport(kPresence);
    nextPollIsQuiet();
    receiver.SetFeatureReport(kPresence, {1});
    nextPollIsQuiet();

    // The close ends the presence connection with the device's.
    EXPECT_EQ(Kv70Close(d, false), 1);
    EXPECT_EQ(world.OpenTransports(), 0);
    DestroyKv70Device(d);
    world.Unplug(&receiver);
}

TEST_F(FlatTest, EdgesOfTheExports) {
    // No device object: the results of an object without a connection.
    EXPECT_EQ(Kv70IsOpen(nullptr), 0);
    EXPECT_EQ(Kv70Close(nullptr, true), 0);
    EXPECT_EQ(Kv70GetLastError(nullptr), Kv70ErrUnknown);
    EXPECT_EQ(Kv70SendCommand(nullptr, "x", true, 10), 0);
    DestroyKv70Device(nullptr);
    EXPECT_EQ(Kv70GetVersion(nullptr), 0x2200);

    HKV70DEVICE d = CreateKv70Device(&callbacks);
    // Closing what is not open still tells the program, with no path.
    EXPECT_EQ(Kv70Close(d, true), 1);
    EXPECT_EQ(log.closePath, "null");
    EXPECT_EQ(Kv70SendCommand(d, nullptr, true, 10), 0);
    // Settings while closed change nothing; the gesture mask is stored even so.
    Kv70SetReportGesture(d, true);
    Kv70SetExpirationTime(d, 1234);
    Kv70SetFeasibleGestureMask(d, 0x30);
    EXPECT_EQ(Kv70GetReportGesture(d), 0);
    EXPECT_EQ(Kv70GetExpirationTime(d), 5000);
    EXPECT_EQ(Kv70GetFeasibleGestureMask(d), 0x30);

    ASSERT_EQ(Kv70Open(d, kVid, kPid), 1);
    Kv70SetExpirationTime(d, 40000);
    EXPECT_EQ(Kv70GetExpirationTime(d), -25536);
    ASSERT_TRUE(PumpUntil([&] { return device.LastInstantMode().find(",40000") != std::string::npos; }))
        << device.LastInstantMode();
    // Camera modes: 7 sends nothing; side-view camera 3 silences the others in order.
    device.ClearLog();
    EXPECT_EQ(Kv70SetCamMode(d, 7, true, 100), 0);
    EXPECT_EQ(Kv70SetCamMode(d, Kv70SideViewCam1Sub, true, 100), 1);
    ASSERT_TRUE(PumpUntil([&] { return device.Commands().size() == 4; }));
    std::vector<std::string> texts;
    for (const auto& c : device.Commands()) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"cam1/mode=silence", "cam2/mode=silence",
                                               "cam4/sub/mode=silence", "cam3/sub/mode=sideview"}));
    // Paths: the enumeration's, never cut; the open by path finds the same device.
    EXPECT_EQ(Kv70EnumDevice(kVid, kPid), 1);
    EXPECT_STREQ(Kv70GetDevPath(0), kPath);
    EXPECT_STREQ(Kv70GetDevPath(1), "");
    Kv70Close(d, false);
    EXPECT_EQ(Kv70OpenWithDevPath(d, kPath), 1);
    EXPECT_EQ(Kv70IsOpen(d), 1);
    Kv70Close(d, false);
    EXPECT_EQ(Kv70OpenWithDevPath(d, "\\\\?\\hid#vid_2200&pid_31"), 0);
    DestroyKv70Device(d);
}

}  // namespace
