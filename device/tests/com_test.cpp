// The device library's COM server under Wine: registration by regsvr32 and DllInstall, the
// report objects through their ProgIDs, aggregation, the module's unload answer, a call through
// the generated proxy, the enumerator against the test-only library, and a JScript client.
#include <gtest/gtest.h>
#include <windows.h>

#include <accctrl.h>
#include <aclapi.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimBrokerClient.h"
#include "VtrnKv702.h"
#include "lxcom/com.h"
#include "lxw/handles.h"

namespace {

// Exercises a COM server library from outside: regsvr32 runs as a child process, the registry is
// compared with fixed tables, and the classes are then created and called through COM. The class
// and interface tables drive the checks as well as the clean-up, so both stay in step. The
// registry is the state the cases share: registration cases scrub it before and after themselves,
// the client cases register once for their suite, and the scripted control registers another
// library in its place. The type library cases read the module directly and need no registration.
constexpr wchar_t kAppId[] = L"{0B100C0D-210F-4E11-BEC4-149622609F38}";
// Compared as text with registry values and with GuidText's result, so it must keep the braces and
// the upper-case digits that StringFromGUID2 writes.
constexpr wchar_t kLibId[] = L"{9989AE37-C24E-492E-9C07-F2C7139BE8D9}";
// The merged proxy/stub factory's class: the first interface's id.
constexpr wchar_t kProxyClass[] = L"{EC69490C-2506-4D96-8AA9-1F8E3F06387B}";
// Opened below HKEY_LOCAL_MACHINE and below HKEY_CURRENT_USER alike, whatever the name suggests.
constexpr wchar_t kMachineClasses[] = L"Software\\Classes";

// One creatable class as the registry, COM and the type library must all present it. A row added
// here is picked up by the scrubbing, the registration checks, the creation test and the coclass
// test together.
struct ClassRow {
    // The version-independent name; the tests append ".1" to get the versioned one.
    const wchar_t* progId;
    // Expected as the default value of both ProgID keys and of the class key, and for the classes
    // other than the control also as the help text of the coclass.
    const wchar_t* description;
    const wchar_t* clsid;
    // Points at the header's own IID, so a row can be recognised by address as well as by value;
    // the coclass test skips the control that way.
    const IID* iid;
    // Whether the class key must carry an AppID value. False demands that the value is absent, so
    // a stray one fails too.
    bool appId;
};

// The control stands first, and two registration cases take index 0 as their sample class.
// DevicePacket stands last, and the rollback case blocks its versioned ProgID so that other
// classes are already written when the failure comes.
const ClassRow kClassRows[] = {
    {L"VtrnKv70.Kv70Device", L"Veltrano Kv70-Device2 Control", L"{4D3DEF2E-8B05-41FF-B0EE-3F80C874D28B}",
     &IID_IKv70Device, true},
    {L"VtrnKv70.TouchPoint", L"TouchPoint Class", L"{D71BFBDC-2BB9-4E01-B6F0-56B7EC85800D}", &IID_ITouchPoint,
     true},
    {L"VtrnKv70.TouchGesture", L"TouchGesture Class", L"{78587FBC-3984-4C82-BD82-B6E7A3C175DD}",
     &IID_ITouchGesture, true},
    {L"VtrnKv70.VersionInfo", L"VersionInfo Class", L"{EE6ECD15-A7B8-4C64-85E8-4D5C3D93C123}",
     &IID_IVersionInfo, true},
    {L"VtrnKv70.Kv70DevEnumerator", L"Kv70DevEnumerator Class", L"{EECCD55F-72F2-4A31-B554-F82C14D22638}",
     &IID_IKv70DevEnumerator, false},
    {L"VtrnKv70.Kv70DeviceData", L"Kv70DeviceData Class", L"{2A9D5AD3-A719-44A5-B339-57D33BF8A3C8}",
     &IID_IKv70DeviceData, false},
    {L"VtrnKv70.TouchRangeF", L"TouchRangeF Class", L"{0750B20D-26AB-4146-80C1-6B000B0BD18A}",
     &IID_ITouchRangeF, false},
    {L"VtrnKv70.TouchRangeI", L"TouchRangeI Class", L"{5B6613D6-91D5-4C80-BE44-59EE5A0A8BCB}",
     &IID_ITouchRangeI, false},
    {L"VtrnKv70.DevicePacket", L"DevicePacket Class", L"{B90C4393-952E-47B4-A53D-542091FE1D48}",
     &IID_IDevicePacket, false},
};

// Kept apart from the class rows because IKv70DeviceEvents needs a proxy but has no class of its
// own. Ours also walks this list to find the Interface keys to compare and delete.
const IID* const kProxiedInterfaces[] = {
    &IID_ITouchPoint,   &IID_IKv70Device,       &IID_ITouchRangeI,  &IID_IKv70DevEnumerator,
    &IID_ITouchRangeF,  &IID_IKv70DeviceEvents, &IID_IDevicePacket, &IID_IVersionInfo,
    &IID_ITouchGesture, &IID_IKv70DeviceData,
};

// The directory of the running test program with its trailing separator: "Z:\out\com_test.exe"
// gives "Z:\out\". Without a separator find_last_of answers npos, npos + 1 wraps to 0, and the
// result is empty.
std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// The full path matters: the registry checks compare it letter by letter with what the
// registration wrote, and CanUnloadNow looks the loaded module up by it.
std::wstring Library() { return BinDir() + L"VtrnKv702.dll"; }

// A GUID's text takes 38 characters and a terminator, so 40 are enough and the call cannot run
// short of room.
std::wstring GuidText(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// Runs a program and waits; its standard output is collected (CR dropped).
DWORD RunProgram(std::wstring commandLine, std::string* output = nullptr) {
    // The security attributes make both pipe ends inheritable, since the child can use the write
    // end as its standard output only if it inherits the handle.
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    lxw::unique_handle readEnd, writeEnd;
    CreatePipe(readEnd.put(), writeEnd.put(), &sa, 0);
    // The read end stays with this process, so its inheritance is taken back before the child
    // starts.
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd.get();
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, which is why the function takes its own copy
    // of the string. Handle inheritance must be on for the standard handles above to reach the
    // child. On failure the caller's output is left untouched and the code is 0xFFFFFFFF.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        return 0xFFFFFFFF;
    }
    // The process and thread handles belong to the caller of CreateProcessW; the wrappers close
    // them on return.
    lxw::unique_handle process(pi.hProcess), thread(pi.hThread);
    // This process must give up its write end before reading. ReadFile reports the end of the pipe
    // only when the last write handle is closed, so with this one open the loop below would never
    // finish.
    writeEnd.reset();
    std::string text;
    // The pipe is drained before the wait for the process. A child that writes more than the pipe
    // holds blocks until someone reads, so waiting first could leave both sides stuck.
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(readEnd.get(), chunk, sizeof(chunk), &got, nullptr) && got) text.append(chunk, got);
    // The output has ended by now, so usually only the exit remains to wait for. A process still
    // running after the minute yields STILL_ACTIVE, 259, which the callers see as a failure
    // because they expect 0.
    WaitForSingleObject(process.get(), 60000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.get(), &code);
    // The expected texts use bare line feeds, while Windows programs may write CR LF.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    if (output) *output = text;
    return code;
}

// The silent switch keeps regsvr32 from opening message boxes, which would block an unattended
// run. Options come before the quoted path, as in "/u /n /i:user", and the exit code is 0 on
// success.
DWORD Regsvr32(const std::wstring& options) {
    return RunProgram(L"regsvr32.exe /s " + options + L" \"" + Library() + L"\"");
}

// Every key and value below a key, as "path|name=text" lines (subkeys as "path|").
void Dump(HKEY parent, const std::wstring& path, std::set<std::wstring>* out) {
    // A key that does not exist adds nothing and is no failure, so the dump of a clean root is an
    // empty set.
    lxw::unique_hkey key;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    // The key gets a line even when it holds no values, so an empty key left behind still shows up
    // in a comparison.
    out->insert(path + L"|");
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        BYTE data[2048];
        // Both sizes are input and output and must be set anew for each value. The name length
        // counts characters, the data size counts bytes.
        DWORD nameLength = 256, dataSize = sizeof(data), type = 0;
        if (RegEnumValueW(key.get(), i, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // A key's default value has an empty name and becomes "path|=text". Only REG_SZ data is
        // kept as text; other types enter under one fixed mark.
        std::wstring text = type == REG_SZ ? std::wstring(reinterpret_cast<wchar_t*>(data)) : L"<binary>";
        out->insert(path + L"|" + name + L"=" + text);
    }
    // Each subkey is dumped by its full path from the same parent handle, so every line names its
    // whole path below the classes root, for example "CLSID\{...}\ProgID|=VtrnKv70.TouchPoint.1".
    std::vector<std::wstring> subkeys;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    for (const std::wstring& sub : subkeys) Dump(parent, path + L"\\" + sub, out);
}

// Everything of ours under a classes root: ProgIDs, classes, AppIDs, type library, interfaces.
std::set<std::wstring> Ours(HKEY root) {
    // A set absorbs the control's keys, which are reached through its row and again by the
    // explicit calls below, and lets two states of the registry be compared without regard to
    // enumeration order.
    std::set<std::wstring> keys;
    for (const ClassRow& row : kClassRows) {
        Dump(root, row.progId, &keys);
        Dump(root, std::wstring(row.progId) + L".1", &keys);
        Dump(root, std::wstring(L"CLSID\\") + row.clsid, &keys);
    }
    Dump(root, L"VtrnKv70.Kv70Device", &keys);
    Dump(root, L"CLSID\\{4D3DEF2E-8B05-41FF-B0EE-3F80C874D28B}", &keys);
    Dump(root, std::wstring(L"CLSID\\") + kProxyClass, &keys);
    Dump(root, std::wstring(L"AppID\\") + kAppId, &keys);
    Dump(root, L"AppID\\VtrnKv70.DLL", &keys);
    Dump(root, std::wstring(L"TypeLib\\") + kLibId, &keys);
    // Interface keys hang off the interface ids and not off the classes, so they need a walk of
    // their own.
    for (const IID* iid : kProxiedInterfaces) Dump(root, L"Interface\\" + GuidText(*iid), &keys);
    return keys;
}

// The two places a classes key can live.
class Roots {
public:
    // Opens the two real hives and not HKEY_CLASSES_ROOT, whose merged view would hide which of
    // them a registration wrote to. RegCreateKeyExW opens an existing key or creates a missing
    // one, so a user without a classes key works too.
    Roots() {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMachineClasses, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        m_machine.put(), nullptr);
        RegCreateKeyExW(HKEY_CURRENT_USER, kMachineClasses, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        m_user.put(), nullptr);
    }
    // The handles are lent, not handed over; they are valid while the Roots object lives.
    HKEY Machine() const { return m_machine.get(); }
    HKEY User() const { return m_user.get(); }

private:
    lxw::unique_hkey m_machine, m_user;
};

