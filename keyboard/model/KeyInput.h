#pragma once
// The keyboard's key logic: presses on the face, latches, repeat, the two ways of sending a key
// (one synthesized key event, or the device's "keyboard" text), touch contacts and the mirroring
// of physical keys. Platform-neutral; the window supplies the host below.

#include "KeyLayout.h"

#include <cstdint>
#include <span>
#include <string>

namespace tastiq {

constexpr unsigned TIMER_KEY_REPEAT_DELAY = 100;
constexpr unsigned TIMER_KEY_REPEAT = 101;
constexpr unsigned kRepeatDelayMs = 500;
constexpr unsigned kRepeatPeriodMs = 30;
// Time-out of the synchronous device text command.
constexpr unsigned kDeviceKeyTimeoutMs = 500;

// Modifier bits of the device command.
constexpr std::uint8_t kDeviceCtrl = 0x01;
constexpr std::uint8_t kDeviceShift = 0x02;
constexpr std::uint8_t kDeviceAlt = 0x04;
constexpr std::uint8_t kDeviceWin = 0x08;

// Key messages of the hook library (the system's numbers).
constexpr unsigned kMsgKeyDown = 0x100;
constexpr unsigned kMsgKeyUp = 0x101;
constexpr unsigned kMsgSysKeyDown = 0x104;
constexpr unsigned kMsgSysKeyUp = 0x105;

// One synthesized key event: the virtual key, its scan code and whether the scan code is an
// extended one (0xE0 prefix).
struct KeyEvent {
    std::uint8_t vk = 0;
    std::uint8_t scan = 0;
    bool extended = false;
    bool release = false;
    bool operator==(const KeyEvent&) const = default;
};

// A key found on the last drawn face.
struct FaceKey {
    std::int16_t column = -1;
    std::int16_t row = -1;
    int index = -1;
};

// One contact of a device touch report (screen pixels).
struct TouchContact {
    int index = 0;
    int flags = 0;  // 1 move, 2 down, 4 up
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
};

class IKeyInputHost {
public:
    virtual void SendKeyEvent(const KeyEvent& event) = 0;
    // Synchronous device text command with kDeviceKeyTimeoutMs; the result is not examined.
    virtual void SendDeviceText(const std::string& text) = 0;
    // MapVirtualKeyW with MAPVK_VK_TO_VSC_EX: the scan code, 0xE0nn for an extended key, 0 for none.
    virtual unsigned MapVkToScanEx(std::uint8_t vk) = 0;
    virtual void StartTimer(unsigned id, unsigned ms) = 0;
    virtual void StopTimer(unsigned id) = 0;
    virtual void ResetIdle() = 0;
    virtual void Repaint() = 0;
    // The key under a face point of the last drawn face; false between keys.
    virtual bool FindKeyAt(float x, float y, FaceKey& key) = 0;
    virtual void ScreenToFace(long x, long y, float& faceX, float& faceY) = 0;

protected:
    ~IKeyInputHost() = default;
};

// USB HID keyboard usage of a MAPVK_VK_TO_VSC_EX scan code: the unextended ones through the usage
// table, the extended navigation keys and the other extended keys by their own usages.
std::uint8_t UsageFromScanCodeEx(unsigned scanEx);
// The scan code with the extended prefix added for the keys that always carry it.
unsigned ExtendedScanCode(std::uint8_t vk, unsigned scanEx);

class CKeyInput {
public:
    CKeyInput(const CKeyTables& tables, KeyState& state, IKeyInputHost& host);

    // Whether keys go through the device (connected and USE_SENSOR_KBD on).
    void SetDeviceKeyboard(bool on) { m_deviceKeyboard = on; }
    // USE_HID_TPT: device touch presses keys.
    void SetUseHidTpt(bool on) { m_useHidTpt = on; }

    // A press begun while another is still held (its end was lost) ends that one first.
    void PressKeyAt(float faceX, float faceY);
    void ReleaseKey();
    // The keyboard stops typing (it ends or hides): the held key and every modifier it latched
    // are sent up, each once.
    void ReleaseAll();
    // The touch frame is gone: the key it held is released (its end will never come) and, when
    // keys went to the frame, the modifiers latched there too.
    void OnDeviceLost();
    bool KeyDown(std::int16_t column, std::int16_t row);
    bool KeyUp(std::int16_t column, std::int16_t row);
    // Sends a whole table value: the low byte inside the Shift, Ctrl and Alt its high byte asks
    // for (those not latched); 0xFFFF sends nothing.
    void SendKey(std::uint16_t vk, bool release);
    // True when the timer was the key repeat's.
    bool OnTimer(unsigned id);

    void OnTouchPoints(std::span<const TouchContact> points);
    void OnTouchDown(long x, long y, int index);
    void OnTouchUp(int index);
    void OnHookKey(unsigned message, std::uint16_t vk);

    int PressedIndex() const { return m_pressedIndex; }
    std::uint8_t DeviceModifiers() const { return m_deviceModifiers; }
    unsigned RepeatTimer() const { return m_repeatTimer; }
    int TrackedContact() const { return m_trackedContact; }
    // No touch contact owns a press (a device just opened).
    void ResetTrackedContact() { m_trackedContact = -1; }

private:
    std::uint16_t LookUp(std::int16_t column, std::int16_t row) const;
    // The key logic and the sending, one way out: the frame's text (toFrame) or SendInput. A key's
    // up goes the way its down went, whatever the way is by then.
    bool KeyDownWay(std::int16_t column, std::int16_t row, bool toFrame);
    bool KeyUpWay(std::int16_t column, std::int16_t row, bool toFrame);
    void SendKeyWay(std::uint16_t vk, bool release, bool toFrame);
    void SendOne(std::uint8_t vk, bool release, std::uint8_t extraModifiers, bool toFrame);
    void StopRepeat();
    // Sends up, each the way it went down, every modifier of `which` (device bits) that this
    // keyboard sent down, and clears those latches; true when one of them was latched.
    bool ReleaseModifiers(std::uint8_t which);

    const CKeyTables& m_tables;
    KeyState& m_state;
    IKeyInputHost& m_host;
    bool m_deviceKeyboard = false;
    bool m_useHidTpt = false;
    int m_pressedIndex = -1;
    unsigned m_repeatTimer = 0;
    std::uint8_t m_deviceModifiers = 0;
    // The latched modifiers that this keyboard sent down (device bits), as against those only
    // mirrored from the physical keyboard: only these are ever sent up.
    std::uint8_t m_sentModifiers = 0;
    // Of those, the ones that went down as the frame's text.
    std::uint8_t m_sentToFrame = 0;
    // The way the pressed key went down: its repeats and its up go the same way.
    bool m_pressedToFrame = false;
    // ReleaseAll or OnDeviceLost is running (their frame commands may handle presses).
    int m_stopping = 0;
    int m_trackedContact = -1;
};

}  // namespace tastiq
