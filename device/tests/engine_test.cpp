// The handle engine against the in-process simulated device: library calls and their error
// codes, synchronous waits, the report filter, the download lock, the instant mode and its
// timer duties, several clients of one device, and closing from inside callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kv7_api.h"
#include "kv7_client_table.h"
#include "sim/sim_platform.h"

using namespace kv7_hid_library;
using namespace kv7sim;

namespace {

// SetUp plugs one simulated device with this triple, so a lookup must match all three numbers:
// Kv7EnumDevice finds 1 device for interface 1 and none for interface 0.
constexpr uint16_t kVid = 0x2200, kPid = 0x3100, kMi = 1;
const char kPath[] =
    "\\\\?\\hid#vid_2200&pid_3100&mi_01#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// Everything a handle tells its owner, with hooks to act from inside a callback.
struct Events {
    // Guards the four vectors, which callbacks fill on the handle's threads while the test thread
    // reads them. The counters are atomic instead, so a test can poll them without the lock.
    std::mutex mutex;
    std::vector<uint16_t> reportTypes;
    std::vector<std::string> partIds;
    std::vector<bool> waited;
    std::vector<int> downloads;
    std::atomic<int> lost{0};
    std::atomic<int> waits{0};
    std::function<void(HKV7)> onWait, onReport, onLost, onDownload;

    std::vector<uint16_t> Types() {
        std::lock_guard<std::mutex> lock(mutex);
        return reportTypes;
    }
    // Takes the mutex itself, so a caller must not hold it: std::mutex is not recursive. Blocks
    // that already hold the lock read the vectors directly.
    size_t Count(uint16_t type) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::count(reportTypes.begin(), reportTypes.end(), type);
    }
};

void KV7_CALLBACK OnWaitCb(HKV7 h, void* u) {
    auto* e = static_cast<Events*>(u);
    ++e->waits;
    if (e->onWait) e->onWait(h);
}
void KV7_CALLBACK OnLostCb(HKV7 h, void* u) {
    auto* e = static_cast<Events*>(u);
    ++e->lost;
    if (e->onLost) e->onLost(h);
}
void KV7_CALLBACK OnDownloadCb(HKV7 h, int on, void* u) {
    // The lock ends before the hook runs. A hook may close the handle or call Count, and either
    // could deadlock if this thread still held the mutex.
    auto* e = static_cast<Events*>(u);
    {
        std::lock_guard<std::mutex> lock(e->mutex);
        e->downloads.push_back(on);
    }
    if (e->onDownload) e->onDownload(h);
}
// The type, the part id and the waited flag are pushed under one lock, so equal indexes in the
// three vectors describe the same report. The part id is kept as a string of its own, which
// outlives the report.
void KV7_CALLBACK OnReportCb(HKV7 h, const Kv7Report* r, int waited, void* u) {
    auto* e = static_cast<Events*>(u);
    {
        std::lock_guard<std::mutex> lock(e->mutex);
        e->reportTypes.push_back(r->type);
        e->partIds.emplace_back(r->partId);
        e->waited.push_back(waited != 0);
    }
    if (e->onReport) e->onReport(h);
}

// The order of the values must follow the member order of the struct. Raw input gets no hook here;
// the test that needs one fills OnRawInput afterwards.
Kv7HandleNotifyCallbacks Table(Events* e) {
    return Kv7HandleNotifyCallbacks{e, OnWaitCb, OnLostCb, nullptr, OnDownloadCb, OnReportCb};
}

