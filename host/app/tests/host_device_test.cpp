// The main window's touch-sensor role over a scripted binding: the open and its retries (every
// second while absent, two seconds after a loss, the lost frame closed before the next open), the
// commands only while connected, the touch-seen second, and the order at start and at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "HostDevice.h"

namespace {

using ScriboraHost::CHostDevice;

// The binding as the library behaves: an open of an open device answers TRUE with no notice; a
// loss leaves the device open until it is closed.
class ScriptedDevice : public CKv70DeviceCtrlDll {
public:
    bool present = false;
    bool open = false;
    IKv70Notify* listener = nullptr;
    std::vector<std::string> log;

    BOOL Create(IKv70Notify* l) override {
        listener = l;
        log.push_back("create");
        return TRUE;
    }
    void Destroy() override { log.push_back("destroy"); }
    BOOL IsOpen() override { return open; }
    BOOL Open() override {
        log.push_back("open");
        if (open) return TRUE;
        if (!present) return FALSE;
        open = true;
        listener->OnDeviceOpen("frame");
        return TRUE;
    }
    BOOL Close(BOOL notify) override {
        log.push_back(notify ? "close(notify)" : "close");
        open = false;
        return TRUE;
    }
    void UseTopMostApplication(BOOL use) override { log.push_back(use ? "topmost" : "not topmost"); }
    int SendCommand(const char* text, BOOL async, int timeout) override {
        log.push_back(std::string("send ") + text + (async ? " async " : " sync ") + std::to_string(timeout));
        return 1;
    }
    void SetTargetMonitor(int index) override { log.push_back("monitor " + std::to_string(index)); }
    void Unplug() { listener->OnDeviceClose("frame"); }  // the library keeps the device open
};

class Site : public ScriboraHost::IHostDeviceSite {
public:
    bool drawing = false;
    std::vector<std::string> timers;
    int reports = 0;
    UINT reopenPeriod = 0;

    void StartTimer(UINT id, UINT ms) override {
        timers.push_back("start " + std::to_string(id) + " " + std::to_string(ms));
        if (id == CHostDevice::kTimerReopen) reopenPeriod = ms;
    }
    void StopTimer(UINT id) override {
        timers.push_back("stop " + std::to_string(id));
        if (id == CHostDevice::kTimerReopen) reopenPeriod = 0;
    }
    bool IsDrawingToolCurrent() override { return drawing; }
    void OnTouchPoints(const char*, WORD, int, const Kv70TouchPoints*) override { ++reports; }
};

using Log = std::vector<std::string>;
const std::string kInstantMode = "send instant_mode=CT,5000,0x00000000 async 1000";

TEST(HostDevice, AbsentFrameIsRetriedEverySecondAndOpensWithTheDrawingMode) {
    ScriptedDevice device;
    Site site;
    site.drawing = true;
    CHostDevice role(device, site);
    role.Start();
    // Top-most whether or not the frame opened.
    EXPECT_EQ(device.log, (Log{"create", "open", "topmost"}));
    EXPECT_EQ(site.reopenPeriod, 1000u);
    EXPECT_FALSE(role.IsConnected());

    device.log.clear();
    EXPECT_TRUE(role.OnTimer(CHostDevice::kTimerReopen));
    EXPECT_EQ(site.reopenPeriod, 1000u) << "a failed retry keeps the timer";
    role.SendCommand(L"app=scribora_mode=1", TRUE);  // not connected: nothing goes out

    device.present = true;
    EXPECT_TRUE(role.OnTimer(CHostDevice::kTimerReopen));
    EXPECT_EQ(site.reopenPeriod, 0u);
    EXPECT_TRUE(role.IsConnected());
    EXPECT_EQ(device.log, (Log{"open", "open", kInstantMode}));

    // Without a drawing tool nothing is sent at the open.
    ScriptedDevice quiet;
    quiet.present = true;
    Site selectSite;
    CHostDevice selectRole(quiet, selectSite);
    selectRole.Start();
    EXPECT_EQ(quiet.log, (Log{"create", "open", "topmost"}));
    EXPECT_TRUE(selectSite.timers.empty());
    EXPECT_TRUE(selectRole.IsConnected());
}

TEST(HostDevice, LostFrameIsClosedAndReopenedTwoSecondsLaterWithItsModeAgain) {
    ScriptedDevice device;
    device.present = true;
    Site site;
    site.drawing = true;
    CHostDevice role(device, site);
    role.Start();
    ASSERT_TRUE(role.IsConnected());

    device.log.clear();
    device.Unplug();
    EXPECT_FALSE(role.IsConnected());
    EXPECT_EQ(site.reopenPeriod, 2000u);
    role.SendCommand(L"app=scribora_mode=1", TRUE);  // lost: nothing goes out

    role.OnTimer(CHostDevice::kTimerReopen);
    // The library would answer the open of the lost handle with TRUE and no notice.
    EXPECT_EQ(device.log, (Log{"close", "open", kInstantMode}));
    EXPECT_TRUE(role.IsConnected());
    EXPECT_EQ(site.reopenPeriod, 0u);
}

TEST(HostDevice, CommandsGoOutInTheThreadCodePageOnlyWhileConnected) {
    ScriptedDevice device;
    device.present = true;
    Site site;
    CHostDevice role(device, site);
    role.Start();
    device.log.clear();
    role.SendCommand(L"instant_mode=C,5000,0x00", TRUE);
    role.SendCommand(L"app=scribora_mode=0", FALSE);
    role.SetTargetMonitor(1);
    EXPECT_EQ(device.log, (Log{"send instant_mode=C,5000,0x00 async 1000",
                               "send app=scribora_mode=0 sync 1000", "monitor 1"}));
    EXPECT_EQ(ScriboraHost::ToThreadAnsi(L"app=scribora_mode=3"), "app=scribora_mode=3");
    EXPECT_EQ(ScriboraHost::ToThreadAnsi(L""), "");
}

TEST(HostDevice, TouchingLastsUntilTheSecondAfterTheLastReport) {
    ScriptedDevice device;
    device.present = true;
    Site site;
    CHostDevice role(device, site);
    role.Start();
    const Kv70TouchPoint points[2] = {{10, 10, 1, 1, Kv70TouchDown}, {10, 10, 1, 1, Kv70TouchDown}};
    const Kv70TouchPoints report{2, points};

    EXPECT_FALSE(role.IsTouching());
    role.OnTPT("frame", 1, 1, &report);
    role.OnTPT("frame", 2, 1, &report);
    EXPECT_EQ(site.reports, 2);
    EXPECT_TRUE(role.IsTouching());
    // Each report restarts the one-second timer.
    EXPECT_EQ(site.timers, (Log{"start 200 1000", "start 200 1000"}));
    EXPECT_TRUE(role.OnTimer(CHostDevice::kTimerTouchSeen));
    EXPECT_FALSE(role.IsTouching());
    EXPECT_EQ(site.timers.back(), "stop 200");
    EXPECT_FALSE(role.OnTimer(300));

    // Touching needs the connection too.
    role.OnTPT("frame", 3, 1, &report);
    device.Unplug();
    EXPECT_FALSE(role.IsTouching());
}

TEST(HostDevice, StopClosesWithoutNoticeThenGivesUpTheBinding) {
    ScriptedDevice device;
    device.present = true;
    Site site;
    CHostDevice role(device, site);
    role.Start();
    device.log.clear();
    role.Stop();
    EXPECT_EQ(device.log, (Log{"close", "destroy"}));
    EXPECT_FALSE(role.IsConnected());
}

}  // namespace
