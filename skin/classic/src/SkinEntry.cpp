// The module's entry points: DllMain keeps the module's instance handle only; InitializeSkin
// reads the settings on its first call and makes the skin object.

#include <windows.h>

#include "ScriboraMain_p.h"
#include "SkinModule_p.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        lxclassic::SetModuleInstance(instance);
        ::DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" IScriboraSkin* InitializeSkin(BoardManagerInterface::IBoardManagerMain* host) {
    lxclassic::LoadSettingsOnce();
    auto* skin = new lxclassic::CScriboraMain();
    if (!skin->Create(host)) {
        delete skin;
        return nullptr;
    }
    return skin;
}