// Sleeps at least 1 ms between tries, so it gives up after roughly 4 seconds or more and then
// tests once again. The predicate runs many times on the calling thread and must therefore have no
// side effects.
template <class Pred>
bool Eventually(Pred pred) {
    for (int i = 0; i < 4000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

// Returns a snapshot, which does not follow later changes. A mapping that is absent or of another
// size yields an all-zero table, so a client count of 0 alone does not prove that the table
// exists.
Kv7SharedClientTable TableOf(SimWorld& world) {
    Kv7SharedClientTable t{};
    auto bytes = world.Memory(kTableMapping);
    if (bytes.size() == sizeof(t)) std::memcpy(&t, bytes.data(), sizeof(t));
    return t;
}

class EngineTest : public ::testing::Test {
protected:
    SimWorld world;
    SimDevice device;
    // Declared after the world it refers to, and so destroyed before it. The process id 100
    // appears in the client's slot of the shared table. With the manual timer a test calls OnTimer
    // itself and decides exactly how many ticks pass.
    SimPlatform platform{world, 100, /*manualTimer=*/true};
    Events events;

    void SetUp() override {
        world.Plug(&device, kPath, kVid, kPid, kMi);
        Kv7SetPlatform(&platform);
    }
    void TearDown() override {
        // The wait that follows polls because a handle closed inside a callback may go a little
        // later on another thread. The events and the platform are members that such a handle
        // could still use, so they must outlive it.
        Kv7SetPlatform(nullptr);
        // Every handle is gone before the simulated system goes.
        EXPECT_TRUE(Eventually([] { return CKv7Handle::LiveHandles() == 0; }));
    }

    // Returns null when the open fails, which callers assert against. The callbacks are registered
    // after the open, so nothing that happens between the two calls is recorded in events.
    HKV7 OpenWithEvents() {
        HKV7 h = Kv7Open(kVid, kPid, kMi, 0);
        if (h) {
            Kv7HandleNotifyCallbacks t = Table(&events);
            Kv7SetNotifyCallbacks(h, &t);
        }
        return h;
    }
};

TEST_F(EngineTest, OpenReportsTheErrorCodes) {
    EXPECT_EQ(Kv7EnumDevice(kVid, kPid, kMi), 1);
    EXPECT_EQ(Kv7EnumDevice(kVid, kPid, 0), 0);
    EXPECT_STREQ(Kv7GetDevPath(kVid, kPid, kMi, 0), kPath);
    // An index past the last matching device gives an empty string, unlike a null handle further
    // down, for which the path is a null pointer.
    EXPECT_STREQ(Kv7GetDevPath(kVid, kPid, kMi, 1), "");

    EXPECT_EQ(Kv7Open(kVid, 0x9999, kMi, 0), nullptr);
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrNoDevice);

    HKV7 h = Kv7Open(kVid, kPid, kMi, 0);
    ASSERT_NE(h, nullptr);
    // The failed open just before left Kv70ErrNoDevice, so this shows that a successful open
    // resets the error.
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrNone);
    EXPECT_STREQ(Kv7GetHandleDevPath(h), kPath);
    EXPECT_FALSE(h->Open(kVid, kPid, kMi, 0));
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrAlreadyOpened);

    // A full table refuses the next client and leaves nothing open.
    ASSERT_TRUE(world.EditMemory(kTableMapping, [](uint8_t* m) {
        reinterpret_cast<Kv7SharedClientTable*>(m)->clientCount = kMaxClients;
    }));
    EXPECT_EQ(Kv7Open(kVid, kPid, kMi, 0), nullptr);
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrSyncObjOverflow);
    // The refused client must not lower the count on its way out. One open transport is left, that
    // of h, so the refused open holds none.
    EXPECT_EQ(TableOf(world).clientCount, kMaxClients);
    EXPECT_EQ(world.OpenTransports(), 1);
    Kv7Close(h);
    EXPECT_EQ(world.OpenTransports(), 0);

    // Null arguments.
    EXPECT_EQ(Kv7SendCommand(nullptr, "x", 1, 10), 0);
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrInvalidParameter);
    EXPECT_EQ(Kv7GetHandleDevPath(nullptr), nullptr);
    EXPECT_EQ(Kv7CheckResult(nullptr), nullptr);
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrInvalidParameter);
    Kv7Close(nullptr);
}

TEST_F(EngineTest, CommandsAsynchronousAndSynchronous) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    // An asynchronous send returns the packet id, while a synchronous one returns 1 or 0. The
    // device must see the same id that the caller was given.
    int first = Kv7SendCommand(h, "touch_enable=1", 1, 100);
    int second = Kv7SendCommand(h, "touch_enable=0", 1, 100);
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(Eventually([&] { return device.Commands().size() == 2; }));
    EXPECT_EQ(device.Commands()[1].id, second);
    EXPECT_EQ(device.Commands()[1].text, "touch_enable=0");

    // The row with async 2 can tell the two kinds of result apart: second is already at least 2,
    // so the following ids start at 3 or more, and a result of 1 means an answered wait, not an
    // id.
    struct Case {
        const char* text;
        int async;
        uint16_t timeout;
        int result;
        int error;
    } cases[] = {
        {"calibrate", 0, 2000, 1, Kv70ErrNone},
        {"echo only", 0, 2000, 1, Kv70ErrNone},       // the echo answers as well as a response
        {"flagged answer", 0, 2000, 1, Kv70ErrNone},  // no report, but the id is answered
        {"calibrate", 2, 2000, 1, Kv70ErrNone},       // only 1 means asynchronous
        {"quiet please", 0, 60, 0, Kv70ErrTimeout},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kv7SendCommand(h, c.text, c.async, c.timeout), c.result) << c.text;
        EXPECT_EQ(Kv7GetLastError(), c.error) << c.text;
    }
    // The synchronous sends call the wait callback while they wait, which is what lets other tests
    // act in the middle of a send.
    EXPECT_GT(events.waits.load(), 0);
    Kv7Close(h);
}

TEST_F(EngineTest, ResponseQueueForgetsTimedOutIds) {
    CResponseIdQueue q;
    q.AddPending(7);
    q.RemovePending(7);
    EXPECT_FALSE(q.TakePending(7));  // a late answer no longer counts as awaited
    q.AddPending(8);
    // Receiving an id takes it off the pending list and puts it on the received one. Taking it
    // from there consumes it, so a second take of 8 fails.
    q.AddReceived(8);
    EXPECT_FALSE(q.TakePending(8));
    EXPECT_TRUE(q.TakeReceived(8));
    EXPECT_FALSE(q.TakeReceived(8));
}

