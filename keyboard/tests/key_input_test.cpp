#include "KeyInput.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tastiq;

namespace {

// A US layout; '1' may be asked to need Shift, as on layouts with the digits shifted.
bool g_shiftedDigits = false;
std::uint16_t UsScan(wchar_t ch) {
    if (ch == L'`') return 0xFFFF;
    if (ch == L'1' && g_shiftedDigits) return 0x0131;
    if (ch >= L'a' && ch <= L'z') return static_cast<std::uint16_t>(ch - L'a' + 'A');
    if (ch >= L'0' && ch <= L'9') return static_cast<std::uint16_t>(ch);
    return 0x00BA;
}

// Key ids of the face.
constexpr FaceKey kOne{2, 0, 2}, kQ{1, 1, 16}, kA{1, 2, 31}, kC{3, 3, 47}, kShiftKey{0, 3, 44},
    kCtrlKey{0, 4, 57}, kHangulKey{5, 4, 62}, kCapsKey{0, 2, 30}, kFnKey{11, 4, 68}, kF5{6, kFunctionRow, 6},
    kLeft{8, 4, 65}, kUp{11, 3, 55}, kDelete{14, 1, 29}, kHome{0 | kExtentFlag, 0 | kExtentFlag, 80},
    kBackquote{1, 0, 1};

class RecordingHost : public IKeyInputHost {
public:
    std::vector<std::string> sent;
    std::map<unsigned, unsigned> timers;  // id -> period
    std::map<unsigned, unsigned> due;     // id -> time
    unsigned now = 0;
    int idleResets = 0;
    int repaints = 0;
    FaceKey next;
    bool hasNext = false;

    void SendKeyEvent(const KeyEvent& e) override {
        char text[40];
        std::snprintf(text, sizeof text, "%02X%s%s", e.vk, e.release ? " up" : " down",
                      e.extended ? " ext" : "");
        sent.push_back(text);
    }
    void SendDeviceText(const std::string& text) override { sent.push_back(text); }
    unsigned MapVkToScanEx(std::uint8_t vk) override {
        static const std::map<unsigned, unsigned> scans = {
            {0x10, 0x2A},   {0x11, 0x1D},   {0x12, 0x38},   {0x31, 0x02},   {0x43, 0x2E}, {0x41, 0x1E},
            {0x51, 0x10},   {0x74, 0x3F},   {0x14, 0x3A},   {0x25, 0xE04B}, {0x26, 0x48}, {0x27, 0xE04D},
            {0x28, 0xE050}, {0x2E, 0xE053}, {0x24, 0xE047}, {0x64, 0x4B}};
        const auto it = scans.find(vk);
        return it == scans.end() ? 0 : it->second;
    }
    void StartTimer(unsigned id, unsigned ms) override {
        timers[id] = ms;
        due[id] = now + ms;
    }
    void StopTimer(unsigned id) override {
        timers.erase(id);
        due.erase(id);
    }
    void ResetIdle() override { ++idleResets; }
    void Repaint() override { ++repaints; }
    bool FindKeyAt(float, float, FaceKey& key) override {
        if (!hasNext) return false;
        key = next;
        return true;
    }
    void ScreenToFace(long x, long y, float& fx, float& fy) override {
        fx = static_cast<float>(x);
        fy = static_cast<float>(y);
    }

    // Runs the timers up to time t in due order, as WM_TIMER would.
    void Advance(CKeyInput& input, unsigned t) {
        for (;;) {
            unsigned id = 0, when = t + 1;
            for (const auto& [i, d] : due) {
                if (d < when) when = d, id = i;
            }
            if (when > t) break;
            now = when;
            due[id] = when + timers[id];
            input.OnTimer(id);
        }
        now = t;
    }
};

struct Fixture {
    Fixture() : tables(UsScan), input(tables, state, host) {}
    void Press(FaceKey key) {
        host.next = key;
        host.hasNext = true;
        input.PressKeyAt(0, 0);
    }
    void Click(FaceKey key) {
        Press(key);
        input.ReleaseKey();
    }
    CKeyTables tables;
    KeyState state;
    RecordingHost host;
    CKeyInput input;
};

using Log = std::vector<std::string>;

}  // namespace

