// Spotlight.bcn: the module's one export and its unload.
#include <windows.h>

#include <new>

#include "BcnModule.h"
#include "SpotLight.h"

// Null means no spotlight was created. On success the object belongs to its window, whose end
// deletes it.
extern "C" BoardContentsInterface::IBoardContents* CreateBoardContents(int,
                                                                       ContentsCreateInfo* info) noexcept {
    if (!bcn::MayStart(info)) return nullptr;
    try {
        bcn::StartModule();
        auto* spotlight = new CSpotLight(info->pBoardMain);
        if (!spotlight->Create(info->hwndParent, info->hModule, bcn::AreaOf(*info))) {
            // No double deletion: a failed Create leaves PostNcDestroy nothing to delete.
            delete spotlight;
            return nullptr;
        }
        return spotlight;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// On detach, reserved is null when the module is being unloaded and non-null when the process is
// ending, where this cleanup is skipped.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        const wchar_t* const classes[] = {CSpotLight::kClassName};
        bcn::EndModule(classes, 1);
    }
    return TRUE;
}