TEST_F(EngineTest, ReportsPassTheClientsOwnMask) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    // Starts at -1 so that an untouched value is recognisable. No mode has been set yet, so the
    // mask is still 0 and the version report must pass regardless of it.
    int probe = -1;
    ASSERT_EQ(Kv7QueryFirmwareVersion(h, PART_MAIN, &probe, 0, 2000), 1);
    // Both are sent while the mask is 0 and must be dropped. The counts are read after a later
    // synchronous command has been answered.
    device.SendTouch(PART_CAM1, 1, {{{10, 20, 3, 4, 2}}});
    device.SendTextMessage("MAIN", "hello");
    EXPECT_TRUE(Eventually([&] { return events.Count(REPORT_VER) == 1; }));
    // With mask 0 only error responses, status texts and versions pass; a command's echo and
    // response do not.
    Kv7SendCommand(h, "calibrate", 0, 2000);
    EXPECT_EQ(events.Count(REPORT_CMD) + events.Count(REPORT_RSP) + events.Count(REPORT_TPT) +
                  events.Count(REPORT_MSG),
              0u);

    // Camera images need the V letter.
    ASSERT_GT(Kv7SendCommand(h, "instant_mode=V", 1, 100), 0);
    device.SendImageChunk(0x2801, 20, 10, Bytes(10, 0xAB));
    // One image chunk yields three reports in the order IRD1, OBC1, DTC1. Waiting for the last one
    // means that the other two are already recorded when the list is compared.
    EXPECT_TRUE(Eventually([&] { return events.Count(REPORT_DTC) == 1; }));
    {
        std::lock_guard<std::mutex> lock(events.mutex);
        const size_t n = events.partIds.size();
        // Must stop the test when fewer than three entries exist, because end() - 3 would then
        // point before the start of the vector.
        ASSERT_GE(n, 3u);
        EXPECT_EQ(std::vector<std::string>(events.partIds.end() - 3, events.partIds.end()),
                  (std::vector<std::string>{"IRD1", "OBC1", "DTC1"}));
    }

    ASSERT_EQ(Kv7SendCommand(h, "instant_mode=TC", 1, 100) > 0, true);
    // T is 0x20, as the mask of a lone T shows in a later test, and C adds 0x02, which together
    // make 0x22.
    EXPECT_EQ(h->ReportMask(), 0x22);
    device.SendTouch(PART_CAM1, 2, {{{10, 20, 3, 4, 2}}});
    device.SendTextMessage("MAIN", "not for us");
    // Sent after the touch and the text. With C in the mask its echo now passes the filter, which
    // the check of the waited flag below depends on.
    ASSERT_EQ(Kv7SendCommand(h, "calibrate", 0, 2000), 1);
    EXPECT_TRUE(Eventually([&] { return events.Count(REPORT_TPT) == 1; }));
    EXPECT_EQ(events.Count(REPORT_MSG), 0u);
    {
        // Released before the close: the close waits for the reader, which may be delivering a
        // report that takes this lock.
        std::lock_guard<std::mutex> lock(events.mutex);
        // The synchronous command's echo is the waited packet.
        bool waitedEcho = false;
        for (size_t i = 0; i < events.reportTypes.size(); ++i) {
            if (events.reportTypes[i] == REPORT_CMD && events.waited[i]) waitedEcho = true;
        }
        EXPECT_TRUE(waitedEcho);
    }
    Kv7Close(h);
}

TEST_F(EngineTest, FirmwareVersionFollowsTheProbeAnswer) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    // The answer to the probe decides which request follows it: 1 and 3 lead to 0x2105, 0 and 5 to
    // 0x2000. An answer of 5 shows that a nonzero value alone is not enough.
    struct Case {
        uint16_t probe;
        uint16_t expectCode;
    } cases[] = {{3, 0x2105}, {1, 0x2105}, {0, 0x2000}, {5, 0x2000}};
    for (const Case& c : cases) {
        // Cleared in each round so that the log holds exactly the two requests of one query: the
        // probe 0x2104 first, then the request chosen from its answer.
        device.ClearLog();
        device.SetProbeAnswer(c.probe);
        int answer = -1;
        EXPECT_EQ(Kv7QueryFirmwareVersion(h, PART_CAM1, &answer, 0, 2000), 1);
        EXPECT_EQ(answer, c.probe);
        EXPECT_EQ(device.RawCodes(), (std::vector<uint16_t>{0x2104, c.expectCode}));
    }
    Kv7Close(h);
}

