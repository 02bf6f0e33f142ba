#include "KeyInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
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
    kBackquote{1, 0, 1}, kAltKey{2, 4, 59};

// What went out, in order: a synthesized key event, a frame text, or a key of a physical keyboard
// (a step of the test); with the face's latches when it went out (device bits).
struct Sent {
    enum Kind { Event, Text, Physical } kind = Event;
    KeyEvent event;
    std::string text;
    unsigned message = 0;
    std::uint16_t vk = 0;
    std::uint8_t latched = 0;
};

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
    std::vector<Sent> record;
    const KeyState* latches = nullptr;
    // Runs once inside the next frame text, as the window's messages are handled while the frame
    // command waits for its answer.
    std::function<void()> duringNextText;

    std::uint8_t Latched() const {
        if (!latches) return 0;
        return static_cast<std::uint8_t>(
            (latches->ctrlLatch ? kDeviceCtrl : 0) | (latches->shiftLatch ? kDeviceShift : 0) |
            (latches->altLatch ? kDeviceAlt : 0) | (latches->winLatch ? kDeviceWin : 0));
    }
    void SendKeyEvent(const KeyEvent& e) override {
        record.push_back(Sent{Sent::Event, e, {}, 0, 0, Latched()});
        char text[40];
        std::snprintf(text, sizeof text, "%02X%s%s", e.vk, e.release ? " up" : " down",
                      e.extended ? " ext" : "");
        sent.push_back(text);
    }
    bool frameGone = false;
    void SendDeviceText(const std::string& text) override {
        sent.push_back(text);
        if (!frameGone) record.push_back(Sent{Sent::Text, {}, text, 0, 0, Latched()});
        if (duringNextText) {
            const auto nested = std::move(duringNextText);
            duringNextText = nullptr;
            nested();
        }
    }
    unsigned MapVkToScanEx(std::uint8_t vk) override {
        static const std::map<unsigned, unsigned> scans = {
            {0x10, 0x2A},   {0x11, 0x1D},   {0x12, 0x38},   {0x5B, 0xE05B}, {0x31, 0x02},   {0x43, 0x2E},
            {0x41, 0x1E},   {0x51, 0x10},   {0x74, 0x3F},   {0x14, 0x3A},   {0x25, 0xE04B}, {0x26, 0x48},
            {0x27, 0xE04D}, {0x28, 0xE050}, {0x2E, 0xE053}, {0x24, 0xE047}, {0x64, 0x4B}};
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
        // Latched on the face, then a physical key of the other hand pressed and released: the
        // face's key, the left one, is still down in the system, so the latch holds and the face
        // sends it up itself.
        struct Case {
            const char* name;
            FaceKey face;
            std::uint16_t physical;
            Log sent;
        } cases[] = {
            {"right Shift", kShiftKey, 0xA1, {"10 down", "41 down", "10 up", "41 up"}},
            {"right Ctrl", kCtrlKey, 0xA3, {"11 down", "41 down", "11 up", "41 up"}},
            {"AltGr", kAltKey, 0xA5, {"12 down", "41 down", "12 up", "41 up"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Fixture f;
            f.Click(c.face);
            f.input.OnHookKey(kMsgKeyDown, c.physical);
            f.input.OnHookKey(kMsgKeyUp, c.physical);
            f.Click(kA);
            EXPECT_EQ(f.host.sent, c.sent);
        }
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

namespace {

// The key of a side that a synthesized event or a physical key stands for: left and right Shift,
// Ctrl and Alt apart (Shift by its scan code, Ctrl and Alt by the extended flag).
std::uint16_t SidedKey(const KeyEvent& e) {
    switch (e.vk) {
        case 0x10: return e.scan == 0x36 ? 0xA1 : 0xA0;
        case 0x11: return e.extended ? 0xA3 : 0xA2;
        case 0x12: return e.extended ? 0xA5 : 0xA4;
        default: return e.vk;
    }
}
std::uint8_t ModifierBitOf(std::uint16_t sided) {
    switch (sided) {
        case 0xA0:
        case 0xA1: return kDeviceShift;
        case 0xA2:
        case 0xA3: return kDeviceCtrl;
        case 0xA4:
        case 0xA5: return kDeviceAlt;
        case 0x5B:
        case 0x5C: return kDeviceWin;
        default: return 0;
    }
}

// What the record left wrong, as the system and the frame would see it: a key sent down and never
// up, or up a way it did not go down (or twice), and a key that went out with a modifier down that
// was not latched on the face then. A physical key's up puts up the system's key of its own side.
std::vector<std::string> RecordFaults(const std::vector<Sent>& record) {
    std::vector<std::string> faults;
    std::set<std::uint16_t> systemDown;  // sent down by SendInput
    unsigned frameModifiers = 0, frameUsage = 0;
    const auto systemModifiers = [&] {
        std::uint8_t bits = 0;
        for (const std::uint16_t k : systemDown) bits |= ModifierBitOf(k);
        return bits;
    };
    char line[96];
    for (const Sent& s : record) {
        switch (s.kind) {
            case Sent::Physical:
                if (s.message == kMsgKeyUp || s.message == kMsgSysKeyUp) systemDown.erase(s.vk);
                break;
            case Sent::Event: {
                const std::uint16_t key = SidedKey(s.event);
                if (s.event.release) {
                    if (systemDown.erase(key) == 0) {
                        std::snprintf(line, sizeof line, "%02X sent up by SendInput, not down there", key);
                        faults.push_back(line);
                    }
                    break;
                }
                if (!ModifierBitOf(key)) {
                    const unsigned carried = systemModifiers() | frameModifiers;
                    if (carried & ~s.latched) {
                        std::snprintf(line, sizeof line, "%02X went out with modifiers %02X, latched %02X",
                                      key, carried, s.latched);
                        faults.push_back(line);
                    }
                }
                systemDown.insert(key);
                break;
            }
            case Sent::Text: {
                if (std::sscanf(s.text.c_str(), "keyboard=%2X,%2X", &frameModifiers, &frameUsage) != 2) {
                    faults.push_back("not a keyboard text: " + s.text);
                    break;
                }
                const unsigned carried = frameModifiers | systemModifiers();
                if (frameUsage != 0 && (carried & ~s.latched)) {
                    std::snprintf(line, sizeof line, "%s went out with modifiers %02X, latched %02X",
                                  s.text.c_str(), carried, s.latched);
                    faults.push_back(line);
                }
                break;
            }
        }
    }
    for (const std::uint16_t k : systemDown) {
        std::snprintf(line, sizeof line, "%02X left down by SendInput", k);
        faults.push_back(line);
    }
    if (frameModifiers != 0 || frameUsage != 0) {
        std::snprintf(line, sizeof line, "the frame left holding %02X,%02X", frameModifiers, frameUsage);
        faults.push_back(line);
    }
    return faults;
}

std::string Describe(const std::vector<Sent>& record) {
    std::string all;
    for (const Sent& s : record) {
        char line[64];
        if (s.kind == Sent::Event)
            std::snprintf(line, sizeof line, "%02X %s", SidedKey(s.event), s.event.release ? "up" : "down");
        else if (s.kind == Sent::Physical)
            std::snprintf(line, sizeof line, "physical %02X %s", s.vk,
                          s.message == kMsgKeyUp || s.message == kMsgSysKeyUp ? "up" : "down");
        else
            std::snprintf(line, sizeof line, "%s", s.text.c_str());
        all += std::string(line) + "; ";
    }
    return all;
}

using Step = std::function<void(Fixture&)>;
Step Latch(FaceKey key) {
    return [key](Fixture& f) { f.Click(key); };
}
Step Press(FaceKey key) {
    return [key](Fixture& f) { f.Press(key); };
}
Step Release() {
    return [](Fixture& f) { f.input.ReleaseKey(); };
}
Step Physical(unsigned message, std::uint16_t vk) {
    return [message, vk](Fixture& f) {
        f.host.record.push_back(Sent{Sent::Physical, {}, {}, message, vk, 0});
        f.input.OnHookKey(message, vk);
    };
}
// A physical key pressed and released.
Step Tap(std::uint16_t vk) {
    return [vk](Fixture& f) {
        Physical(kMsgKeyDown, vk)(f);
        Physical(kMsgKeyUp, vk)(f);
    };
}
Step ToFrame(bool on) {
    return [on](Fixture& f) { f.input.SetDeviceKeyboard(on); };
}
Step Hold(unsigned ms) {
    return [ms](Fixture& f) { f.host.Advance(f.input, f.host.now + ms); };
}
// The step runs inside the next frame text.
Step DuringNextText(Step nested) {
    return [nested](Fixture& f) { f.host.duringNextText = [&f, nested] { nested(f); }; };
}
// The frame goes: its loss is told while it is still reached; afterwards what is sent to it is
// lost, and the keys go by SendInput.
Step FrameLost() {
    return [](Fixture& f) {
        f.input.OnDeviceLost();
        f.host.frameGone = true;
        f.input.SetDeviceKeyboard(false);
    };
}

}  // namespace

// Short sequences of face presses, physical keys of both hands, a change of the way out between a
// key's down and its up, and presses handled while a frame command waits; the keyboard then stops.
// Whatever the sequence, each key it sent down went up once, the way it went down, and no key went
// out with a modifier down that was not latched on the face.
TEST(KeyInput, EveryKeySentDownGoesUpOnceTheWayItWentAndCarriesOnlyLatchedModifiers) {
    constexpr std::uint16_t kLShift = 0xA0, kRShift = 0xA1, kLCtrl = 0xA2, kRCtrl = 0xA3, kRAlt = 0xA5;
    struct Row {
        const char* name;
        bool frame;  // keys go to the frame at the start
        std::vector<Step> steps;
    } rows[] = {
        // The other hand's modifier: the face's modifiers go down as the left keys.
        {"Shift latched, the right Shift tapped", false, {Latch(kShiftKey), Tap(kRShift)}},
        {"Shift latched, the right Shift tapped, then a face key",
         false,
         {Latch(kShiftKey), Tap(kRShift), Latch(kA)}},
        {"Ctrl latched, the right Ctrl tapped", false, {Latch(kCtrlKey), Tap(kRCtrl)}},
        {"Alt latched, AltGr tapped (with its left Ctrl)",
         false,
         {Latch(kAltKey), Physical(kMsgKeyDown, kLCtrl), Physical(kMsgKeyDown, kRAlt),
          Physical(kMsgKeyUp, kLCtrl), Physical(kMsgKeyUp, kRAlt), Latch(kC)}},
        {"Shift latched, the left Shift tapped, then a face key",
         false,
         {Latch(kShiftKey), Tap(kLShift), Latch(kA)}},
        // The way back: a change of the way between a down and its up.
        {"Ctrl latched by SendInput, then the frame takes the keys",
         false,
         {Latch(kCtrlKey), ToFrame(true), Latch(kC)}},
        {"Ctrl latched at the frame, the frame closed with the way changed first",
         true,
         {Latch(kCtrlKey), ToFrame(false), FrameLost()}},
        {"a key held by SendInput when the frame takes the keys",
         false,
         {Press(kA), ToFrame(true), Hold(600), Release()}},
        {"a key held at the frame when SendInput takes the keys",
         true,
         {Press(kA), ToFrame(false), Hold(600), Release()}},
        // The frame's modifier state: the frame's own reports come back as physical keys.
        {"Ctrl re-latched at the frame before the echo of its unlatch, then a face key",
         true,
         {Latch(kCtrlKey), Physical(kMsgKeyDown, kLCtrl), Latch(kCtrlKey), Latch(kCtrlKey),
          Physical(kMsgKeyUp, kLCtrl), Latch(kC)}},
        {"Ctrl re-latched at the frame before the echo of its unlatch",
         true,
         {Latch(kCtrlKey), Physical(kMsgKeyDown, kLCtrl), Latch(kCtrlKey), Latch(kCtrlKey),
          Physical(kMsgKeyUp, kLCtrl)}},
        {"Ctrl latched at the frame, the physical Ctrl tapped, then a face key",
         true,
         {Latch(kCtrlKey), Tap(kLCtrl), Latch(kC)}},
        // A press handled while a frame command waits.
        {"a press inside the release of a frame key",
         true,
         {Press(kA), DuringNextText(Press(kQ)), Release(), Release()}},
        {"a press inside the keyboard's stop", true, {Latch(kCtrlKey), Press(kA), DuringNextText(Press(kQ))}},
        {"a press inside the frame's loss", true, {Press(kA), DuringNextText(Press(kQ)), FrameLost()}},
        {"a press inside a modifier's latch",
         true,
         {Latch(kShiftKey), Latch(kCtrlKey), Press(kC), Release(), DuringNextText(Press(kQ)),
          Latch(kShiftKey), Latch(kShiftKey), Release()}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.host.latches = &f.state;
        f.input.SetDeviceKeyboard(row.frame);
        for (const Step& step : row.steps) step(f);
        f.input.ReleaseAll();  // the keyboard stops
        EXPECT_EQ(RecordFaults(f.host.record), std::vector<std::string>{}) << Describe(f.host.record);
        EXPECT_TRUE(f.host.timers.empty()) << "a repeat runs on";
    }
}
