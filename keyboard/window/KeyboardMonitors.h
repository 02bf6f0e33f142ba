#pragma once
// The keyboard's one list of the desktop's monitors for the whole process (the monitor under the
// pointer places the window): the device library's class in its keyboard variant, filled from
// EnumDisplayMonitors, made on first use and refreshed whenever the window is placed.

#include "kv70_monitors.h"

namespace tastiq {

kv70flat::CMultimonSupport& KeyboardMonitors();

}  // namespace tastiq