TEST_F(EngineTest, RawReportsOneAtATime) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    uint8_t unanswered[64] = {1, FRAME_TEXT_LAST, 6, 0x34, 0x12};
    // The checksum runs over the four bytes from index 3, which are 0x34, 0x12, 0 and 0, so those
    // must be in place before this call.
    AppendCrc16(unanswered + 3, 4);
    // 99 is neither of the results 0 and 1, so it marks that the nested send has not run yet. The
    // hook is called repeatedly during a wait and must try the nested send once.
    int inner = 99, innerError = 0;
    events.onWait = [&](HKV7 handle) {
        if (inner != 99) return;
        uint8_t probe[64];
        Kv7BuildVersionProbe(PART_MAIN, probe);
        inner = Kv7SendRawReport(handle, probe, 64, 0, 100);
        // Read at once, inside the hook, because the outer send goes on and may change the last
        // error before the test could look at it.
        innerError = Kv7GetLastError();
    };
    EXPECT_EQ(Kv7SendRawReport(h, unanswered, 64, 0, 80), 0);  // never answered: times out
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(innerError, Kv70ErrDeviceBusy);
    events.onWait = nullptr;
    EXPECT_EQ(Kv7SendRawReport(h, unanswered, 64, 0, 20), 0);
    // A command that times out sets Kv70ErrTimeout, but a raw report does not, so for raw reports
    // the result 0 is the sign of a timeout.
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrNone);  // a raw timeout leaves no error

    uint8_t probe[64];
    Kv7BuildVersionProbe(PART_MAIN, probe);
    // Makes the next single write fail. If the failed send stayed registered as waiting, the
    // following one would be refused as busy instead of returning 1.
    world.FailWrites(1);
    EXPECT_EQ(Kv7SendRawReport(h, probe, 64, 0, 500), 0);
    EXPECT_EQ(Kv7SendRawReport(h, probe, 64, 0, 2000), 1);  // the failed write left nothing pending
    EXPECT_EQ(Kv7SendRawReport(h, probe, 10, 1, 0), 1);     // short buffers still send one report
    Kv7Close(h);
}

TEST_F(EngineTest, DownloadHoldsEverySendBack) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    ASSERT_GT(Kv7SendCommand(h, "instant_mode=T,5000", 1, 100), 0);
    const int modesBefore = device.InstantModeCount();
    world.SetDownloading(true);
    // The refusal value depends on the call: -1 for an asynchronous command, 0 for a synchronous
    // command and 0 for a raw report.
    EXPECT_EQ(Kv7SendCommand(h, "calibrate", 1, 100), -1);
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrFirmwareDownload);
    EXPECT_EQ(Kv7SendCommand(h, "calibrate", 0, 100), 0);
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrFirmwareDownload);
    uint8_t probe[64];
    Kv7BuildVersionProbe(PART_MAIN, probe);
    EXPECT_EQ(Kv7SendRawReport(h, probe, 64, 1, 0), 0);
    {
        std::lock_guard<std::mutex> lock(events.mutex);
        // Three sends were refused but the owner is told once, since the notice marks the change
        // of state and not every refusal. No tick has run, so it came from a send.
        EXPECT_EQ(events.downloads, std::vector<int>{1});
    }
    world.SetDownloading(false);
    // The timer's tenth tick notices the end and sets the mode again.
    for (int i = 0; i < 10; ++i) h->OnTimer();
    {
        std::lock_guard<std::mutex> lock(events.mutex);
        EXPECT_EQ(events.downloads, (std::vector<int>{1, 0}));
    }
    // An expiration of 5000 is refreshed after 35 ticks, so ten ticks cannot cause an ordinary
    // refresh. The one additional mode comes from the end of the download.
    EXPECT_TRUE(Eventually([&] { return device.InstantModeCount() == modesBefore + 1; }));
    EXPECT_GT(Kv7SendCommand(h, "calibrate", 1, 100), 0);
    Kv7Close(h);
}

TEST_F(EngineTest, InterceptedInstantModeTexts) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    // Letters are accepted in either case, unknown ones such as z are dropped, and the sent order
    // is fixed: MxGz becomes MGX. The expiration defaults to 5000 and may be hexadecimal (0x10 is
    // 16); the third value is read as hexadecimal even without a prefix.
    struct Case {
        const char* text;
        int mask, expiration;
        const char* sent;  // last instant mode the device saw afterwards
    } cases[] = {
        {"instant_mode=CT", 0x22, 5000, "instant_mode=CT,5000,0x00000000"},
        {"instant_mode=ct,2000,1F", 0x22, 2000, "instant_mode=CT,2000,0x0000001f"},
        {"instant_mode=MxGz,0x10,", 0x241, 16, "instant_mode=MGX,16,0x00000000"},
        {"instant_mode=T,0", 0x20, 0, "instant_mode=MGX,16,0x00000000"},  // 0: nothing sent
    };
    for (const Case& c : cases) {
        int result = Kv7SendCommand(h, c.text, 0, 100);
        EXPECT_GT(result, 0) << c.text;
        EXPECT_EQ(h->ReportMask(), c.mask) << c.text;
        EXPECT_EQ(h->Expiration(), c.expiration) << c.text;
        // The rows depend on their order. T,0 replaces the mask 0x241 by 0x20 but sends nothing,
        // so the device still shows the mode of the row before it.
        EXPECT_TRUE(Eventually([&] { return device.LastInstantMode() == c.sent; }))
            << c.text << " " << device.LastInstantMode();
    }
    // The last row left the expiration at 0, and without an expiration there is nothing to
    // refresh. Setting 5000 starts the timer again.
    EXPECT_FALSE(h->TimerRunning());
    ASSERT_GT(Kv7SetInstantMode(h, 0x20, 5000, -1), 0);
    EXPECT_TRUE(h->TimerRunning());
    // The refresh counts in these tests fit 70 percent of the expiration in ticks of 100 ms,
    // rounded down but at least 1: 5000 gives 3500 ms or 35 ticks, 1500 gives 10, and 100 gives 1.
    EXPECT_EQ(h->RefreshCount(), 35);

    // "?" goes to the device as it stands.
    device.ClearLog();
    EXPECT_EQ(Kv7SendCommand(h, "instant_mode=?", 0, 2000), 1);
    EXPECT_EQ(device.Commands().at(0).text, "instant_mode=?");
    Kv7Close(h);

    // On a handle that is not open the values are kept and the call fails.
    CKv7Handle closed(&platform);
    EXPECT_EQ(closed.SetInstantMode(0x20, 3000, -1), 0);
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrNoDevice);
    EXPECT_EQ(closed.Expiration(), 3000);
}

