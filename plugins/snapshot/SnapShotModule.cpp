// SnapShot.bcn: the module's one export and its unload.
#include <windows.h>

#include <new>

#include "BcnModule.h"
#include "CaptureOverlay_p.h"
#include "SnapShotWnd.h"

extern "C" BoardContentsInterface::IBoardContents* CreateBoardContents(int,
                                                                       ContentsCreateInfo* info) noexcept {
    if (!bcn::MayStart(info)) return nullptr;
    try {
        bcn::StartModule();
        auto* snapshot = new CSnapShotWnd(info->pBoardMain);
        if (!snapshot->Create(*info)) {
            // A failed Create returns before m_end.Begin, so PostNcDestroy leaves the object alone
            // and this is its only delete.
            delete snapshot;
            return nullptr;
        }
        // From here the object deletes itself, in FinishDestroy.
        return snapshot;
    } catch (const std::bad_alloc&) {
        // An exception leaving a noexcept function would end the host's process.
        return nullptr;
    }
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // On detach a non-null reserved means the process is ending, and EndModule is skipped.
        const wchar_t* const classes[] = {CSnapShotWnd::kClassName, CAllScreenWnd::kClassName};
        bcn::EndModule(classes, 2);
    }
    return TRUE;
}
