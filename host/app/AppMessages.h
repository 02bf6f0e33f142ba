#pragma once
// The host's private message numbers that start-up and the main window use, in a namespace of
// their own so they sit beside the shared list (ScriboraHost/HostMessages.h) without clashing.

#include <windows.h>

// The shared list declares UM_CONTENTS_DESTROYED as a constant, which the core library's header
// would otherwise define as a macro first: the shared list goes first.
#if __has_include("ScriboraHost/HostMessages.h")
#include "ScriboraHost/HostMessages.h"
#endif
#include "LxBoard/IBoardContents.h"  // UM_CONTENTS_DESTROYED

namespace HostMsg {
constexpr UINT kContentsDestroyed = UM_CONTENTS_DESTROYED;
constexpr UINT kTrayNotify = 0x4FB;
constexpr UINT kCaptureMouse = 0x4FC;
constexpr UINT kCaptureHotKey = 0x4FD;
constexpr UINT kContentsRemoved = 0x4FE;
constexpr int kLayerNotifyShow = 1;
constexpr int kLayerNotifyDrawing = 2;
constexpr int kLayerNotifyDisplayChanged = 30;
constexpr int kLayerNotifyHotKeyShow = 40;
}  // namespace HostMsg