TEST_F(EngineTest, RefreshComesBeforeTheExpiration) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    struct Case {
        int expiration;
        int ticksBetween;  // ticks from one refresh to the next
    } cases[] = {{5000, 35}, {1000, 7}, {200, 1}, {142, 1}};
    for (const Case& c : cases) {
        ASSERT_GT(Kv7SetInstantMode(h, 0x20, static_cast<uint16_t>(c.expiration), -1), 0);
        ASSERT_TRUE(Eventually([&] { return device.InstantModeCount() > 0; }));
        device.ClearLog();
        for (int round = 0; round < 3; ++round) {
            // Starts at 1 and so runs one tick fewer than the interval: for 5000 that is 34 ticks
            // without a new mode, and the 35th, below, sends it. For an interval of 1 the loop
            // does not run at all.
            for (int i = 1; i < c.ticksBetween; ++i) h->OnTimer();
            EXPECT_EQ(device.InstantModeCount(), round) << c.expiration;
            h->OnTimer();
            EXPECT_TRUE(Eventually([&] { return device.InstantModeCount() == round + 1; })) << c.expiration;
        }
        // Every refresh reaches the device well inside the time it was given.
        EXPECT_LT(c.ticksBetween * 100, c.expiration) << c.expiration;
    }
    Kv7Close(h);
}

TEST_F(EngineTest, RawInputCanConsumeARead) {
    HKV7 h = Kv7Open(kVid, kPid, kMi, 0);
    ASSERT_NE(h, nullptr);
    // Static because the callback is a plain function, which cannot capture locals. Its value
    // survives a repeated run of the test, so it is set back to 0 before use.
    static std::atomic<int> offered{0};
    offered = 0;
    struct Consumer {
        // The table's calling convention: a lambda converts only to the default one on 32-bit.
        static int KV7_CALLBACK OnRawInput(HKV7, const uint8_t*, int length, void*) {
            ++offered;
            // A result of 1 consumes the read and 0 lets it go on to the assembler. Full 64-byte
            // reads are consumed here, so the later query ends without its answer.
            return length == 64 ? 1 : 0;
        }
    };
    Kv7HandleNotifyCallbacks t = Table(&events);
    t.OnRawInput = &Consumer::OnRawInput;
    Kv7SetNotifyCallbacks(h, &t);
    device.SendRaw(std::vector<uint8_t>(64, 0));
    ASSERT_TRUE(Eventually([&] { return offered.load() == 1; }));
    // A consumed read never reaches the assembler: the answer to this probe is lost with it.
    int answer = -1;
    EXPECT_EQ(Kv7QueryFirmwareVersion(h, PART_MAIN, &answer, 0, 100), 0);
    EXPECT_EQ(events.Count(REPORT_VER), 0u);
    Kv7Close(h);
}

TEST_F(EngineTest, DevicesOutsideThePreferredModelGetTablesOfTheirOwn) {
    SimDevice other;
    world.Plug(&other, "\\\\?\\hid#vid_1234&pid_0001#x", 0x1234, 0x0001, 0);
    HKV7 preferred = Kv7Open(kVid, kPid, kMi, 0);
    HKV7 second = Kv7Open(0x1234, 0x0001, 0, 0);
    ASSERT_TRUE(preferred && second);
    // The second device must not be counted in the common table, although both clients live in the
    // same process.
    EXPECT_EQ(TableOf(world).clientCount, 1);
    const std::vector<uint8_t> own = world.Memory("Kv70Handle@SHARED_MEMORY@%%?%hid#vid_1234&pid_0001#x");
    ASSERT_EQ(own.size(), sizeof(Kv7SharedClientTable));
    EXPECT_EQ(reinterpret_cast<const Kv7SharedClientTable*>(own.data())->clientCount, 1);
    Kv7Close(preferred);
    Kv7Close(second);
    EXPECT_TRUE(world.Memory(kTableMapping).empty());  // the last client lets the table go
}