TEST(KeyInput, LatchedModifiersApplyToOneKey) {
    {
        Fixture f;
        f.Click(kShiftKey);
        EXPECT_TRUE(f.state.shiftLatch);
        f.Click(kOne);
        EXPECT_EQ(f.host.sent, (Log{"10 down", "31 down", "10 up", "31 up"}));
        EXPECT_FALSE(f.state.shiftLatch);
        EXPECT_EQ(f.state.pressedColumn, -1);
        EXPECT_EQ(f.input.PressedIndex(), -1);
    }
    {
        Fixture f;  // Shift twice: down, up, nothing else
        f.Click(kShiftKey);
        f.Click(kShiftKey);
        EXPECT_EQ(f.host.sent, (Log{"10 down", "10 up"}));
        EXPECT_FALSE(f.state.shiftLatch);
    }
    {
        Fixture f;  // Caps: down and up at once, latches released after it; no repeat
        f.Click(kCtrlKey);
        f.Press(kCapsKey);
        EXPECT_EQ(f.input.RepeatTimer(), 0u);
        f.host.Advance(f.input, 1000);
        f.input.ReleaseKey();
        EXPECT_EQ(f.host.sent, (Log{"11 down", "14 down", "14 up", "11 up"}));
    }
    {
        Fixture f;  // Fn sends nothing; F5 then sends VK_F5
        f.Click(kFnKey);
        EXPECT_TRUE(f.state.fnLatch);
        EXPECT_TRUE(f.host.sent.empty());
        f.Click(kF5);
        EXPECT_EQ(f.host.sent, (Log{"74 down", "74 up"}));
    }
}

TEST(KeyInput, HoldingRepeatsAfterTheDelay) {
    for (const FaceKey key : {kA, kHangulKey}) {
        Fixture f;
        f.Press(key);
        f.host.Advance(f.input, 1000);
        f.input.ReleaseKey();
        const std::string down = key.column == kA.column ? "41 down" : "15 down";
        int downs = 0;
        for (const auto& s : f.host.sent) downs += s == down;
        // One press, then repeats at 530, 560, ... 980 ms.
        EXPECT_EQ(downs, 17) << down;
        EXPECT_TRUE(f.host.timers.empty());
        EXPECT_EQ(f.input.RepeatTimer(), 0u);
    }
    Fixture f;  // the first repeat comes only after 500 ms
    f.Press(kA);
    f.host.Advance(f.input, 529);
    EXPECT_EQ(f.host.sent, (Log{"41 down"}));
    f.host.Advance(f.input, 530);
    EXPECT_EQ(f.host.sent.size(), 2u);
    f.input.ReleaseKey();
    EXPECT_EQ(f.host.sent.back(), "41 up");
}

TEST(KeyInput, DevicePathSendsKeyboardTexts) {
    {
        Fixture f;
        f.input.SetDeviceKeyboard(true);
        f.Click(kCtrlKey);
        f.Click(kC);
        EXPECT_EQ(f.host.sent, (Log{"keyboard=01,00", "keyboard=01,06", "keyboard=00,00", "keyboard=00,00"}));
        EXPECT_EQ(f.input.DeviceModifiers(), 0);
    }
    {
        Fixture f;
        f.input.SetDeviceKeyboard(true);
        f.Click(kHangulKey);
        // down, up at once (a toggle), then the release of the face key sends nothing more
        EXPECT_EQ(f.host.sent, (Log{"keyboard=00,90", "keyboard=00,00"}));
    }
    {
        Fixture f;  // navigation keys are not keypad digits
        f.input.SetDeviceKeyboard(true);
        f.Click(kLeft);
        f.Click(kDelete);
        f.Click(kHome);
        f.Click(kUp);  // a system that leaves out the extended prefix
        EXPECT_EQ(f.host.sent, (Log{"keyboard=00,50", "keyboard=00,00", "keyboard=00,4C", "keyboard=00,00",
                                    "keyboard=00,4A", "keyboard=00,00", "keyboard=00,52", "keyboard=00,00"}));
    }
}

TEST(KeyInput, TheWholeKeyScanValueIsSent) {
    g_shiftedDigits = true;
    Fixture f;
    g_shiftedDigits = false;
    f.Click(kOne);  // the layout's Shift comes around the key's press
    EXPECT_EQ(f.host.sent, (Log{"10 down", "31 down", "10 up", "31 up"}));
    f.host.sent.clear();
    f.Click(kShiftKey);  // latched Shift is not sent twice
    f.Click(kOne);
    EXPECT_EQ(f.host.sent, (Log{"10 down", "31 down", "10 up", "31 up"}));
    f.host.sent.clear();
    f.Click(kBackquote);  // no key in the layout: nothing at all
    EXPECT_TRUE(f.host.sent.empty());
    f.input.SetDeviceKeyboard(true);
    f.Click(kOne);
    f.Click(kBackquote);
    EXPECT_EQ(f.host.sent, (Log{"keyboard=02,1E", "keyboard=00,00"}));
    f.input.SetDeviceKeyboard(false);
    f.host.sent.clear();
    f.Click(kLeft);  // extended keys say so
    f.Click(kUp);
    EXPECT_EQ(f.host.sent, (Log{"25 down ext", "25 up ext", "26 down ext", "26 up ext"}));
}