std::wstring Text(HKEY root, const std::wstring& path, const wchar_t* name = nullptr) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return L"<none>";
    }
    return buffer;
}

// For keys whose mere presence is the contract, and for checking absence, where no value can be
// asked for.
bool Exists(HKEY root, const std::wstring& path) {
    lxw::unique_hkey key;
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Removes every trace of ours from both roots (a clean start for each case).
void Scrub(const Roots& roots) {
    // Works on each real hive in turn, so keys written for the user alone cannot survive behind
    // the machine's.
    for (HKEY root : {roots.Machine(), roots.User()}) {
        // The names are collected before anything is deleted, so deleting cannot disturb an
        // enumeration that is still running.
        std::set<std::wstring> keys = Ours(root);
        for (const std::wstring& line : keys) {
            // Cuts the dump line back to its key: "CLSID\{...}|Stale=left over" becomes
            // "CLSID\{...}". A key with several values yields the same path several times, and
            // subkeys vanish with their tree; the repeated deletes then fail and are ignored.
            const std::wstring path = line.substr(0, line.find(L'|'));
            RegDeleteTreeW(root, path.c_str());
        }
    }
}

// The scripts' keys and values, as the registrations must leave them.
void ExpectScripts(HKEY root) {
    const std::wstring module = Library();
    for (const ClassRow& row : kClassRows) {
        SCOPED_TRACE(row.progId);
        const std::wstring versioned = std::wstring(row.progId) + L".1";
        const std::wstring cls = std::wstring(L"CLSID\\") + row.clsid;
        // The names form a chain: "VtrnKv70.TouchPoint" leads by CurVer to
        // "VtrnKv70.TouchPoint.1", both lead to the class id, and the class key points back to
        // both. A break in any link fails here.
        EXPECT_EQ(Text(root, versioned), row.description);
        EXPECT_EQ(Text(root, versioned + L"\\CLSID"), row.clsid);
        EXPECT_EQ(Text(root, row.progId), row.description);
        EXPECT_EQ(Text(root, std::wstring(row.progId) + L"\\CLSID"), row.clsid);
        EXPECT_EQ(Text(root, std::wstring(row.progId) + L"\\CurVer"), versioned);
        EXPECT_EQ(Text(root, cls), row.description);
        EXPECT_EQ(Text(root, cls + L"\\ProgID"), versioned);
        EXPECT_EQ(Text(root, cls + L"\\VersionIndependentProgID"), row.progId);
        // Only the key's existence is checked, as no value is expected of it.
        EXPECT_TRUE(Exists(root, cls + L"\\Programmable"));
        EXPECT_EQ(Text(root, cls + L"\\InprocServer32"), module);
        EXPECT_EQ(Text(root, cls + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
        EXPECT_EQ(Text(root, cls + L"\\TypeLib"), kLibId);
        // Both ways are checked: a class with the flag must name the application id, and one
        // without it must have no such value.
        EXPECT_EQ(Text(root, cls, L"AppID"), row.appId ? kAppId : L"<none>");
    }
    // The control's own entries.
    const std::wstring control = L"CLSID\\{4D3DEF2E-8B05-41FF-B0EE-3F80C874D28B}";
    EXPECT_TRUE(Exists(root, control + L"\\Control"));
    EXPECT_EQ(Text(root, control + L"\\ToolboxBitmap32"), module + L", 102");
    EXPECT_EQ(Text(root, control + L"\\MiscStatus"), L"0");
    EXPECT_EQ(Text(root, control + L"\\MiscStatus\\1"), L"132497");
    EXPECT_EQ(Text(root, control + L"\\Version"), L"1.0");
    EXPECT_EQ(Text(root, std::wstring(L"AppID\\") + kAppId), L"VtrnKv70");
    EXPECT_EQ(Text(root, L"AppID\\VtrnKv70.DLL", L"AppID"), kAppId);
}

// Scrubs before each case as well as after, so keys left by an aborted run or an installed copy
// cannot decide a result. The roots are opened with the fixture, before SetUp uses them.
class Kv70ComRegistration : public ::testing::Test {
protected:
    void SetUp() override { Scrub(m_roots); }
    void TearDown() override { Scrub(m_roots); }
    Roots m_roots;
};

// One full round in the machine's root: register, register again, unregister, unregister again.
// Every step runs regsvr32 as a new process, so nothing held in the library's memory can carry
// over from one step to the next.
TEST_F(Kv70ComRegistration, Regsvr32WritesTheScriptsTypeLibraryAndProxiesAndUnregisterRemovesThem) {
    ASSERT_EQ(Regsvr32(L""), 0u);
    const HKEY machine = m_roots.Machine();
    ExpectScripts(machine);
    // The type library under its own identifier (SYS_WIN64), and the ten interfaces on the
    // merged proxy/stub factory.
    const std::wstring typelib = std::wstring(L"TypeLib\\") + kLibId + L"\\1.0";
    EXPECT_EQ(Text(machine, typelib), L"Veltrano Kv70-Device 2nd Type Library");
    // The key "409" is the library's language in hexadecimal, the same 0x409 that the type library
    // test reads from the attributes.
    EXPECT_EQ(Text(machine, typelib + L"\\409\\win64"), Library());
    for (const IID* iid : kProxiedInterfaces) {
        EXPECT_EQ(Text(machine, L"Interface\\" + GuidText(*iid) + L"\\ProxyStubClsid32"), kProxyClass)
            << GuidText(*iid);
    }
    // The spelling differs from the classes' InprocServer32, which makes no difference because
    // registry key names ignore case.
    EXPECT_EQ(Text(machine, std::wstring(L"CLSID\\") + kProxyClass + L"\\InProcServer32"), Library());
    EXPECT_TRUE(Ours(m_roots.User()).empty()) << "nothing for the user alone";

    // Twice leaves one set.
    const std::set<std::wstring> once = Ours(machine);
    ASSERT_EQ(Regsvr32(L""), 0u);
    EXPECT_EQ(Ours(machine), once);

    ASSERT_EQ(Regsvr32(L"/u"), 0u);
    // The streamed message is evaluated only when the expectation fails, so begin() is never
    // dereferenced on an empty set.
    EXPECT_TRUE(Ours(machine).empty()) << *Ours(machine).begin();
    // These parents are shared with every other COM server on the machine; unregistering may
    // delete the library's own keys below them but not the parents.
    EXPECT_TRUE(Exists(machine, L"CLSID"));
    EXPECT_TRUE(Exists(machine, L"AppID"));
    EXPECT_EQ(Regsvr32(L"/u"), 0u) << "unregistering again finds nothing to fail on";
}

// Plants a value and a subkey that no registration writes. If the registration only merged into
// the existing class key, both would survive it.
TEST_F(Kv70ComRegistration, ForceRemoveReplacesAStaleClassKeyWhole) {
    const std::wstring cls = std::wstring(L"CLSID\\") + kClassRows[0].clsid;
    lxw::unique_hkey stale, old;
    ASSERT_EQ(RegCreateKeyExW(m_roots.Machine(), cls.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              stale.put(), nullptr),
              ERROR_SUCCESS);
    const wchar_t extra[] = L"left over";
    // The byte count includes the terminator, because sizeof covers the whole array; REG_SZ data
    // should be stored with it.
    RegSetValueExW(stale.get(), L"Stale", 0, REG_SZ, reinterpret_cast<const BYTE*>(extra), sizeof(extra));
    ASSERT_EQ(
        RegCreateKeyExW(stale.get(), L"Old", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, old.put(), nullptr),
        ERROR_SUCCESS);
    // The handles are closed before the registration runs, since a deleted registry key does not
    // fully go away while someone still has it open.
    old.reset();
    stale.reset();

    ASSERT_EQ(Regsvr32(L""), 0u);
    EXPECT_EQ(Text(m_roots.Machine(), cls, L"Stale"), L"<none>");
    EXPECT_FALSE(Exists(m_roots.Machine(), cls + L"\\Old"));
    ExpectScripts(m_roots.Machine());
}

// Runs the whole install and uninstall round once for each spelling of the word, and then shows
// that a longer word starting with "user" does not select the user's root.
TEST_F(Kv70ComRegistration, InstallWithUserRegistersPerUserInAnyCaseAndUser2ForTheMachine) {
    for (const wchar_t* word : {L"user", L"USER"}) {
        SCOPED_TRACE(word);
        // "/n" keeps regsvr32 from calling DllRegisterServer and "/i:" passes the text to
        // DllInstall, so the choice of root rests on DllInstall alone.
        ASSERT_EQ(Regsvr32(std::wstring(L"/n /i:") + word), 0u);
        ExpectScripts(m_roots.User());
        // Only the classes, their ProgIDs and the proxy class are required to be missing from the
        // machine's root at this point. The type library is left out until after the uninstall,
        // because Wine writes it there.
        for (const ClassRow& row : kClassRows) {
            EXPECT_FALSE(Exists(m_roots.Machine(), std::wstring(L"CLSID\\") + row.clsid)) << row.progId;
            EXPECT_FALSE(Exists(m_roots.Machine(), row.progId));
        }
        // The proxies follow the classes to the user's root.
        EXPECT_EQ(Text(m_roots.User(), std::wstring(L"CLSID\\") + kProxyClass + L"\\InProcServer32"),
                  Library());
        EXPECT_FALSE(Exists(m_roots.Machine(), std::wstring(L"CLSID\\") + kProxyClass));

        // With "/u" the same text reaches DllInstall as an uninstall, which has to find the user's
        // root again from the word alone.
        ASSERT_EQ(Regsvr32(std::wstring(L"/u /n /i:") + word), 0u);
        for (const ClassRow& row : kClassRows) {
            EXPECT_FALSE(Exists(m_roots.User(), std::wstring(L"CLSID\\") + row.clsid)) << row.progId;
            EXPECT_FALSE(Exists(m_roots.User(), row.progId));
        }
        EXPECT_FALSE(Exists(m_roots.User(), std::wstring(L"AppID\\") + kAppId));
        EXPECT_FALSE(Exists(m_roots.User(), std::wstring(L"CLSID\\") + kProxyClass));
        // Wine's RegisterTypeLibForUser writes the machine's classes: whatever it wrote is gone too.
        const std::set<std::wstring> left = Ours(m_roots.Machine());
        EXPECT_TRUE(left.empty()) << *left.begin();
        // Makes the second spelling start from nothing, so it cannot pass on keys that the first
        // one left.
        Scrub(m_roots);
    }

    // "user2" must be compared whole: a test for the prefix "user" would send this registration to
    // the user's root and fail both checks below.
    ASSERT_EQ(Regsvr32(L"/n /i:user2"), 0u);
    ExpectScripts(m_roots.Machine());
    EXPECT_FALSE(Exists(m_roots.User(), std::wstring(L"CLSID\\") + kClassRows[0].clsid));
}

// A key nobody may write, where the last script writes: the registration fails there.
class DeniedKey {
public:
    // Creates the key in advance and denies everyone the setting of values and the creation of
    // subkeys below it. WRITE_DAC is requested because the same handle is then used to replace the
    // access list.
    DeniedKey(HKEY root, const wchar_t* path) : m_root(root), m_path(path) {
        lxw::unique_hkey key;
        RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS | WRITE_DAC, nullptr, key.put(), nullptr);
        EXPLICIT_ACCESSW deny{};
        BuildExplicitAccessWithNameW(&deny, const_cast<LPWSTR>(L"EVERYONE"),
                                     KEY_SET_VALUE | KEY_CREATE_SUB_KEY, DENY_ACCESS, NO_INHERITANCE);
        // SetEntriesInAclW allocates the list, which is released with LocalFree once it has been
        // applied. If either call fails, m_applied stays false and the test stops at its check of
        // Refuses.
        PACL acl = nullptr;
        if (SetEntriesInAclW(1, &deny, nullptr, &acl) == ERROR_SUCCESS) {
            m_applied = SetSecurityInfo(key.get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, acl, nullptr) == ERROR_SUCCESS;
            LocalFree(acl);
        }
    }
    ~DeniedKey() {
        lxw::unique_hkey key;
        // Asks for WRITE_DAC alone, a right that the deny entry does not name. The restriction is
        // lifted before the delete, since a denied key left in the registry would make later
        // registrations fail as well.
        if (RegOpenKeyExW(m_root, m_path, 0, WRITE_DAC, key.put()) == ERROR_SUCCESS) {
            SetSecurityInfo(key.get(), SE_REGISTRY_KEY,
                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr);
        }
        RegDeleteTreeW(m_root, m_path);
    }
    // Whether the platform refuses the write.
    bool Refuses() const {
        // Tries a real write open and does not rely on the list having been set: on a platform
        // that ignores it the registration would succeed, and the test would prove nothing.
        lxw::unique_hkey key;
        return m_applied &&
               RegOpenKeyExW(m_root, m_path, 0, KEY_READ | KEY_WRITE, key.put()) == ERROR_ACCESS_DENIED;
    }

private:
    // Borrowed from the caller's Roots, which must outlive this object because the destructor
    // still uses it.
    HKEY m_root;
    // Only the pointer is kept, so the text must live as long as the object; the test passes a
    // literal.
    const wchar_t* m_path;
    bool m_applied = false;
};

using InstallFn = HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR);
using RegisterFn = HRESULT(STDAPICALLTYPE*)();

// A missing export comes back as a null function pointer, so callers test the result before
// calling. The step through void* lets FARPROC become another function type without a direct cast
// between the two. Nothing checks that Fn has the export's real signature.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST_F(Kv70ComRegistration, InstallUndoesARegistrationThatFailsHalfway) {
    // Declared first, so it is destroyed after the library is unloaded but before the fixture's
    // final scrub, which then finds the key free again.
    DeniedKey denied(m_roots.Machine(), L"VtrnKv70.DevicePacket.1");
    ASSERT_TRUE(denied.Refuses()) << "the platform does not honour the denied key";
    // Loaded into this process so that the exports can be called directly and their exact HRESULT
    // compared, where regsvr32 would give only an exit code.
    lxw::unique_hmodule library(LoadLibraryW(Library().c_str()));
    ASSERT_TRUE(library);
    auto install = Export<InstallFn>(library.get(), "DllInstall");
    auto registerServer = Export<RegisterFn>(library.get(), "DllRegisterServer");
    ASSERT_TRUE(install && registerServer);

    // Alone, DllRegisterServer leaves what it wrote before the failure.
    EXPECT_EQ(registerServer(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Text(m_roots.Machine(), L"VtrnKv70.TouchPoint"), L"TouchPoint Class");
    // Clears the partial registration, so the checks that follow see only what DllInstall itself
    // leaves.
    Scrub(m_roots);

    // The same failure through DllInstall must return the same error and also take back what was
    // written before it: classes, ProgIDs, the application id and the type library.
    EXPECT_EQ(install(TRUE, L""), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    for (const ClassRow& row : kClassRows) {
        EXPECT_FALSE(Exists(m_roots.Machine(), std::wstring(L"CLSID\\") + row.clsid)) << row.progId;
        EXPECT_FALSE(Exists(m_roots.Machine(), row.progId)) << row.progId;
    }
    EXPECT_FALSE(Exists(m_roots.Machine(), std::wstring(L"AppID\\") + kAppId));
    EXPECT_FALSE(Exists(m_roots.Machine(), std::wstring(L"TypeLib\\") + kLibId));
}

// Clients of the registered server, in this apartment-threaded test thread.
class Kv70ComClient : public ::testing::Test {
protected:
    // One registration serves the whole suite, so its cases must leave the registry as they find
    // it. The scrub beforehand keeps an older per-user registration from taking precedence over
    // the machine's.
    static void SetUpTestSuite() {
        Scrub(Roots());
        ASSERT_EQ(Regsvr32(L""), 0u);
    }
    static void TearDownTestSuite() {
        Regsvr32(L"/u");
        Scrub(Roots());
    }
    // SUCCEEDED also admits S_FALSE, the answer for a thread whose COM is already initialised;
    // that call too must be balanced by CoUninitialize. Interface pointers are locals of the test
    // bodies, so they are released before TearDown closes the apartment.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }

    // Goes the way of an ordinary client, from ProgID to class id to object. A failure is recorded
    // with EXPECT, since ASSERT cannot be used in a function that returns a value; the result is
    // then null and the callers assert on it.
    template <typename T>
    lxcom::ComPtr<T> Create(const wchar_t* progId, REFIID iid) {
        CLSID clsid{};
        lxcom::ComPtr<T> object;
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << progId;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.put_void()), S_OK)
            << progId;
        return object;
    }
    // The answer of the loaded server's DllCanUnloadNow.
    static HRESULT CanUnloadNow() {
        // GetModuleHandleW neither loads the library nor adds a reference, so the answer comes
        // from the instance COM is using. When it is not loaded the result is E_FAIL, distinct
        // from the S_OK and S_FALSE the tests look for.
        HMODULE module = GetModuleHandleW(Library().c_str());
        auto canUnload = module ? Export<RegisterFn>(module, "DllCanUnloadNow") : nullptr;
        return canUnload ? canUnload() : E_FAIL;
    }
};