class TwoClients : public EngineTest {
protected:
    // A second platform on the same world but with process id 200, so that one test process can
    // play two client processes.
    SimPlatform other{world, 200, true};
    Events otherEvents;
    HKV7 a = nullptr, b = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        a = OpenWithEvents();
        // The platform is switched for the open alone. A handle stays with the platform it was
        // opened under, so b belongs to process 200 even after the first platform is restored.
        Kv7SetPlatform(&other);
        b = Kv7Open(kVid, kPid, kMi, 0);
        Kv7SetPlatform(&platform);
        if (b) {
            Kv7HandleNotifyCallbacks t = Table(&otherEvents);
            Kv7SetNotifyCallbacks(b, &t);
        }
    }
    void TearDown() override {
        // Both handles must be closed before the base TearDown, which waits for the number of live
        // handles to reach 0. Either may be null if its open failed; closing null is allowed.
        Kv7Close(a);
        Kv7Close(b);
        EngineTest::TearDown();
    }
};

TEST_F(TwoClients, SlotsMasksAndPacketIds) {
    ASSERT_TRUE(a && b);
    Kv7SharedClientTable t = TableOf(world);
    EXPECT_EQ(t.clientCount, 2);
    EXPECT_EQ(a->Slot(), 0);
    EXPECT_EQ(b->Slot(), 1);
    EXPECT_EQ(t.slotProcessId[0], 100u);
    EXPECT_EQ(t.slotProcessId[1], 200u);
    EXPECT_TRUE(a->IsActiveClient());
    EXPECT_FALSE(b->IsActiveClient());

    ASSERT_GT(Kv7SetInstantMode(a, REPORT_MASK_TPT, 5000, -1), 0);
    ASSERT_GT(Kv7SetInstantMode(b, REPORT_MASK_MSG, 5000, -1), 0);
    // The device gets the union of both masks, T from a and M from b, whichever client sends it.
    // Each client then filters by its own mask. rfind with position 0 compares the start of the
    // text, so the third value is left open.
    EXPECT_TRUE(Eventually([&] { return device.LastInstantMode().rfind("instant_mode=MT,5000", 0) == 0; }))
        << device.LastInstantMode();
    device.SendTouch(PART_MAIN, 1, {{{1, 2, 3, 4, 2}}});
    device.SendTextMessage("MAIN", "hi");
    EXPECT_TRUE(
        Eventually([&] { return events.Count(REPORT_TPT) == 1 && otherEvents.Count(REPORT_MSG) == 1; }));
    EXPECT_EQ(events.Count(REPORT_MSG), 0u);
    EXPECT_EQ(otherEvents.Count(REPORT_TPT), 0u);

    // Packet ids come from the shared counter: no repeats within 255 sends of both clients.
    device.ClearLog();
    std::vector<int> ids;
    for (int i = 0; i < 255; ++i) ids.push_back(Kv7SendCommand(i % 2 ? a : b, "quiet", 1, 100));
    // The sends above have already used some ids, so these 255 pass the wrap: starting at 3, say,
    // they run 3 to 255 and then 1 and 2. Since 0 is skipped, the sorted list starts at 1 and ends
    // at 255 without a repeat.
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.front(), 1);
    EXPECT_EQ(sorted.back(), 255);
}

TEST_F(TwoClients, ForegroundAndSweep) {
    ASSERT_TRUE(a && b);
    ASSERT_GT(Kv7SetInstantMode(a, REPORT_MASK_TPT, 5000, -1), 0);
    ASSERT_GT(Kv7SetInstantMode(b, REPORT_MASK_MSG, 5000, 0x3F), 0);
    // The foreground moves to b's process: b's tenth tick makes it active and sends its mode.
    world.SetForeground(200);
    device.ClearLog();
    for (int i = 0; i < 10; ++i) b->OnTimer();
    EXPECT_EQ(TableOf(world).activeSlot, 1);
    EXPECT_TRUE(Eventually([&] { return device.InstantModeCount() == 1; }));
    // The letters are still the union of both clients, but the third value is that of the active
    // client, here the 0x3F that b set. b's own refresh is due after 35 ticks, so it cannot be the
    // source.
    EXPECT_EQ(device.LastInstantMode(), "instant_mode=MT,5000,0x0000003f");
    // The foreground in a process without a client changes nothing.
    world.SetForeground(999);
    for (int i = 0; i < 10; ++i) a->OnTimer();
    EXPECT_EQ(TableOf(world).activeSlot, 1);

    // b's process ends without closing: a's next sweep frees its slot.
    world.SetAlive(200, false);
    for (int i = 0; i < 10; ++i) a->OnTimer();
    Kv7SharedClientTable t = TableOf(world);
    EXPECT_EQ(t.clientCount, 1);
    EXPECT_EQ(t.slotMask[1], kFreeSlot);
    EXPECT_EQ(t.slotProcessId[1], 0u);
    // Freeing the active slot leaves no slot active. The remaining client a still counts as
    // active, although activeSlot does not name its slot 0.
    EXPECT_EQ(t.activeSlot, -1);
    EXPECT_TRUE(a->IsActiveClient());
}

