#pragma once
// A stand-in for the platform's real-time stylus, registered under its class id for this process.
// Once enabled it calls the synchronous plug-in at index 0 from a thread of its own: either one
// scripted stroke or packets without end until it is released.

#include <windows.h>

#include <atomic>

#include "LxBoard/RealTimeStylus.h"

namespace fake {

enum class Traffic { Stroke, Endless };

struct Observed {
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<int> enabled{-1};
    std::atomic<int> flicks{-1};
    std::atomic<int> multiTouch{-1};
    std::atomic<int> pluginIndex{-1};
    std::atomic<int> dataInterest{0};
    std::atomic<bool> marshalerAnswered{false};
    std::atomic<int> calls{0};  // plug-in calls made by the stylus thread
    std::atomic<int> live{0};   // stylus objects alive
    std::atomic<int> threadsRunning{0};
};

extern Observed g_observed;
extern Traffic g_traffic;

// Registers the class object; returns the cookie for Unregister (0 on failure).
DWORD Register();
void Unregister(DWORD cookie);

// The values of the scripted stroke: cursor id, then HIMETRIC x/y pairs of the down, three
// packets (three values each) and the up.
constexpr UINT kCursorId = 0x10007;

}  // namespace fake