// Creates every class by both of its names through IDispatch, then checks that its own interface
// can be queried and that the type information it hands out describes that same interface.
TEST_F(Kv70ComClient, EveryClassByItsProgIdsWithItsInterfaceAndTypeInfo) {
    for (const ClassRow& row : kClassRows) {
        SCOPED_TRACE(row.progId);
        for (const std::wstring& name : {std::wstring(row.progId), std::wstring(row.progId) + L".1"}) {
            lxcom::ComPtr<IDispatch> dispatch = Create<IDispatch>(name.c_str(), IID_IDispatch);
            ASSERT_TRUE(dispatch);
            lxcom::ComPtr<IUnknown> typed;
            EXPECT_EQ(dispatch.As(*row.iid, typed), S_OK);
            lxcom::ComPtr<ITypeInfo> info;
            ASSERT_EQ(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
            TYPEATTR* attr = nullptr;
            ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
            EXPECT_EQ(GuidText(attr->guid), GuidText(*row.iid));
            // The attributes belong to the type info object and must go back to the one that gave
            // them out, once their last field has been read.
            info->ReleaseTypeAttr(attr);
        }
    }
}

// The three indexed objects through one table of operations.
struct IndexedCase {
    // Also the key by which the test finds the interface id in kClassRows.
    const wchar_t* progId;
    int fields;     // indexed properties after Count
    int flagField;  // the field answering 4 out of range, or -1
    // The functions take IUnknown so that one signature fits all three classes, but the pointer
    // must be the class's typed interface, because they cast it without a query.
    std::function<HRESULT(IUnknown*, SHORT)> putCount;
    std::function<SHORT(IUnknown*)> count;
    // The arguments after the object are index, field number and value. LONG stands in for each
    // field's own type, and the functions convert.
    std::function<HRESULT(IUnknown*, SHORT, int, LONG)> put;
    std::function<HRESULT(IUnknown*, SHORT, int, LONG*)> get;
};

template <typename I>
I* As(IUnknown* p) {
    return static_cast<I*>(p);
}

// Field numbers follow the order of the properties after Count: for TouchPoint 0 to 3 are X, Y,
// Width and Height and 4 is Flag; for both ranges 0 is Start and 1 is End.
std::vector<IndexedCase> IndexedCases() {
    std::vector<IndexedCase> cases;
    cases.push_back({L"VtrnKv70.TouchPoint", 5, 4,
                     [](IUnknown* p, SHORT n) { return As<ITouchPoint>(p)->put_Count(n); },
                     [](IUnknown* p) {
                         // Starts at a value no test expects, so a getter that returns without
                         // writing its result is noticed.
                         SHORT n = -99;
                         As<ITouchPoint>(p)->get_Count(&n);
                         return n;
                     },
                     [](IUnknown* p, SHORT i, int f, LONG v) {
                         ITouchPoint* t = As<ITouchPoint>(p);
                         switch (f) {
                             case 0: return t->put_X(i, v);
                             case 1: return t->put_Y(i, v);
                             case 2: return t->put_Width(i, v);
                             case 3: return t->put_Height(i, v);
                             default: return t->put_Flag(i, static_cast<TouchEventFlag>(v));
                         }
                     },
                     [](IUnknown* p, SHORT i, int f, LONG* v) {
                         ITouchPoint* t = As<ITouchPoint>(p);
                         switch (f) {
                             case 0: return t->get_X(i, v);
                             case 1: return t->get_Y(i, v);
                             case 2: return t->get_Width(i, v);
                             case 3: return t->get_Height(i, v);
                             default: {
                                 // get_Flag writes an enum, so the result goes through a variable
                                 // of that type and is widened to LONG afterwards.
                                 TouchEventFlag flag = static_cast<TouchEventFlag>(-99);
                                 const HRESULT hr = t->get_Flag(i, &flag);
                                 *v = flag;
                                 return hr;
                             }
                         }
                     }});
    cases.push_back(
        {L"VtrnKv70.TouchRangeI", 2, -1,
         [](IUnknown* p, SHORT n) { return As<ITouchRangeI>(p)->put_Count(n); },
         [](IUnknown* p) {
             SHORT n = -99;
             As<ITouchRangeI>(p)->get_Count(&n);
             return n;
         },
         [](IUnknown* p, SHORT i, int f, LONG v) {
             return f == 0 ? As<ITouchRangeI>(p)->put_Start(i, v) : As<ITouchRangeI>(p)->put_End(i, v);
         },
         [](IUnknown* p, SHORT i, int f, LONG* v) {
             return f == 0 ? As<ITouchRangeI>(p)->get_Start(i, v) : As<ITouchRangeI>(p)->get_End(i, v);
         }});
    cases.push_back(
        {L"VtrnKv70.TouchRangeF", 2, -1,
         [](IUnknown* p, SHORT n) { return As<ITouchRangeF>(p)->put_Count(n); },
         [](IUnknown* p) {
             SHORT n = -99;
             As<ITouchRangeF>(p)->get_Count(&n);
             return n;
         },
         [](IUnknown* p, SHORT i, int f, LONG v) {
             // The half shows that fractions survive. With 301 the object stores 301.5 and the
             // reader below gives back 301; had it been cut to 301, the reader would compute 300.5
             // and return 300.
             const FLOAT x = static_cast<FLOAT>(v) + 0.5f;
             return f == 0 ? As<ITouchRangeF>(p)->put_Start(i, x) : As<ITouchRangeF>(p)->put_End(i, x);
         },
         [](IUnknown* p, SHORT i, int f, LONG* v) {
             FLOAT x = -99;
             const HRESULT hr =
                 f == 0 ? As<ITouchRangeF>(p)->get_Start(i, &x) : As<ITouchRangeF>(p)->get_End(i, &x);
             *v = x == 0 ? 0 : static_cast<LONG>(x - 0.5f);  // 0 stays 0; stored values carry the half
             return hr;
         }});
    return cases;
}

// Takes each indexed class through counts 0, 5, 3, 5 and 8. Shrinking and returning within the
// room already made must keep the stored values, while going beyond it must give a wholly zeroed
// set.
TEST_F(Kv70ComClient, IndexedObjectsKeepRoomWhenShrinkingAndLoseValuesWhenGrowing) {
    for (const IndexedCase& c : IndexedCases()) {
        SCOPED_TRACE(c.progId);
        lxcom::ComPtr<IUnknown> object = Create<IUnknown>(c.progId, IID_IUnknown);
        ASSERT_TRUE(object);
        // The typed interface (each case casts to it).
        lxcom::ComPtr<IUnknown> typed;
        // Queries for the interface named in the class table, which makes the casts inside the
        // case's functions valid.
        for (const ClassRow& row : kClassRows) {
            if (std::wstring(row.progId) == c.progId) {
                ASSERT_EQ(object.As(*row.iid, typed), S_OK);
            }
        }
        IUnknown* p = typed.get();
        // What a read outside the count must deliver: 0, except for the flag field, where it is 4,
        // the value of tfUp.
        auto fallback = [&](int f) { return f == c.flagField ? 4 : 0; };
        // Differs for every index and field and is never 0: index 3, field 2 gives 402. A mixed-up
        // entry or field therefore shows as a wrong number.
        auto value = [](SHORT i, int f) { return static_cast<LONG>(100 * (i + 1) + f); };
        auto expectOut = [&](SHORT i) {
            for (int f = 0; f < c.fields; ++f) {
                // Set to -1 first, because an out-of-range read must still write its fallback
                // although it answers S_FALSE.
                LONG v = -1;
                EXPECT_EQ(c.get(p, i, f, &v), S_FALSE) << "index " << i << " field " << f;
                EXPECT_EQ(v, fallback(f)) << "index " << i << " field " << f;
            }
        };

        EXPECT_EQ(c.count(p), 0);
        expectOut(0);
        // Writing outside the count is refused mildly, with S_FALSE and not an error code; here
        // every index is outside because the count is 0.
        EXPECT_EQ(c.put(p, 0, 0, 5), S_FALSE);

        ASSERT_EQ(c.putCount(p, 5), S_OK);
        for (SHORT i = 0; i < 5; ++i) {
            for (int f = 0; f < c.fields; ++f) {
                LONG v = -1;
                EXPECT_EQ(c.get(p, i, f, &v), S_OK);
                EXPECT_EQ(v, 0) << "new entries are zeroed";
                EXPECT_EQ(c.put(p, i, f, value(i, f)), S_OK);
            }
        }
        // Tests both edges: -1 lies just below the range, and an index equal to the count lies
        // just above it.
        expectOut(-1);
        expectOut(5);
        EXPECT_EQ(c.put(p, 5, 0, 1), S_FALSE);
        EXPECT_EQ(c.put(p, -1, 0, 1), S_FALSE);

        ASSERT_EQ(c.putCount(p, 3), S_OK);
        EXPECT_EQ(c.count(p), 3);
        expectOut(3);
        for (SHORT i = 0; i < 3; ++i) {
            LONG v = 0;
            EXPECT_EQ(c.get(p, i, 0, &v), S_OK);
            EXPECT_EQ(v, value(i, 0));
        }
        // Back to 5 within the room made earlier: entries 3 and 4 were out of reach at count 3 but
        // must still hold, for example, 400 for index 3, field 0.
        ASSERT_EQ(c.putCount(p, 5), S_OK);
        for (SHORT i = 3; i < 5; ++i) {
            for (int f = 0; f < c.fields; ++f) {
                LONG v = 0;
                EXPECT_EQ(c.get(p, i, f, &v), S_OK);
                EXPECT_EQ(v, value(i, f)) << "the room kept its values";
            }
        }
        // Eight exceeds the room for five, so even entries 0 to 2, which were readable a moment
        // ago, must now read 0.
        ASSERT_EQ(c.putCount(p, 8), S_OK);
        for (SHORT i = 0; i < 8; ++i) {
            LONG v = -1;
            EXPECT_EQ(c.get(p, i, 0, &v), S_OK);
            EXPECT_EQ(v, 0) << "growing loses the earlier values";
        }
        expectOut(8);
    }
}

TEST_F(Kv70ComClient, TextsAndKeyboardKeysAreCopiesBothWays) {
    lxcom::ComPtr<ITouchGesture> gesture = Create<ITouchGesture>(L"VtrnKv70.TouchGesture", IID_ITouchGesture);
    ASSERT_TRUE(gesture);
    lxcom::Bstr text;
    ASSERT_EQ(gesture->get_Message(text.put()), S_OK);
    ASSERT_TRUE(text) << "a new gesture's message is an empty text, not a null";
    EXPECT_EQ(text.Length(), 0u);
    lxcom::Bstr given(L"zoom");
    ASSERT_EQ(gesture->put_Message(given.get()), S_OK);
    // Alters the caller's string after the call. If the object had kept the pointer, the next read
    // would show "Xoom".
    given.get()[0] = L'X';
    lxcom::Bstr first, second;
    ASSERT_EQ(gesture->get_Message(first.put()), S_OK);
    ASSERT_EQ(gesture->get_Message(second.put()), S_OK);
    EXPECT_EQ(first.View(), L"zoom");
    // Each read hands out a string of its own, which the caller frees; a shared one would be freed
    // twice here.
    EXPECT_NE(first.get(), second.get());

    lxcom::ComPtr<IKv70DeviceData> data =
        Create<IKv70DeviceData>(L"VtrnKv70.Kv70DeviceData", IID_IKv70DeviceData);
    ASSERT_TRUE(data);
    lxcom::Bstr path;
    ASSERT_EQ(data->get_DevicePath(path.put()), S_OK);
    EXPECT_TRUE(path);
    EXPECT_EQ(path.Length(), 0u);

    lxcom::ComPtr<IDevicePacket> packet = Create<IDevicePacket>(L"VtrnKv70.DevicePacket", IID_IDevicePacket);
    ASSERT_TRUE(packet);
    lxcom::Variant keys;
    ASSERT_EQ(packet->get_KeyboardKeys(keys.put()), S_OK);
    // Before any array has been put, the property answers an empty variant and not an array of
    // length 0.
    EXPECT_EQ(keys.Type(), VT_EMPTY);
    // Six bytes with lower bound 0, holding 4 to 9, so position and value differ and a shifted
    // copy would be caught.
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 6);
    ASSERT_TRUE(bytes);
    for (LONG i = 0; i < 6; ++i) {
        BYTE b = static_cast<BYTE>(0x04 + i);
        SafeArrayPutElement(bytes, &i, &b);
    }
    VARIANT given6;
    VariantInit(&given6);
    // From here the variant owns the array, and VariantClear destroys it with the variant. Passing
    // the variant by value copies only the pointer, so the object must copy the bytes during the
    // call.
    given6.vt = VT_ARRAY | VT_UI1;
    given6.parray = bytes;
    ASSERT_EQ(packet->put_KeyboardKeys(given6), S_OK);
    VariantClear(&given6);  // the object kept its own copy
    lxcom::Variant a, b;
    ASSERT_EQ(packet->get_KeyboardKeys(a.put()), S_OK);
    ASSERT_EQ(packet->get_KeyboardKeys(b.put()), S_OK);
    ASSERT_EQ(a.Type(), VT_ARRAY | VT_UI1);
    // Two reads must give two arrays, as each variant destroys its own.
    EXPECT_NE(a.get().parray, b.get().parray);
    LONG upper = -1;
    SafeArrayGetUBound(a.get().parray, 1, &upper);
    EXPECT_EQ(upper, 5);
    for (LONG i = 0; i < 6; ++i) {
        BYTE got = 0;
        SafeArrayGetElement(a.get().parray, &i, &got);
        EXPECT_EQ(got, 0x04 + i);
    }
}

