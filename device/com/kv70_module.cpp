// The COM server module of the device library (CVtrnKv70Module): the class table, the registry
// scripts and the server entry points, merged with the proxy/stub code of the ten interfaces.
// Registration writes the 64-bit registry view of a 64-bit module (its own, native view) and a
// type library described as SYS_WIN64.

#include <windows.h>

#include <string>
#include <vector>

#include "VtrnKv702.h"
#include "kv70_control.h"
#include "kv70_report_objects.h"
#include "lxcom/com.h"
#include "lxw/handles.h"

extern "C" {
// The merged proxy/stub part (dlldata.c with the "Prx" entry prefix).
BOOL WINAPI PrxDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
// DllGetClassObject asks this one first and treats an answer other than S_OK as "not a proxy
// class".
HRESULT WINAPI PrxDllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT WINAPI PrxDllCanUnloadNow();
// Takes no root parameter, so per-user registration has to redirect HKEY_CLASSES_ROOT around the
// call.
HRESULT WINAPI PrxDllRegisterServer();
HRESULT WINAPI PrxDllUnregisterServer();
}

namespace kv70com {
namespace {

using lxcom::RegEntry;
using lxcom::RegKind;

// Written wherever a script says %APPID%, both as a key name and as a value.
constexpr wchar_t kAppId[] = L"{0B100C0D-210F-4E11-BEC4-149622609F38}";
// Text form of the library ID, used for the TypeLib keys and for the check in
// TypeLibraryRegistered. It must name the same library as LIBID_VtrnKv702Lib, which the removal
// calls take; otherwise the check and the removal would look at different keys.
constexpr wchar_t kLibId[] = L"{9989AE37-C24E-492E-9C07-F2C7139BE8D9}";
constexpr wchar_t kUserClasses[] = L"Software\\Classes";

// Searched by DllGetClassObject after the proxy/stub part has declined. A class needs an entry
// here and a registry script with the same CLSID: the script leads COM to this module, the entry
// leads the module to the factory.
const lxcom::ClassEntry kClasses[] = {
    {&CLSID_Kv70Device, &lxcom::ClassFactory<CKv70Device>::Get},
    {&CLSID_TouchPoint, &lxcom::ClassFactory<CTouchPoint>::Get},
    {&CLSID_TouchGesture, &lxcom::ClassFactory<CTouchGesture>::Get},
    {&CLSID_VersionInfo, &lxcom::ClassFactory<CVersionInfo>::Get},
    {&CLSID_Kv70DevEnumerator, &lxcom::ClassFactory<CKv70DevEnumerator>::Get},
    {&CLSID_Kv70DeviceData, &lxcom::ClassFactory<CKv70DeviceData>::Get},
    {&CLSID_TouchRangeF, &lxcom::ClassFactory<CTouchRangeF>::Get},
    {&CLSID_TouchRangeI, &lxcom::ClassFactory<CTouchRangeI>::Get},
    {&CLSID_DevicePacket, &lxcom::ClassFactory<CDevicePacket>::Get},
};

// Script 101: the module's AppID.
constexpr RegEntry kAppIdScript[] = {
    {0, RegKind::NoRemoveKey, L"AppID", nullptr},
    {1, RegKind::Key, L"%APPID%", L"VtrnKv70"},
    {1, RegKind::Key, L"VtrnKv70.DLL", nullptr},
    {2, RegKind::Value, L"AppID", L"%APPID%"},
};

// Script 103: the device control. "OLEMISC" is its OLE miscellaneous status.
constexpr wchar_t kControlClsid[] = L"{4D3DEF2E-8B05-41FF-B0EE-3F80C874D28B}";
constexpr wchar_t kControlName[] = L"Veltrano Kv70-Device2 Control";
// The flags add up to 1 + 16 + 128 + 256 + 1024 + 131072 = 132497. MakeRegistrar writes the sum as
// decimal text in place of %OLEMISC%.
constexpr DWORD kControlMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                                     OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INVISIBLEATRUNTIME |
                                     OLEMISC_SETCLIENTSITEFIRST;
// Stops the build if a changed flag would alter the registered number.
static_assert(kControlMiscStatus == 132497);
// The leading number is the depth in the key tree, so order matters: an entry belongs to the
// nearest earlier entry one level up. ThreadingModel at 3 lands in InprocServer32, and AppID at 2
// after it is back in the class key. CLSID is a key shared with other COM servers, hence
// NoRemoveKey, while the control's own key below it is ForceRemoveKey.
constexpr RegEntry kControlScript[] = {
    {0, RegKind::Key, L"VtrnKv70.Kv70Device.1", kControlName},
    {1, RegKind::Key, L"CLSID", kControlClsid},
    {0, RegKind::Key, L"VtrnKv70.Kv70Device", kControlName},
    {1, RegKind::Key, L"CLSID", kControlClsid},
    {1, RegKind::Key, L"CurVer", L"VtrnKv70.Kv70Device.1"},
    {0, RegKind::NoRemoveKey, L"CLSID", nullptr},
    {1, RegKind::ForceRemoveKey, kControlClsid, kControlName},
    {2, RegKind::Key, L"ProgID", L"VtrnKv70.Kv70Device.1"},
    {2, RegKind::Key, L"VersionIndependentProgID", L"VtrnKv70.Kv70Device"},
    {2, RegKind::Key, L"Programmable", nullptr},
    {2, RegKind::Key, L"InprocServer32", L"%MODULE%"},
    {3, RegKind::Value, L"ThreadingModel", L"Apartment"},
    {2, RegKind::Value, L"AppID", L"%APPID%"},
    {2, RegKind::Key, L"Control", nullptr},
    {2, RegKind::Key, L"ToolboxBitmap32", L"%MODULE%, 102"},
    {2, RegKind::Key, L"MiscStatus", L"0"},
    {3, RegKind::Key, L"1", L"%OLEMISC%"},
    {2, RegKind::Key, L"TypeLib", kLibId},
    {2, RegKind::Key, L"Version", L"1.0"},
};

// Scripts 104 to 111: one pattern per report class.
struct ClassScript {
    int id;
    const wchar_t* versionedProgId;
    const wchar_t* progId;
    const wchar_t* description;
    // Has to match the CLSID constant in kClasses, since COM passes this registered ID to
    // DllGetClassObject.
    const wchar_t* clsid;
    // When set, Entries adds the AppID value to the class key.
    bool appId;
};

// Registration walks this table forwards, removal backwards.
constexpr ClassScript kClassScripts[] = {
    {104, L"VtrnKv70.TouchPoint.1", L"VtrnKv70.TouchPoint", L"TouchPoint Class",
     L"{D71BFBDC-2BB9-4E01-B6F0-56B7EC85800D}", true},
    {105, L"VtrnKv70.TouchGesture.1", L"VtrnKv70.TouchGesture", L"TouchGesture Class",
     L"{78587FBC-3984-4C82-BD82-B6E7A3C175DD}", true},
    {106, L"VtrnKv70.VersionInfo.1", L"VtrnKv70.VersionInfo", L"VersionInfo Class",
     L"{EE6ECD15-A7B8-4C64-85E8-4D5C3D93C123}", true},
    {107, L"VtrnKv70.Kv70DevEnumerator.1", L"VtrnKv70.Kv70DevEnumerator", L"Kv70DevEnumerator Class",
     L"{EECCD55F-72F2-4A31-B554-F82C14D22638}", false},
    {108, L"VtrnKv70.Kv70DeviceData.1", L"VtrnKv70.Kv70DeviceData", L"Kv70DeviceData Class",
     L"{2A9D5AD3-A719-44A5-B339-57D33BF8A3C8}", false},
    {109, L"VtrnKv70.TouchRangeF.1", L"VtrnKv70.TouchRangeF", L"TouchRangeF Class",
     L"{0750B20D-26AB-4146-80C1-6B000B0BD18A}", false},
    {110, L"VtrnKv70.TouchRangeI.1", L"VtrnKv70.TouchRangeI", L"TouchRangeI Class",
     L"{5B6613D6-91D5-4C80-BE44-59EE5A0A8BCB}", false},
    {111, L"VtrnKv70.DevicePacket.1", L"VtrnKv70.DevicePacket", L"DevicePacket Class",
     L"{B90C4393-952E-47B4-A53D-542091FE1D48}", false},
};

// Expands one table row into a script of the same shape as kControlScript, without the
// control-only keys. A row with appId gives 14 entries, one without gives 13. The texts come from
// string literals, so the result does not depend on the lifetime of s.
std::vector<RegEntry> Entries(const ClassScript& s) {
    std::vector<RegEntry> e = {
        {0, RegKind::Key, s.versionedProgId, s.description},
        {1, RegKind::Key, L"CLSID", s.clsid},
        {0, RegKind::Key, s.progId, s.description},
        {1, RegKind::Key, L"CLSID", s.clsid},
        {1, RegKind::Key, L"CurVer", s.versionedProgId},
        {0, RegKind::NoRemoveKey, L"CLSID", nullptr},
        {1, RegKind::ForceRemoveKey, s.clsid, s.description},
        {2, RegKind::Key, L"ProgID", s.versionedProgId},
        {2, RegKind::Key, L"VersionIndependentProgID", s.progId},
        {2, RegKind::Key, L"Programmable", nullptr},
        {2, RegKind::Key, L"InprocServer32", L"%MODULE%"},
        {3, RegKind::Value, L"ThreadingModel", L"Apartment"},
    };
    // Depth 2 after the depth 3 ThreadingModel puts the value back on the class key rather than in
    // InprocServer32.
    if (s.appId) e.push_back({2, RegKind::Value, L"AppID", L"%APPID%"});
    e.push_back({2, RegKind::Key, L"TypeLib", kLibId});
    return e;
}

// The address of the linker's __ImageBase symbol is the load address of this DLL, which is its
// module handle. GetModuleHandle with null would give the executable of the host process instead.
HMODULE ThisModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

// Full path of this DLL, or an empty string on failure with the last error left for the caller to
// read.
std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(ThisModule(), path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // The returned length leaves out the terminator, so a complete path is shorter than the
        // buffer. A cut-off one returns the buffer size: with 260 characters of room, 259 is a fit
        // and 260 means try again with 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Type libraries are registered per platform, so removal has to name the platform of the module
// that registered.
constexpr SYSKIND kSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

using RegisterForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

// Where the classes go: HKEY_CLASSES_ROOT, or the user's own classes.
class ClassesRoot {
public:
    // The machine-wide root is a predefined handle that needs no closing, so m_user stays empty
    // for it. The per-user key is created if it does not exist yet. After a failure get() returns
    // null, so callers test Result() first.
    explicit ClassesRoot(bool perUser) {
        if (!perUser) {
            m_root = HKEY_CLASSES_ROOT;
            return;
        }
        m_result = HRESULT_FROM_WIN32(::RegCreateKeyExW(HKEY_CURRENT_USER, kUserClasses, 0, nullptr, 0,
                                                        KEY_ALL_ACCESS, nullptr, m_user.put(), nullptr));
        m_root = m_user.get();
    }
    HRESULT Result() const { return m_result; }
    HKEY get() const { return m_root; }

private:
    // Owns the per-user key; m_root merely borrows it and is valid as long as this object lives.
    lxw::unique_hkey m_user;
    HKEY m_root = nullptr;
    HRESULT m_result = S_OK;
};

// For the proxy/stub part, which writes HKEY_CLASSES_ROOT: per user, that key stands for the
// user's classes while the part runs.
class ClassesRootOverride {
public:
    // The mapping holds for the whole process, so other threads using HKEY_CLASSES_ROOT see it
    // too; keep the lifetime of this object short.
    ClassesRootOverride(bool perUser, HKEY root) : m_active(perUser) {
        if (m_active) m_result = HRESULT_FROM_WIN32(::RegOverridePredefKey(HKEY_CLASSES_ROOT, root));
    }
    // A null replacement restores the normal meaning of the key. Both users declare this object
    // after their ClassesRoot, so the mapping ends before the user's key is closed.
    ~ClassesRootOverride() {
        if (m_active) ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    }
    HRESULT Result() const { return m_result; }

private:
    bool m_active;
    HRESULT m_result = S_OK;
};

// A function of OLEAUT32.DLL looked up by name (the per-user calls are not in every version).
template <typename Function>
Function OleAutomation(const char* name) {
    // Takes no reference on the DLL, so there is nothing to release. A DLL that is not loaded and
    // a name that is not exported both give null, which callers must test.
    HMODULE oleaut = ::GetModuleHandleW(L"OLEAUT32.DLL");
    FARPROC proc = oleaut ? ::GetProcAddress(oleaut, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(proc));
}

// The path is taken by value because the registration calls want writable OLECHAR pointers.
HRESULT RegisterTypeLibrary(bool perUser, std::wstring path) {
    lxcom::ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it, leaving the choice between machine
    // and user to the code below.
    HRESULT hr = ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put());
    if (FAILED(hr)) return hr;
    // The help folder, with its trailing backslash: "C:\dev\a.dll" gives "C:\dev\". Without a
    // backslash find_last_of returns npos, npos + 1 wraps to 0 and the folder is empty.
    std::wstring folder = path.substr(0, path.find_last_of(L'\\') + 1);
    if (!perUser) return ::RegisterTypeLib(library.get(), path.data(), folder.data());
    auto forUser = OleAutomation<RegisterForUser>("RegisterTypeLibForUser");
    if (!forUser) return E_NOTIMPL;
    return forUser(library.get(), path.data(), folder.data());
}

// Looks for the version key alone. A key that cannot be opened, for whatever reason, counts as not
// registered.
bool TypeLibraryRegistered(HKEY root) {
    const std::wstring version = std::wstring(L"TypeLib\\") + kLibId + L"\\1.0";
    lxw::unique_hkey key;
    return ::RegOpenKeyExW(root, version.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

HRESULT UnregisterTypeLibrary(bool perUser, HKEY root) {
    if (!perUser) {
        // Nothing registered is nothing to undo.
        if (!TypeLibraryRegistered(root)) return S_OK;
        // Version 1.0, the language and the platform together pick the registration to remove, so
        // they must stay in step with the "1.0" key tested above.
        return ::UnRegisterTypeLib(LIBID_VtrnKv702Lib, 1, 0, 0x409, kSysKind);
    }
    auto forUser = OleAutomation<UnregisterForUser>("UnRegisterTypeLibForUser");
    if (TypeLibraryRegistered(root)) {
        if (!forUser) return E_NOTIMPL;
        return forUser(LIBID_VtrnKv702Lib, 1, 0, 0x409, kSysKind);
    }
    // Some systems (Wine) register a library "for the user" in the machine's classes; undo that
    // as well, without making its absence a failure.
    if (forUser && TypeLibraryRegistered(HKEY_CLASSES_ROOT))
        forUser(LIBID_VtrnKv702Lib, 1, 0, 0x409, kSysKind);
    return S_OK;
}

// Removal needs the same replacements as registration, because %APPID% is also a key name.
lxcom::Registrar MakeRegistrar(HKEY root, const std::wstring& path) {
    lxcom::Registrar registrar(root);
    registrar.AddReplacement(L"MODULE", path);
    registrar.AddReplacement(L"APPID", kAppId);
    registrar.AddReplacement(L"OLEMISC", std::to_wstring(kControlMiscStatus));
    return registrar;
}

}  // namespace

// Scripts, type library, then the proxy/stub interfaces; the first failure ends the run.
HRESULT RegisterServer(bool perUser) {
    // Found before anything is written, so a failure here leaves the registry untouched.
    const std::wstring path = ModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(::GetLastError());
    ClassesRoot root(perUser);
    if (FAILED(root.Result())) return root.Result();
    const lxcom::Registrar registrar = MakeRegistrar(root.get(), path);
    HRESULT hr = registrar.Register(kAppIdScript);
    if (SUCCEEDED(hr)) hr = registrar.Register(kControlScript);
    // The check at the top of the loop covers the control script and the previous row; the last
    // row is checked after the loop.
    for (const ClassScript& script : kClassScripts) {
        if (FAILED(hr)) return hr;
        hr = registrar.Register(Entries(script));
    }
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLibrary(perUser, path);
    if (FAILED(hr)) return hr;
    // The scripts and the type library calls were told their target directly, so the redirection
    // covers just the proxy/stub part.
    ClassesRootOverride redirect(perUser, root.get());
    if (FAILED(redirect.Result())) return redirect.Result();
    return PrxDllRegisterServer();
}

// The reverse; goes on past failures (it also undoes a half-made registration) and returns the
// first one.
HRESULT UnregisterServer(bool perUser) {
    // An empty path does not end the run here, unlike in RegisterServer.
    const std::wstring path = ModulePath();
    ClassesRoot root(perUser);
    if (FAILED(root.Result())) return root.Result();
    const lxcom::Registrar registrar = MakeRegistrar(root.get(), path);
    HRESULT first = S_OK;
    auto keep = [&first](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    };
    for (auto it = std::rbegin(kClassScripts); it != std::rend(kClassScripts); ++it) {
        keep(registrar.Unregister(Entries(*it)));
    }
    keep(registrar.Unregister(kControlScript));
    keep(registrar.Unregister(kAppIdScript));
    // Must run before the redirection starts: the per-user branch also looks into the real
    // HKEY_CLASSES_ROOT, which would otherwise stand for the user's classes.
    keep(UnregisterTypeLibrary(perUser, root.get()));
    ClassesRootOverride redirect(perUser, root.get());
    keep(redirect.Result());
    // Without a working redirection a per-user run would remove the machine's proxy/stub entries,
    // so the step is skipped and the redirection's error kept.
    if (SUCCEEDED(redirect.Result())) keep(PrxDllUnregisterServer());
    return first;
}

}  // namespace kv70com

STDAPI DllCanUnloadNow() {
    // Live proxies or stubs keep the module as well as live objects and server locks.
    const HRESULT proxies = PrxDllCanUnloadNow();
    if (proxies != S_OK) return proxies;
    return lxcom::Module::CanUnloadNow();
}

// If neither part knows the class, the caller gets the error of the second lookup.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (PrxDllGetClassObject(clsid, iid, out) == S_OK) return S_OK;
    return lxcom::GetClassObject(kv70com::kClasses, clsid, iid, out);
}

// Machine-wide, so it needs write access to HKEY_CLASSES_ROOT. Undoing a failed run is left to
// DllInstall.
STDAPI DllRegisterServer() { return kv70com::RegisterServer(false); }

STDAPI DllUnregisterServer() { return kv70com::UnregisterServer(false); }

// "user" (any case, the whole text) registers for the current user only. A failed registration
// is undone, and its failure returned.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    // No command line means machine-wide. "USER" matches, but "user " with a trailing blank does
    // not and also means machine-wide.
    const bool perUser =
        commandLine && ::CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) == CSTR_EQUAL;
    if (!install) return kv70com::UnregisterServer(perUser);
    const HRESULT hr = kv70com::RegisterServer(perUser);
    // The result of the undo is dropped so that the caller sees the original cause.
    if (FAILED(hr)) kv70com::UnregisterServer(perUser);
    return hr;
}