TEST(KeyInput, TouchContacts) {
    Fixture f;
    f.input.SetUseHidTpt(true);
    f.host.next = kQ;
    f.host.hasNext = true;
    const TouchContact onlyFirst[] = {{0, 2, 5, 5, 1, 1}};
    f.input.OnTouchPoints(onlyFirst);
    EXPECT_TRUE(f.host.sent.empty());

    const TouchContact first[] = {{0, 0, 0, 0, 0, 0}, {1, 2, 5, 5, 1, 1}};
    f.input.OnTouchPoints(first);
    EXPECT_EQ(f.host.sent, (Log{"51 down"}));
    f.host.next = kA;
    const TouchContact second[] = {{0, 0, 0, 0, 0, 0}, {1, 1, 5, 5, 1, 1}, {2, 2, 9, 9, 1, 1}};
    f.input.OnTouchPoints(second);
    EXPECT_EQ(f.host.sent, (Log{"51 down", "51 up", "41 down"}));
    EXPECT_EQ(f.input.TrackedContact(), 2);
    const TouchContact firstUp[] = {{0, 0, 0, 0, 0, 0}, {1, 4, 5, 5, 1, 1}};
    f.input.OnTouchPoints(firstUp);  // not the tracked contact
    EXPECT_EQ(f.host.sent.size(), 3u);
    const TouchContact secondUp[] = {{0, 0, 0, 0, 0, 0}, {2, 4, 9, 9, 1, 1}};
    f.input.OnTouchPoints(secondUp);
    EXPECT_EQ(f.host.sent.back(), "41 up");

    f.input.SetUseHidTpt(false);
    f.input.OnTouchPoints(first);
    EXPECT_EQ(f.host.sent.size(), 4u);
}

TEST(KeyInput, PhysicalKeysAreMirroredWithoutSending) {
    Fixture f;
    f.input.OnHookKey(kMsgKeyDown, 0xA2);  // left Ctrl: its latch is mirrored
    EXPECT_TRUE(f.state.ctrlLatch);
    f.input.OnHookKey(kMsgKeyUp, 0xA2);
    EXPECT_FALSE(f.state.ctrlLatch);
    f.input.OnHookKey(kMsgKeyDown, 0x51);  // a key of the face: not the face's pressed key
    EXPECT_EQ(f.state.pressedColumn, -1);
    EXPECT_EQ(f.input.PressedIndex(), -1);
    f.input.OnHookKey(kMsgKeyUp, 0x51);
    f.input.OnHookKey(kMsgKeyDown, 0x77);  // not on the face
    EXPECT_EQ(f.state.pressedColumn, -1);
    EXPECT_TRUE(f.host.sent.empty());
}

// Per virtual key, whether the last event sent left it down, and the number of downs and ups.
struct KeyTally {
    int downs = 0, ups = 0;
    bool down = false;
};
std::map<std::string, KeyTally> Tally(const Log& sent) {
    std::map<std::string, KeyTally> tally;
    for (const std::string& s : sent) {
        KeyTally& t = tally[s.substr(0, 2)];
        const bool up = s.find(" up") != std::string::npos;
        (up ? t.ups : t.downs) += 1;
        t.down = !up;
    }
    return tally;
}