// An outer object that hands out an aggregated TouchPoint's interface as its own.
class Outer : public lxcom::Object<Outer, IPersist> {
public:
    // Lists IPersist alone; ITouchPoint is answered by the QueryInterface override from the
    // aggregated part.
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {LXCOM_INTERFACE(Outer, IPersist, IID_IPersist)};
    explicit Outer(std::vector<std::string>* order) : m_order(order) {}
    // Writes a mark on each side of the explicit release, so the caller's list shows that the part
    // is let go inside the whole's destructor. The list must outlive the object.
    ~Outer() override {
        m_order->push_back("outer");
        m_inner.Reset();
        m_order->push_back("inner released");
    }
    // Passes this object as the controlling unknown. COM then allows only IID_IUnknown to be asked
    // for, and what comes back is the part's own unknown, which controls the part's lifetime.
    HRESULT Init(REFCLSID clsid) {
        return CoCreateInstance(clsid, static_cast<IPersist*>(this), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                m_inner.put_void());
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
        // Queries the part's own unknown for the touch interface. The pointer it returns counts
        // its references on this outer object, which is why holding it keeps the whole alive.
        if (out && IsEqualIID(iid, IID_ITouchPoint) && m_inner) return m_inner->QueryInterface(iid, out);
        return Object::QueryInterface(iid, out);
    }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    // Lent without a reference, for comparing addresses only.
    IUnknown* Inner() const { return m_inner.get(); }

private:
    std::vector<std::string>* m_order;
    lxcom::ComPtr<IUnknown> m_inner;
};

