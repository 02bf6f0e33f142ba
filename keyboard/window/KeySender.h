#pragma once
// The system side of sending a key: one synthesized keyboard event, and the scan code of a
// virtual key with its extended prefix.

#include <cstdint>

#include "KeyInput.h"

namespace tastiq {

// SendInput of exactly one keyboard INPUT: the virtual key, its scan code, the extended flag for
// extended keys and the key-up flag on release. The result is not examined.
void SendSystemKeyEvent(const KeyEvent& event);
// MapVirtualKeyW with MAPVK_VK_TO_VSC_EX: 0xE0nn for an extended key, 0 for none.
unsigned SystemScanCodeEx(std::uint8_t vk);
// VkKeyScanW's whole 16-bit value.
std::uint16_t SystemKeyScan(wchar_t ch);

}  // namespace tastiq