TEST_F(EngineTest, TenthTickDutiesNeedARefreshCountOfTenOrMore) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    // Declared in the test, so the handle g that was opened under it must be closed before the
    // test returns.
    SimPlatform gone{world, 300, true};
    Kv7SetPlatform(&gone);
    HKV7 g = Kv7Open(kVid, kPid, kMi, 0);
    Kv7SetPlatform(&platform);
    ASSERT_NE(g, nullptr);
    world.SetAlive(300, false);
    ASSERT_GT(Kv7SetInstantMode(h, 0x20, 1000, -1), 0);  // refresh every 7 ticks
    // The tick count starts again at each refresh. With 7 ticks it is reset at 7, 14, 21, 28 and
    // 35 and never gets to ten, so the dead process keeps its slot and the count stays 2.
    for (int i = 0; i < 40; ++i) h->OnTimer();
    EXPECT_EQ(TableOf(world).clientCount, 2);
    ASSERT_GT(Kv7SetInstantMode(h, 0x20, 1500, -1), 0);  // 10 ticks: the sweep runs
    for (int i = 0; i < 10; ++i) h->OnTimer();
    EXPECT_EQ(TableOf(world).clientCount, 1);
    Kv7Close(h);
    Kv7Close(g);
}

TEST_F(EngineTest, UnplugEndsWaitsAndReportsTheLossOnce) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    std::thread::id lostOn;
    events.onLost = [&](HKV7) { lostOn = std::this_thread::get_id(); };
    bool unplugged = false;
    // Unplugging from the wait callback guarantees that the command is already waiting. The flag
    // is needed because the callback is called again while the wait lasts.
    events.onWait = [&](HKV7) {
        if (!unplugged) {
            unplugged = true;
            world.Unplug(&device);
        }
    };
    EXPECT_EQ(Kv7SendCommand(h, "quiet", 0, 5000), 0);
    // A wait cut short by the loss of the device reports the same error as one that runs out of
    // time.
    EXPECT_EQ(Kv7GetLastError(), Kv70ErrTimeout);
    EXPECT_TRUE(Eventually([&] { return events.lost.load() == 1; }));
    EXPECT_NE(lostOn, std::this_thread::get_id());
    Kv7Close(h);
    EXPECT_EQ(events.lost.load(), 1);
}

TEST_F(EngineTest, ClosingFromInsideCallbacks) {
    // From a report on the read thread.
    {
        HKV7 h = OpenWithEvents();
        ASSERT_NE(h, nullptr);
        ASSERT_GT(Kv7SetInstantMode(h, 0x20, 5000, -1), 0);
        std::atomic<int> closes{0};
        // Five touches are sent but the first report closes the handle. The count of 1 checked
        // below shows that no further report is delivered once a callback has closed it.
        events.onReport = [&](HKV7 handle) {
            if (closes++ == 0) Kv7Close(handle);
        };
        for (int i = 0; i < 5; ++i)
            device.SendTouch(PART_MAIN, static_cast<uint16_t>(i), {{{1, 2, 3, 4, 2}}});
        EXPECT_TRUE(Eventually([&] { return CKv7Handle::LiveHandles() == 0; }));
        EXPECT_EQ(closes.load(), 1);
        events.onReport = nullptr;
    }
    // From the loss of the device.
    {
        SimDevice second;
        world.Plug(&second, "second", kVid, 0x3200, kMi);
        HKV7 h = Kv7Open(kVid, 0x3200, kMi, 0);
        ASSERT_NE(h, nullptr);
        Events e;
        e.onLost = [](HKV7 handle) { Kv7Close(handle); };
        Kv7HandleNotifyCallbacks t = Table(&e);
        Kv7SetNotifyCallbacks(h, &t);
        world.Unplug(&second);
        // The handle must be gone before this block ends, because e and the second device are
        // locals that it could still use.
        EXPECT_TRUE(Eventually([&] { return CKv7Handle::LiveHandles() == 0; }));
    }
    // From a synchronous wait on the calling thread: the call ends and then the handle goes.
    {
        world.Plug(&device, kPath, kVid, kPid, kMi);
        HKV7 h = OpenWithEvents();
        ASSERT_NE(h, nullptr);
        // Closing here cannot free the handle at once, as the send further up the same stack still
        // uses it. The transport is checked right after the call returns, without polling, so the
        // closing must be complete by then.
        events.onWait = [](HKV7 handle) { Kv7Close(handle); };
        EXPECT_EQ(Kv7SendCommand(h, "quiet", 0, 5000), 0);
        events.onWait = nullptr;
        EXPECT_EQ(world.OpenTransports(), 0);
    }
    // From the download notice on the timer thread.
    {
        SimPlatform timed{world, 100, /*manualTimer=*/false};
        Kv7SetPlatform(&timed);
        HKV7 h = OpenWithEvents();
        ASSERT_NE(h, nullptr);
        // No command is sent in this block, so the timer's ticks have to discover the download,
        // and the close runs on the timer's own thread.
        events.onDownload = [](HKV7 handle) { Kv7Close(handle); };
        world.SetDownloading(true);
        EXPECT_TRUE(Eventually([&] { return CKv7Handle::LiveHandles() == 0; }));
        world.SetDownloading(false);
        events.onDownload = nullptr;
        Kv7SetPlatform(&platform);
    }
}