TEST_F(Kv70ComClient, AggregatedTouchPointTakesTheOuterIdentityAndGoesWithIt) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"VtrnKv70.TouchPoint", &clsid), S_OK);
    std::vector<std::string> order;
    lxcom::ComPtr<Outer> outer = lxcom::Make<Outer>(&order);
    ASSERT_EQ(outer->Init(clsid), S_OK);
    lxcom::ComPtr<ITouchPoint> point;
    ASSERT_EQ(outer->QueryInterface(IID_ITouchPoint, point.put_void()), S_OK);
    lxcom::ComPtr<IUnknown> identity, outerIdentity;
    ASSERT_EQ(point.As(IID_IUnknown, identity), S_OK);
    ASSERT_EQ(outer.As(IID_IUnknown, outerIdentity), S_OK);
    // COM's identity rule: asking any interface of one object for IUnknown must give the same
    // pointer. The part therefore has to forward the question to the whole and not answer with its
    // own unknown.
    EXPECT_EQ(identity.get(), outerIdentity.get());
    EXPECT_NE(identity.get(), outer->Inner());
    lxcom::ComPtr<IPersist> persist;
    EXPECT_EQ(point.As(IID_IPersist, persist), S_OK) << "the part answers the whole's interfaces";
    ASSERT_EQ(point->put_Count(2), S_OK);
    ASSERT_EQ(point->put_X(1, 7), S_OK);

    // Asking for anything but IUnknown while aggregating must fail, as the outer object would
    // otherwise never receive the part's own unknown.
    lxcom::ComPtr<IUnknown> refused;
    EXPECT_EQ(CoCreateInstance(clsid, static_cast<IPersist*>(outer.get()), CLSCTX_INPROC_SERVER,
                               IID_ITouchPoint, refused.put_void()),
              CLASS_E_NOAGGREGATION);

    // Every pointer but the touch interface is dropped, each of which held a reference on the
    // whole. Only the reference taken through the part remains.
    identity.Reset();
    outerIdentity.Reset();
    persist.Reset();
    outer.Reset();
    EXPECT_TRUE(order.empty()) << "the whole lives while its part's interface is held";
    LONG x = 0;
    EXPECT_EQ(point->get_X(1, &x), S_OK);
    EXPECT_EQ(x, 7);
    // The last reference goes: the outer destructor starts, then the part is released within it.
    // The unload answer afterwards shows that the part left no count behind in the module.
    point.Reset();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner released"}));
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(Kv70ComClient, CanUnloadNowWhileNoObjectOrLockLives) {
    lxcom::ComPtr<IVersionInfo> version = Create<IVersionInfo>(L"VtrnKv70.VersionInfo", IID_IVersionInfo);
    ASSERT_TRUE(version);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    version.Reset();
    EXPECT_EQ(CanUnloadNow(), S_OK);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"VtrnKv70.VersionInfo", &clsid), S_OK);
    lxcom::ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void()),
              S_OK);
    // A lock must hold the module with no object alive. The factory pointer is still held at the
    // last check below, where S_OK is expected, so the factory itself must not count as a reason
    // to stay.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