TEST(KeyInput, PhysicalKeysNeverTakeOverTheHeldFaceKey) {
    struct Step {
        unsigned at;  // ms after the face press
        unsigned message;
        std::uint16_t vk;
    };
    struct Case {
        const char* name;
        std::vector<Step> physical;
    } cases[] = {
        {"left Shift pressed and released", {{100, kMsgKeyDown, 0xA0}, {700, kMsgKeyUp, 0xA0}}},
        {"Shift still held at the release", {{600, kMsgKeyDown, 0xA1}}},
        {"a key of the face", {{520, kMsgKeyDown, 0x51}, {580, kMsgKeyUp, 0x51}}},
        {"Ctrl with a key off the face",
         {{100, kMsgSysKeyDown, 0xA2},
          {200, kMsgKeyDown, 0x77},
          {650, kMsgKeyUp, 0x77},
          {660, kMsgSysKeyUp, 0xA2}}},
        {"a key up alone", {{540, kMsgKeyUp, 0x10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Press(kA);
        for (const Step& s : c.physical) {
            f.host.Advance(f.input, s.at);
            f.input.OnHookKey(s.message, s.vk);
        }
        f.host.Advance(f.input, 1000);
        f.input.ReleaseKey();
        const auto tally = Tally(f.host.sent);
        ASSERT_EQ(tally.count("41"), 1u);
        EXPECT_EQ(tally.at("41").downs, 17);  // the press and its repeats, as without the keys
        EXPECT_EQ(tally.at("41").ups, 1);
        EXPECT_FALSE(tally.at("41").down);
        EXPECT_EQ(tally.size(), 1u) << "a physical key was sent";
        EXPECT_TRUE(f.host.timers.empty());
        EXPECT_EQ(f.state.pressedColumn, -1);
    }
}

TEST(KeyInput, OnlyModifiersTheFaceSentDownAreSentUp) {
    {
        Fixture f;  // a physical Shift held while a face key is clicked: no Shift up of ours
        f.input.OnHookKey(kMsgKeyDown, 0xA0);
        f.Click(kOne);
        f.input.OnHookKey(kMsgKeyUp, 0xA0);
        EXPECT_EQ(f.host.sent, (Log{"31 down", "31 up"}));
    }
    {
        Fixture f;  // latched on the face, then the physical Shift pressed and released: the
                    // system's Shift is up again, and it is not sent up a second time
        f.Click(kShiftKey);
        f.input.OnHookKey(kMsgKeyDown, 0xA0);
        f.input.OnHookKey(kMsgKeyUp, 0xA0);
        EXPECT_FALSE(f.state.shiftLatch);
        f.Click(kA);
        EXPECT_EQ(f.host.sent, (Log{"10 down", "41 down", "41 up"}));
    }
    {
        Fixture f;  // a physical Ctrl latches; the face's Ctrl then clears it without an up
        f.input.OnHookKey(kMsgKeyDown, 0xA2);
        f.Click(kCtrlKey);
        EXPECT_FALSE(f.state.ctrlLatch);
        EXPECT_TRUE(f.host.sent.empty());
    }
}

TEST(KeyInput, EveryKeyTheKeyboardHoldsIsReleasedOnceWhenItStops) {
    struct Case {
        const char* name;
        bool device;  // keys go to the frame
        bool lost;    // the frame is lost, else the keyboard stops
        Log latched;  // after Shift and Ctrl latched on the face and a physical Win
        Log held;     // after the A key held into its repeat
    } cases[] = {
        {"the keyboard stops", false, false, {"10 down", "11 down", "10 up", "11 up"}, {"41 down", "41 up"}},
        // The modifiers went through the system, not the frame: they stay latched.
        {"the frame is lost", false, true, {"10 down", "11 down"}, {"41 down", "41 up"}},
        {"the frame is lost, keys going to it",
         true,
         true,
         {"keyboard=02,00", "keyboard=03,00", "keyboard=00,00", "keyboard=00,00"},
         {"keyboard=00,04", "keyboard=00,00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stop = [&](CKeyInput& in) { c.lost ? in.OnDeviceLost() : in.ReleaseAll(); };
        Fixture f;
        f.input.SetDeviceKeyboard(c.device);
        f.Click(kShiftKey);
        f.Click(kCtrlKey);
        f.input.OnHookKey(kMsgKeyDown, 0x5B);
        stop(f.input);
        stop(f.input);  // a second stop sends nothing more
        EXPECT_EQ(f.host.sent, c.latched);
        EXPECT_EQ(f.state.shiftLatch, c.latched.size() == 2);

        Fixture h;
        h.input.SetDeviceKeyboard(c.device);
        h.Press(kA);
        h.host.Advance(h.input, 600);
        h.host.sent.resize(1);  // the press; its repeats are counted elsewhere
        stop(h.input);
        stop(h.input);
        EXPECT_EQ(h.host.sent, c.held);
        EXPECT_TRUE(h.host.timers.empty());
        h.host.Advance(h.input, 2000);
        EXPECT_EQ(h.host.sent, c.held) << "the repeat went on";
    }
}

TEST(KeyInput, ANewPressEndsTheKeyStillHeld) {
    Fixture f;
    f.Press(kQ);  // its release never came (a lost touch report)
    f.Press(kA);
    f.input.ReleaseKey();
    EXPECT_EQ(f.host.sent, (Log{"51 down", "51 up", "41 down", "41 up"}));
}

TEST(KeyInput, UsagesOfExtendedScanCodes) {
    EXPECT_EQ(UsageFromScanCodeEx(0x4B), 0x5C);  // keypad 4
    EXPECT_EQ(UsageFromScanCodeEx(0xE04B), 0x50);
    EXPECT_EQ(UsageFromScanCodeEx(0xE048), 0x52);
    EXPECT_EQ(UsageFromScanCodeEx(0xE052), 0x49);
    EXPECT_EQ(UsageFromScanCodeEx(0xE051), 0x4E);
    EXPECT_EQ(UsageFromScanCodeEx(0xE099), 0x00);
    EXPECT_EQ(UsageFromScanCodeEx(0x80), 0x00);
    EXPECT_EQ(UsageFromScanCodeEx(0x1E), 0x04);
}
