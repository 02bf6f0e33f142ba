#pragma once
// What the host hands a board-contents plug-in when it starts it: the module's one export
// CreateBoardContents and its creation record. The record lives on the host's stack for the call
// only; the plug-in copies what it keeps. Field order is part of the contract with the plug-ins.

#include <LxBoard/IBoardContents.h>
#include <LxBoard/IBoardMain.h>
#include <LxBoard/IProfile.h>
#include <LxBoard/LxTypes.h>

#include <climits>
#include <cstddef>

// dwFlags: the contents is started in the tool layer.
constexpr DWORD CONTENTS_FLAG_SYSTOOL = 0x1000;

// The layer a plug-in item starts its contents in (the item's "method").
constexpr int CONTENTS_LAYER_SYSTOOL = 0;
constexpr int CONTENTS_LAYER_SCREEN = 1;
constexpr int CONTENTS_LAYER_CONTENTS = 2;
constexpr int CONTENTS_LAYER_NONE = 3;

struct ContentsCreateInfo {
    const wchar_t* pszParameters;  // the item's "parameters" (language references resolved); never null
    DWORD dwFlags;                 // CONTENTS_FLAG_SYSTOOL in the tool layer, else 0
    HWND hwndParent;               // the window that owns the contents window (tool layer or frame)
    BoardContentsInterface::IProfile* pProfile;      // the item's section, deleted by the host after the call
    BoardContentsInterface::IBoardMain* pBoardMain;  // the host's service interface
    HMODULE hModule;  // a reference on the plug-in for this start: the contents hands it back when it closes
    int nMonitor;     // the monitor of the system tool bar
    RECT rcMonitor;
    int x, y;                    // position requested of a frame; INT_MAX: none
    int cx, cy;                  // size requested of a frame; -1: none
    int cxMinTrack, cyMinTrack;  // minimum tracking size requested of a frame; 0: none

    void Init(int monitor, const RECT& monitorRect, BoardContentsInterface::IBoardMain* boardMain) noexcept {
        pszParameters = nullptr;
        dwFlags = 0;
        hwndParent = nullptr;
        pProfile = nullptr;
        pBoardMain = boardMain;
        hModule = nullptr;
        nMonitor = monitor;
        rcMonitor = monitorRect;
        x = y = INT_MAX;
        cx = cy = -1;
        cxMinTrack = cyMinTrack = 0;
    }
};

// Pointer-sized fields: the layout follows the build; host and plug-ins are built alike, and each
// width has its own fixed layout.
constexpr bool kContentsCreateInfoWide = sizeof(void*) == 8;
static_assert(offsetof(ContentsCreateInfo, dwFlags) == (kContentsCreateInfoWide ? 8 : 4));
static_assert(offsetof(ContentsCreateInfo, hwndParent) == (kContentsCreateInfoWide ? 16 : 8));
static_assert(offsetof(ContentsCreateInfo, hModule) == (kContentsCreateInfoWide ? 40 : 20));
static_assert(offsetof(ContentsCreateInfo, nMonitor) == (kContentsCreateInfoWide ? 48 : 24));
static_assert(offsetof(ContentsCreateInfo, rcMonitor) == (kContentsCreateInfoWide ? 52 : 28));
static_assert(offsetof(ContentsCreateInfo, cxMinTrack) == (kContentsCreateInfoWide ? 84 : 60));
static_assert(sizeof(ContentsCreateInfo) == (kContentsCreateInfoWide ? 96 : 68));

// The one export of a ".bcn" plug-in module, found by name.
extern "C" {
typedef BoardContentsInterface::IBoardContents* (*CreateBoardContentsProc)(int method,
                                                                           ContentsCreateInfo* info);
}
constexpr const char kCreateBoardContentsExport[] = "CreateBoardContents";