// A TouchPoint made on an apartment thread, called from a thread of the multithreaded apartment
// through the generated proxy.
TEST_F(Kv70ComClient, CallFromTheMultithreadedApartmentGoesThroughTheProxy) {
    // Two signals order the threads: the first says that the stream is ready, the second lets the
    // object's thread end once the calls are over. Both are manual-reset and start unset.
    lxw::unique_handle marshalled(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    lxw::unique_handle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    IStream* stream = nullptr;
    void* object = nullptr;
    DWORD objectThread = 0;
    std::thread sta([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            lxcom::ComPtr<ITouchPoint> point = Create<ITouchPoint>(L"VtrnKv70.TouchPoint", IID_ITouchPoint);
            // Kept as a bare address, to be compared with the proxy's; nothing calls through it.
            object = point.get();
            objectThread = GetCurrentThreadId();
            // Writes a reference to the object into a stream that another apartment may use, where
            // the raw pointer itself may not be passed.
            CoMarshalInterThreadInterfaceInStream(IID_ITouchPoint, point.get(), &stream);
            SetEvent(marshalled.get());
            // Serve the calls until the other apartment is done.
            HANDLE done = finished.get();
            DWORD index = 0;
            while (CoWaitForMultipleHandles(0, INFINITE, 1, &done, &index) == S_OK && index != 0) {}
        }
        CoUninitialize();
    });
    ASSERT_EQ(WaitForSingleObject(marshalled.get(), 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(stream);
    // COM takes the interface's proxy from the module's merged proxy/stub factory.
    CLSID proxyClass{};
    ASSERT_EQ(CoGetPSClsid(IID_ITouchPoint, &proxyClass), S_OK);
    EXPECT_EQ(GuidText(proxyClass), kProxyClass);

    // Filled on the other thread and checked on this one after the join, which makes the plain
    // variables visible here. The failure defaults stand if a step is never reached.
    HRESULT unmarshal = E_FAIL, put = E_FAIL, get = E_FAIL, outOfRange = E_FAIL;
    LONG x = 0, missing = -1;
    bool isProxy = false;
    std::thread mta([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            lxcom::ComPtr<ITouchPoint> proxy;
            // This call uses up the stream and releases it, so nobody else may.
            unmarshal = CoGetInterfaceAndReleaseStream(stream, IID_ITouchPoint, proxy.put_void());
            if (proxy) {
                lxcom::ComPtr<IClientSecurity> security;  // only proxies answer it
                // Two signs together: the address differs from the real object's, and the pointer
                // answers IClientSecurity.
                isProxy = proxy.get() != object && proxy.As(IID_IClientSecurity, security) == S_OK;
                put = proxy->put_Count(2);
                // Runs only if the count was set, so the first failure is the one reported.
                if (SUCCEEDED(put)) put = proxy->put_X(1, 1234);
                get = proxy->get_X(1, &x);
                // With a count of 2, index 2 is outside. Both S_FALSE and the written 0 have to
                // travel back through the proxy.
                outOfRange = proxy->get_X(2, &missing);
            }
        }
        CoUninitialize();
    });
    // The calling thread must be done before the finished event is set, because the object's
    // apartment stops serving calls as soon as it sees it.
    mta.join();
    SetEvent(finished.get());
    sta.join();
    EXPECT_EQ(unmarshal, S_OK);
    EXPECT_TRUE(isProxy);
    EXPECT_EQ(put, S_OK);
    EXPECT_EQ(get, S_OK);
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(outOfRange, S_FALSE) << "the object's own answer crosses the apartments";
    EXPECT_EQ(missing, 0);
    EXPECT_NE(objectThread, 0u);
}

// The enumerator of the test-only library (the simulated device's pipe for HID: one device at
// vendor 0x2200, product 0x3100, interface 1), created from the module itself; its enumeration is
// also the flat interface's.
TEST_F(Kv70ComClient, EnumeratorOfTheTestOnlyLibraryFindsItsOnePath) {
    // Set before the library is loaded, and with the process id in it so that test programs
    // running at the same time use different tags.
    SetEnvironmentVariableW(L"KV7_SIM_TAG", (L"com" + std::to_wstring(GetCurrentProcessId())).c_str());
    // The test-only library has the same file name as the real one and is told apart by its
    // directory. Asking its own DllGetClassObject goes past the registration, which would lead COM
    // to the other library.
    lxw::unique_hmodule library(LoadLibraryW((BinDir() + L"simflat\\VtrnKv702.dll").c_str()));
    ASSERT_TRUE(library);
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using GetDevPathFn = const char*(__cdecl*)(int32_t);
    auto getClassObject = Export<GetClassObjectFn>(library.get(), "DllGetClassObject");
    auto flatPath = Export<GetDevPathFn>(library.get(), "Kv70GetDevPath");
    ASSERT_TRUE(getClassObject && flatPath);
    {
        lxcom::ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(CLSID_Kv70DevEnumerator, IID_IClassFactory, factory.put_void()), S_OK);
        lxcom::ComPtr<IKv70DevEnumerator> enumerator;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKv70DevEnumerator, enumerator.put_void()), S_OK);

        SHORT count = -1;
        ASSERT_EQ(enumerator->GetDevCount(&count), S_OK);
        EXPECT_EQ(count, 0) << "before any enumeration";
        VARIANT_BOOL result = 0;
        ASSERT_EQ(enumerator->Enumerate(0x2200, 0x3100, &result), S_OK);
        EXPECT_EQ(result, 1) << "the value 1, not VARIANT_TRUE";
        ASSERT_EQ(enumerator->GetDevCount(&count), S_OK);
        EXPECT_EQ(count, 1);
        const std::wstring expected =
            L"\\\\?\\hid#vid_2200&pid_3100&mi_01#sim#{4d1e55b2-f16f-11cf-88cb-001111000030}";
        lxcom::Bstr path;
        ASSERT_EQ(enumerator->GetDevPath(0, path.put()), S_OK);
        EXPECT_EQ(path.View(), expected);
        // The flat export is called on no enumerator object, yet it must see the path the COM
        // enumerator has just found: both read one list.
        EXPECT_STREQ(flatPath(0),
                     "\\\\?\\hid#vid_2200&pid_3100&mi_01#sim#{4d1e55b2-f16f-11cf-88cb-001111000030}");
        // With one path found, -1 and 1 are the nearest indexes outside the list. They answer S_OK
        // with an empty text that is not null, so a client must check the length to notice.
        for (SHORT index : {SHORT{-1}, SHORT{1}}) {
            ASSERT_EQ(enumerator->GetDevPath(index, path.put()), S_OK);
            EXPECT_TRUE(path) << index;
            EXPECT_EQ(path.Length(), 0u) << index;
        }
        // Another vendor: nothing, and the list is cleared.
        ASSERT_EQ(enumerator->Enumerate(0x1234, 0x3100, &result), S_OK);
        // The result is 1 although nothing was found, so success must be told from the count and
        // not from this value.
        EXPECT_EQ(result, 1);
        ASSERT_EQ(enumerator->GetDevCount(&count), S_OK);
        EXPECT_EQ(count, 0);
        ASSERT_EQ(enumerator->GetDevPath(0, path.put()), S_OK);
        EXPECT_EQ(path.Length(), 0u);
    }
}

// Windows Script Host with JScript (chosen by the file's extension: Wine's cscript refuses //E:),
// after regsvr32: report objects by ProgID, properties by name.
TEST_F(Kv70ComClient, JScriptClientSetsAndReadsPropertiesByName) {
    // The path comes from the build with forward slashes. Under Wine drive Z: stands for the Unix
    // root, so with that prefix an absolute path becomes one the script host can open.
    std::wstring script = KV70_COM_SCRIPT;
    std::replace(script.begin(), script.end(), L'/', L'\\');
    std::string output;
    ASSERT_EQ(RunProgram(L"cscript.exe //nologo \"Z:" + script + L"\"", &output), 0u) << output;
    // Compared whole and in order, so a change to the script's output lines has to be made here
    // too.
    EXPECT_EQ(output,
              "count 0\n"
              "count 3\n"
              "x0 0\n"
              "flag7 4\n"
              "gesture 18 1.5 two fingers\n"
              "path []\n"
              "path [\\\\?\\hid#vid_2200] -5\n"
              "enumerate true\n"  // the VARIANT_BOOL 1 is true to the script
              "devices 0\n"
              "path-1 []\n");
}

// A script drives the control of the test-only library (registered for this case; its broker is
// named in the environment the script host inherits): it opens the simulated device, sends a text
// and asks for touch points, and the device hears both.
class Kv70ComScriptedControl : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what another suite may have registered, since this library is entered under the
        // same class ids.
        Scrub(Roots());
        const std::wstring tag = L"js" + std::to_wstring(GetCurrentProcessId());
        // The tag is placed in the environment before the broker or any child process starts; the
        // script host inherits it and so reaches the broker made here with the same tag.
        SetEnvironmentVariableW(L"KV7_SIM_TAG", tag.c_str());
        m_broker = std::make_unique<simtest::SimBroker>(tag);
    }
    void TearDown() override {
        // Unregisters while the broker still exists, then scrubs in case the unregistering failed
        // or never had anything to do.
        RunProgram(L"regsvr32.exe /s /u \"" + TestOnlyLibrary() + L"\"");
        Scrub(Roots());
        m_broker.reset();
    }
    static std::wstring TestOnlyLibrary() { return BinDir() + L"simflat\\VtrnKv702.dll"; }
    // Asks the broker until `done` holds for its answer (the device reads its pipe on a thread of
    // its own).
    bool BrokerSays(const std::string& question, const std::function<bool(const std::string&)>& done) {
        // Asks again every 20 ms for about ten seconds, and at least once. The unsigned difference
        // stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
        const DWORD start = GetTickCount();
        while (!done(m_broker->Ask(question))) {
            if (GetTickCount() - start > 10000) return false;
            Sleep(20);
        }
        return true;
    }
    std::unique_ptr<simtest::SimBroker> m_broker;
};

TEST_F(Kv70ComScriptedControl, JScriptOpensTheSimulatedDeviceSendsATextAndAsksForTouchPoints) {
    ASSERT_TRUE(m_broker->Ready());
    // Registers for the machine, because the client is another process that finds the control
    // through the registry.
    ASSERT_EQ(RunProgram(L"regsvr32.exe /s \"" + TestOnlyLibrary() + L"\""), 0u);
    std::wstring script = KV70_CONTROL_SCRIPT;
    std::replace(script.begin(), script.end(), L'/', L'\\');
    std::string output;
    ASSERT_EQ(RunProgram(L"cscript.exe //nologo \"Z:" + script + L"\"", &output), 0u) << output;
    EXPECT_EQ(output,
              "version 8704\n"
              "open true\n"
              "is open true\n"
              "answered true\n"
              "touch false\n"
              "touch true\n"
              "last error 0\n"
              "is open false\n");
    // The lambda puts a bar in front of the answer so that the first text can match like the
    // others: "hello from a script|" becomes "|hello from a script|". The bars on both sides
    // demand the whole text, not a part of a longer one.
    EXPECT_TRUE(BrokerSays("texts?", [](const std::string& texts) {
        return ("|" + texts).find("|hello from a script|") != std::string::npos;
    })) << m_broker->Ask("texts?");
    // Looks for the letter T only before the first comma, so later fields cannot satisfy the
    // check; the name "instant_mode" has no capital T itself. An answer without a comma is
    // searched whole.
    EXPECT_TRUE(BrokerSays("mode?", [](const std::string& mode) {
        return mode.rfind("instant_mode=", 0) == 0 &&
               mode.substr(0, mode.find(',')).find('T') != std::string::npos;
    })) << m_broker->Ask("mode?");
}

