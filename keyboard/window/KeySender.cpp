/*
 * Thin user32 wrappers that inject a KeyEvent as keyboard input and look up codes for it.
 */
#include "KeySender.h"

#include <windows.h>

namespace tastiq {

void SendSystemKeyEvent(const KeyEvent& event) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = event.vk;
    input.ki.wScan = event.scan;
    input.ki.dwFlags = (event.release ? KEYEVENTF_KEYUP : 0u) | (event.extended ? KEYEVENTF_EXTENDEDKEY : 0u);
    ::SendInput(1, &input, sizeof input);
}

unsigned SystemScanCodeEx(std::uint8_t vk) { return ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC_EX); }

// A character the current layout cannot type gives -1, which arrives here as 0xFFFF.
std::uint16_t SystemKeyScan(wchar_t ch) { return static_cast<std::uint16_t>(::VkKeyScanW(ch)); }

}  // namespace tastiq