// The timer thread and two callers send at once: every packet reaches the device whole.
TEST_F(EngineTest, ConcurrentSendersNeverInterleaveReports) {
    SimPlatform timed{world, 100, /*manualTimer=*/false};
    Kv7SetPlatform(&timed);
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    ASSERT_GT(Kv7SetInstantMode(h, 0x20, 100, -1), 0);  // refresh on every tick
    // A text of more than 150 characters does not fit one 64-byte report, so every command spans
    // several. Mixing in a report of another sender would spoil the reassembled text.
    const std::string longText(150, 'L');
    auto sender = [&](char tag) {
        for (int i = 0; i < 40; ++i) {
            std::string text = std::string(1, tag) + longText + std::to_string(i);
            EXPECT_GT(Kv7SendCommand(h, text.c_str(), 1, 100), 0);
        }
    };
    std::thread one(sender, 'a'), two(sender, 'b');
    one.join();
    two.join();
    // Leaves time for about two more ticks of 100 ms, so that the log also holds refreshes besides
    // the mode set at the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Kv7Close(h);
    int intact = 0;
    for (const auto& c : device.Commands()) {
        // The length and the first letter pick out the senders' texts and leave out the shorter
        // instant modes of the timer. Two senders with 40 commands each make 80.
        if (c.text.size() > 150 && (c.text[0] == 'a' || c.text[0] == 'b')) ++intact;
    }
    EXPECT_EQ(intact, 80);
    EXPECT_GT(device.InstantModeCount(), 1);
}

// A mode's send that the device is slow to take holds no lock that the read thread needs: reports
// pass the filter and reach the owner meanwhile, and the mask can be read.
TEST_F(EngineTest, ReportsPassWhileAModeIsBeingSent) {
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    ASSERT_GT(Kv7SetInstantMode(h, REPORT_MASK_TPT, 5000, -1), 0);
    // The setting call blocks while writes are held, so it needs a thread of its own. The writes
    // must be released before the join, or the join would wait for ever.
    world.HoldWrites(true);
    std::thread sender(
        [&] { EXPECT_EQ(Kv7SetInstantMode(h, REPORT_MASK_TPT | REPORT_MASK_MSG, 5000, -1), 1); });
    ASSERT_TRUE(Eventually([&] { return world.HeldWriters() == 1; }));
    device.SendTouch(PART_CAM1, 1, {{{10, 20, 3, 4, 2}}});
    EXPECT_TRUE(Eventually([&] { return events.Count(REPORT_TPT) == 1; }));
    // The new mask is readable although its send has not finished, so it is stored before the
    // write and not after it.
    EXPECT_EQ(h->ReportMask(), REPORT_MASK_TPT | REPORT_MASK_MSG);
    EXPECT_EQ(world.HeldWriters(), 1);  // the send was still waiting all along
    world.HoldWrites(false);
    sender.join();
    EXPECT_TRUE(Eventually([&] { return device.LastInstantMode().rfind("instant_mode=MT,5000", 0) == 0; }))
        << device.LastInstantMode();
    Kv7Close(h);
}

// Modes set from two threads while the timer refreshes: the device ends with the last mode set.
TEST_F(EngineTest, ARefreshNeverOvertakesANewerMode) {
    SimPlatform timed{world, 100, /*manualTimer=*/false};
    Kv7SetPlatform(&timed);
    HKV7 h = OpenWithEvents();
    ASSERT_NE(h, nullptr);
    ASSERT_GT(Kv7SetInstantMode(h, REPORT_MASK_MSG, 100, -1), 0);  // refresh on every tick
    // Thirty rounds of at least 7 ms take 210 ms or more, long enough for ticks of 100 ms to fall
    // between and during the sets.
    for (int i = 0; i < 30; ++i) {
        const int mask = (i % 2) ? REPORT_MASK_TPT : REPORT_MASK_GST;
        ASSERT_EQ(Kv7SetInstantMode(h, mask, 100, -1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    // Both the letters MT and the 5000 differ from every mode set in the loop, so a stale refresh
    // arriving last would be visible in the text. The check follows the close.
    ASSERT_EQ(Kv7SetInstantMode(h, REPORT_MASK_MSG | REPORT_MASK_TPT, 5000, -1), 1);
    Kv7Close(h);
    EXPECT_EQ(device.LastInstantMode().rfind("instant_mode=MT,5000", 0), 0u) << device.LastInstantMode();
}

}  // namespace