// The type library in the module describes the whole server: library attributes, every coclass
// with its interfaces, every interface's members in vtable order with their dispids, the enums.
class Kv70TypeLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // REGKIND_NONE loads the library from the module without registering it, so these cases
        // leave the registry alone.
        ASSERT_EQ(LoadTypeLibEx(Library().c_str(), REGKIND_NONE, m_library.put()), S_OK);
    }

    lxcom::ComPtr<ITypeInfo> Info(const GUID& guid) {
        lxcom::ComPtr<ITypeInfo> info;
        EXPECT_EQ(m_library->GetTypeInfoOfGuid(guid, info.put()), S_OK) << GuidText(guid);
        return info;
    }
    // MEMBERID_NIL asks for the name and help text of the type itself, any other id for those of a
    // member.
    static std::wstring Name(ITypeInfo* info, MEMBERID id, std::wstring* help = nullptr) {
        lxcom::Bstr name, doc;
        info->GetDocumentation(id, name.put(), doc.put(), nullptr, nullptr);
        if (help) *help = std::wstring(doc.View());
        return std::wstring(name.View());
    }
    // "Name:dispid:get|put|call:parameters" for every function after IDispatch's, in vtable order.
    static std::vector<std::wstring> Members(ITypeInfo* info) {
        // Stays empty or short when a description cannot be read, which then fails the caller's
        // comparison with the full list.
        std::vector<std::wstring> out;
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr))) return out;
        const WORD count = attr->cFuncs;
        info->ReleaseTypeAttr(attr);
        for (WORD i = 0; i < count; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(info->GetFuncDesc(i, &f))) break;
            // The kind is part of the text because a property's getter and setter share name and
            // dispid: ITouchPoint's X gives "X:2:get:2" followed by "X:2:put:2".
            const wchar_t* kind = f->invkind == INVOKE_PROPERTYGET   ? L"get"
                                  : f->invkind == INVOKE_PROPERTYPUT ? L"put"
                                                                     : L"call";
            out.push_back(Name(info, f->memid) + L":" + std::to_wstring(f->memid) + L":" + kind + L":" +
                          std::to_wstring(f->cParams));
            info->ReleaseFuncDesc(f);
        }
        return out;
    }
    lxcom::ComPtr<ITypeLib> m_library;
};

// A property interface: get (with the index, if any, and the result) before put, in dispid order.
std::vector<std::wstring> Properties(std::initializer_list<std::pair<const wchar_t*, bool>> properties) {
    std::vector<std::wstring> out;
    // Dispids count up from 1 in the order of the list, so a name's position is part of what is
    // tested. "Count" plain and then "X" indexed give Count:1:get:1, Count:1:put:1, X:2:get:2 and
    // X:2:put:2.
    int id = 1;
    for (const auto& [name, indexed] : properties) {
        // A getter's result pointer and a setter's new value each count as one parameter, so both
        // have the same number; an index adds one.
        const int params = indexed ? 2 : 1;
        out.push_back(std::wstring(name) + L":" + std::to_wstring(id) + L":get:" + std::to_wstring(params));
        out.push_back(std::wstring(name) + L":" + std::to_wstring(id) + L":put:" + std::to_wstring(params));
        ++id;
    }
    return out;
}

TEST_F(Kv70TypeLibrary, LibraryAndCoclasses) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(m_library->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(GuidText(attr->guid), kLibId);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_EQ(attr->syskind, SYS_WIN64);
    m_library->ReleaseTLibAttr(attr);
    lxcom::Bstr name, help;
    // Index -1 asks for the documentation of the library itself, not of one of its types.
    ASSERT_EQ(m_library->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.View(), L"VtrnKv702Lib");
    EXPECT_EQ(help.View(), L"Veltrano Kv70-Device 2nd Type Library");

    for (const ClassRow& row : kClassRows) {
        // Compares addresses, which works because the row stores the address of the same IID
        // object.
        if (row.iid == &IID_IKv70Device) continue;  // the control's coclass has three (below)
        CLSID clsid{};
        CLSIDFromString(row.clsid, &clsid);
        lxcom::ComPtr<ITypeInfo> info = Info(clsid);
        ASSERT_TRUE(info);
        std::wstring doc;
        // The bare coclass name must be the description without its last word: "TouchPoint" for
        // "TouchPoint Class".
        EXPECT_EQ(Name(info.get(), MEMBERID_NIL, &doc) + L" Class", row.description);
        EXPECT_EQ(doc, row.description);
        TYPEATTR* a = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
        EXPECT_EQ(a->typekind, TKIND_COCLASS);
        EXPECT_EQ(a->cImplTypes, 1) << "exactly its one interface";
        EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FCANCREATE);
        info->ReleaseTypeAttr(a);
        // A coclass refers to its interface by a handle that has to be resolved into type
        // information before its attributes can be read.
        HREFTYPE ref = 0;
        lxcom::ComPtr<ITypeInfo> implemented;
        ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
        ASSERT_EQ(info->GetRefTypeInfo(ref, implemented.put()), S_OK);
        ASSERT_EQ(implemented->GetTypeAttr(&a), S_OK);
        EXPECT_EQ(GuidText(a->guid), GuidText(*row.iid));
        EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FDUAL);
        implemented->ReleaseTypeAttr(a);
    }

    // The control's class: its interface and the two event sources, in order.
    lxcom::ComPtr<ITypeInfo> control = Info(CLSID_Kv70Device);
    ASSERT_TRUE(control);
    std::wstring doc;
    EXPECT_EQ(Name(control.get(), MEMBERID_NIL, &doc), L"Kv70Device");
    EXPECT_EQ(doc, L"Veltrano Kv70Device Control");
    // Two entries carry the default flag: one is the default interface that clients call, the
    // other, marked as source, the default one the control fires events on. The order is checked
    // along with the flags.
    const std::pair<const IID*, int> impl[] = {
        {&IID_IKv70Device, IMPLTYPEFLAG_FDEFAULT},
        {&DIID__IKv70DeviceEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
        {&IID_IKv70DeviceEvents, IMPLTYPEFLAG_FSOURCE},
    };
    for (UINT i = 0; i < 3; ++i) {
        HREFTYPE ref = 0;
        INT flags = 0;
        lxcom::ComPtr<ITypeInfo> implemented;
        ASSERT_EQ(control->GetRefTypeOfImplType(i, &ref), S_OK);
        ASSERT_EQ(control->GetImplTypeFlags(i, &flags), S_OK);
        ASSERT_EQ(control->GetRefTypeInfo(ref, implemented.put()), S_OK);
        TYPEATTR* a = nullptr;
        ASSERT_EQ(implemented->GetTypeAttr(&a), S_OK);
        EXPECT_EQ(GuidText(a->guid), GuidText(*impl[i].first)) << i;
        implemented->ReleaseTypeAttr(a);
        EXPECT_EQ(flags, impl[i].second) << i;
    }
}

TEST_F(Kv70TypeLibrary, InterfacesListTheirMembersInVtableOrder) {
    // The ten properties take dispids 1 to 10, which is why the methods appended below start at
    // 11. A property added here would shift its followers and clash with those numbers.
    std::vector<std::wstring> device = Properties({{L"TargetMonitor", false},
                                                   {L"ExpirationTime", false},
                                                   {L"FeasibleGestureMask", false},
                                                   {L"ReportMessage", false},
                                                   {L"ReportCommand", false},
                                                   {L"ReportView", false},
                                                   {L"ReportObject", false},
                                                   {L"ReportTouchPoint", false},
                                                   {L"ReportGesture", false},
                                                   {L"ReportDevice", false}});
    for (const wchar_t* m :
         {L"GetVersion:11:call:1", L"IsOpen:12:call:1", L"Open:13:call:1", L"OpenWithVIDPID:14:call:3",
          L"OpenWithDevPath:15:call:2", L"Close:16:call:1", L"GetLastError:17:call:1",
          L"SendCommand:18:call:4", L"EnableTouch:19:call:4", L"EnableMouse:20:call:4",
          L"SetCamMode:21:call:4", L"UseTopMostApplication:22:call:1", L"SetDeviceData:23:call:2",
          L"QueryFirmwareVersion:24:call:2", L"GetDevEnumerator:25:call:1",
          L"SetTouchReportCoordinate:26:call:1"}) {
        device.push_back(m);
    }
    // Written once for both event interfaces, which must offer the same members under the same
    // ids.
    const wchar_t* const events[] = {
        L"Kv70OnOpen:1:call:1", L"Kv70OnClose:2:call:1", L"Kv70OnFirmwareDownload:3:call:2",
        L"Kv70OnMSG:4:call:4",  L"Kv70OnRSP:5:call:6",   L"Kv70OnCMD:6:call:5",
        L"Kv70OnPRV:7:call:4",  L"Kv70OnTPT:8:call:4",   L"Kv70OnIRD:9:call:4",
        L"Kv70OnITD:10:call:4", L"Kv70OnDTC:11:call:4",  L"Kv70OnOBJ:12:call:4",
        L"Kv70OnOBC:13:call:4", L"Kv70OnGST:14:call:3",  L"Kv70OnVER:15:call:4",
        L"Kv70OnDVC:16:call:5"};
    const std::vector<std::wstring> eventList(std::begin(events), std::end(events));
    const std::vector<std::pair<const IID*, std::vector<std::wstring>>> expected = {
        {&IID_ITouchPoint, Properties({{L"Count", false},
                                       {L"X", true},
                                       {L"Y", true},
                                       {L"Width", true},
                                       {L"Height", true},
                                       {L"Flag", true}})},
        {&IID_ITouchRangeI, Properties({{L"Count", false}, {L"Start", true}, {L"End", true}})},
        {&IID_ITouchRangeF, Properties({{L"Count", false}, {L"Start", true}, {L"End", true}})},
        {&IID_ITouchGesture, Properties({{L"Gesture", false},
                                         {L"FeasibleGestureMask", false},
                                         {L"X", false},
                                         {L"Y", false},
                                         {L"Zoom", false},
                                         {L"Message", false},
                                         {L"GroupId", false},
                                         {L"Width", false},
                                         {L"Height", false},
                                         {L"IsZoom", false}})},
        {&IID_IVersionInfo,
         Properties({{L"NV", false}, {L"Major", false}, {L"Minor", false}, {L"ModelNumber", false}})},
        {&IID_IDevicePacket, Properties({{L"Flag", false},
                                         {L"TouchObjectCount", false},
                                         {L"MouseButtons", false},
                                         {L"MouseWheel", false},
                                         {L"MousePosX", false},
                                         {L"MousePosY", false},
                                         {L"TouchPosX", false},
                                         {L"TouchPosY", false},
                                         {L"KeyboardModifier", false},
                                         {L"KeyboardReserved", false},
                                         {L"KeyboardKeys", false}})},
        {&IID_IKv70DevEnumerator, {L"Enumerate:1:call:3", L"GetDevCount:2:call:1", L"GetDevPath:3:call:2"}},
        {&IID_IKv70DeviceData, Properties({{L"DevicePath", false}, {L"DeviceId", false}, {L"Extra", false}})},
        {&IID_IKv70Device, device},
        {&IID_IKv70DeviceEvents, eventList},
        {&DIID__IKv70DeviceEvents, eventList},
    };
    for (const auto& [iid, members] : expected) {
        SCOPED_TRACE(GuidText(*iid));
        lxcom::ComPtr<ITypeInfo> info = Info(*iid);
        ASSERT_TRUE(info);
        TYPEATTR* a = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
        const TYPEKIND kind = a->typekind;
        const WORD flags = a->wTypeFlags;
        info->ReleaseTypeAttr(a);
        // The pure dispatch event interface has no vtable half, so its members are read from the
        // description as it stands.
        if (iid == &DIID__IKv70DeviceEvents) {
            EXPECT_EQ(kind, TKIND_DISPATCH);
            EXPECT_FALSE(flags & TYPEFLAG_FDUAL);
        } else {
            // A dual interface: its vtable description (the dispatch one's other half) is marked
            // for automation; both are nonextensible except the second event source.
            EXPECT_TRUE(flags & TYPEFLAG_FDUAL);
            EXPECT_EQ((flags & TYPEFLAG_FNONEXTENSIBLE) != 0, iid != &IID_IKv70DeviceEvents);
            // Index -1 asks a dual interface's dispatch description for its vtable counterpart.
            // There a getter's result appears as an ordinary parameter, which is the form the
            // expected counts are written in.
            HREFTYPE ref = 0;
            lxcom::ComPtr<ITypeInfo> vtable;
            ASSERT_EQ(info->GetRefTypeOfImplType(-1, &ref), S_OK);
            ASSERT_EQ(info->GetRefTypeInfo(ref, vtable.put()), S_OK);
            ASSERT_EQ(vtable->GetTypeAttr(&a), S_OK);
            EXPECT_EQ(a->typekind, TKIND_INTERFACE);
            EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) << a->wTypeFlags;
            vtable->ReleaseTypeAttr(a);
            // From here on the member list is read from the vtable description.
            info = std::move(vtable);
        }
        EXPECT_EQ(Members(info.get()), members);
    }

    // Help strings stand in the library (one of each kind).
    std::wstring help;
    lxcom::ComPtr<ITypeInfo> point = Info(IID_ITouchPoint);
    // The ids are the dispids from the lists above: 6 is Flag, 8 is Kv70OnTPT and 1 is Enumerate.
    Name(point.get(), 6, &help);
    EXPECT_EQ(help, L"Touch Flag");
    Name(point.get(), MEMBERID_NIL, &help);
    EXPECT_EQ(help, L"ITouchPoint Interface");
    lxcom::ComPtr<ITypeInfo> source = Info(DIID__IKv70DeviceEvents);
    Name(source.get(), 8, &help);
    EXPECT_EQ(help, L"Event Kv70OnTPT");
    lxcom::ComPtr<ITypeInfo> enumerator = Info(IID_IKv70DevEnumerator);
    Name(enumerator.get(), 1, &help);
    EXPECT_EQ(help, L"Enumerate Device with VID/PID");
}

// The combined masks must equal the sum of their parts: fgstSingleAll is 1 + 2 + 4 + 8 = 15, and
// fgstPutAndAll is 8192 + 16384 + 32768 = 57344. Members are compared in order, whole enums by
// name.
TEST_F(Kv70TypeLibrary, EnumsWithTheirValues) {
    // Name of the enum, then "member=value" in order.
    const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> enums = {
        {L"TouchEventFlag", {L"tfMove=1", L"tfDown=2", L"tfUp=4"}},
        {L"Part", {L"MainModule=0", L"Camera1=1", L"Camera2=2", L"Camera1_1=3", L"Camera2_1=4"}},
        {L"CameraMode",
         {L"cmSideViewCam1=1", L"cmSideViewCam2=2", L"cmSideViewCam1_1=3", L"cmSideViewCam2_1=4",
          L"cmDetectionCamAll=20"}},
        {L"TouchCoordinate", {L"NormalizedDeviceCoordinate=0", L"ScreenCoordinate=1"}},
        {L"Kv70ErrorCode",
         {L"Kv70ErrorNone=0", L"Kv70ErrorNoDevice=-1", L"Kv70ErrorFirmwareDownload=-2",
          L"Kv70ErrorTimeout=-3", L"Kv70ErrorSyncObjOverflow=-4", L"Kv70ErrorAlreadyOpened=-5",
          L"Kv70ErrorDeviceBusy=-6", L"Kv70ErrorNotSupport=-7", L"Kv70ErrorSendFail=-8",
          L"Kv70ErrorInvalidParameter=-9", L"Kv70ErrorAccessDenied=-10", L"Kv70ErrorUnknown=-20"}},
        {L"Gesture",
         {L"gstNoAction=0", L"gstSingleMove=1", L"gstSingleTap=2", L"gstSingleDoubleTap=3",
          L"gstSingleLongTap=4", L"gstFingersMove=17", L"gstFingersTap=18", L"gstFingersDoubleTap=19",
          L"gstFingersLongTap=20", L"gstPalmMove=33", L"gstPalmTap=34", L"gstPalmDoubleTap=35",
          L"gstPalmLongTap=36", L"gstPutAndTap=50", L"gstPutAndDoubleTap=51", L"gstPutAndLongTap=52"}},
        {L"FeasibleGestureMask",
         {L"fgstSingleMove=1",        L"fgstSingleTap=2",         L"fgstSingleDoubleTap=4",
          L"fgstSingleLongTap=8",     L"fgstSingleAll=15",        L"fgstFingersMove=16",
          L"fgstFingersTap=32",       L"fgstFingersDoubleTap=64", L"fgstFingersLongTap=128",
          L"fgstFingersAll=240",      L"fgstPalmMove=256",        L"fgstPalmTap=512",
          L"fgstPalmDoubleTap=1024",  L"fgstPalmLongTap=2048",    L"fgstPalmAll=3840",
          L"fgstActionZoom=4096",     L"fgstPutAndTap=8192",      L"fgstPutAndDoubleTap=16384",
          L"fgstPutAndLongTap=32768", L"fgstPutAndAll=57344"}},
        {L"FeasibleGestureExtMask",
         {L"fgstePutAndTapOrDoubleTapOnly=131072", L"fgsteHybridMultitouchDevice=262144",
          L"fgsteInertialWheel=1048576", L"fgsteInvertWheel=2097152", L"fgsteAll=3538944"}},
    };
    std::map<std::wstring, std::vector<std::wstring>> found;
    for (UINT i = 0; i < m_library->GetTypeInfoCount(); ++i) {
        TYPEKIND kind{};
        if (m_library->GetTypeInfoType(i, &kind) != S_OK || kind != TKIND_ENUM) continue;
        lxcom::ComPtr<ITypeInfo> info;
        ASSERT_EQ(m_library->GetTypeInfo(i, info.put()), S_OK);
        TYPEATTR* a = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
        std::vector<std::wstring> members;
        for (WORD v = 0; v < a->cVars; ++v) {
            VARDESC* d = nullptr;
            ASSERT_EQ(info->GetVarDesc(v, &d), S_OK);
            // An enum member's value sits in the description as a constant variant. Reading it as
            // a signed LONG keeps the error codes negative, as in "Kv70ErrorNoDevice=-1".
            members.push_back(Name(info.get(), d->memid) + L"=" + std::to_wstring(d->lpvarValue->lVal));
            info->ReleaseVarDesc(d);
        }
        // Released only after the loop, which reads the member count from it on every turn.
        info->ReleaseTypeAttr(a);
        found[Name(info.get(), MEMBERID_NIL)] = members;
    }
    // The count catches an enum that the library has and the table lacks. It must be checked
    // before the loop below, because found[name] inserts an empty entry for a name that is
    // missing.
    EXPECT_EQ(found.size(), enums.size());
    for (const auto& [name, members] : enums) EXPECT_EQ(found[name], members) << name;
}

}  // namespace
