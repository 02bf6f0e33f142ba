#pragma once
// The programs' binding to the touch-sensor device library VtrnKv702.dll (the host and the
// on-screen keyboard link this one source). The library is never linked: the process-wide loader
// loads it by full path from the program's own folder and resolves its 39 exports by name; the
// device counts as present only when every export resolved. CKv70DeviceCtrlDll wraps the exports
// behind virtual operations that give a fixed default while there is no device handle, and turns
// the library's callbacks into calls on a listener (IKv70Notify).
//
// Everything here belongs to the thread that creates the device: the library calls back on it.

#include <windows.h>

#include <array>
#include <string>

#include "Kv70Device.h"
#include "lxw/handles.h"

class CKv70DllLoader {
public:
    // Export slots, in the order they are resolved (the library's ordinal order).
    enum Export : int {
        kCreateKv70Device,
        kDestroyKv70Device,
        kIsOpen,
        kOpen,
        kOpenWithDevPath,
        kClose,
        kGetLastError,
        kEnumDevice,
        kGetDevPath,
        kGetVersion,
        kSetDeviceData,
        kQueryFirmwareVersion,
        kSendCommand,
        kEnableTouch,
        kEnableMouse,
        kSetCamMode,
        kUseTopMostApplication,
        kGetFeasibleGestureMask,
        kSetFeasibleGestureMask,
        kGetTargetMonitor,
        kSetTargetMonitor,
        kGetReportMessage,
        kSetReportMessage,
        kGetReportCommand,
        kSetReportCommand,
        kGetReportView,
        kSetReportView,
        kGetReportObject,
        kSetReportObject,
        kGetReportTouchPoint,
        kSetReportTouchPoint,
        kGetReportGesture,
        kSetReportGesture,
        kGetReportDevice,
        kSetReportDevice,
        kGetExpirationTime,
        kSetExpirationTime,
        kGetMsgWndHandle,
        kSetTouchReportCoordinate,
        kExportCount
    };
    static_assert(kExportCount == sizeof(kKv70Exports) / sizeof(kKv70Exports[0]));

    // The process's one loader: VtrnKv702.dll from the folder of the program's executable, loaded
    // on first use and released at exit.
    static CKv70DllLoader& Instance();

    // Loads the library at this full path (never a bare name, which would go through the search
    // path) and resolves the exports in order; the first missing one leaves it unloaded.
    explicit CKv70DllLoader(const std::wstring& fullPath);
    ~CKv70DllLoader();
    CKv70DllLoader(const CKv70DllLoader&) = delete;
    CKv70DllLoader& operator=(const CKv70DllLoader&) = delete;

    // The full path of VtrnKv702.dll beside the running program.
    static std::wstring LibraryPathBesideProgram();

    bool IsLoaded() const { return m_loaded; }
    // The number of exports resolved before the first missing one (all of them when loaded).
    int ResolvedCount() const { return m_resolved; }

    // The export in slot `which`, as its pointer type; null unless the library is loaded.
    template <typename Fn>
    Fn Get(Export which) const {
        // Through void(*)(), the generic function pointer type, to the export's own type.
        return m_loaded ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m_procs[which])) : nullptr;
    }

    // The device object of the process; null when there is none.
    HKV70DEVICE Device() const { return m_device; }
    void SetDevice(HKV70DEVICE device) { m_device = device; }

private:
    bool m_loaded = false;
    int m_resolved = 0;
    lxw::unique_hmodule m_module;
    HKV70DEVICE m_device = nullptr;
    std::array<FARPROC, kExportCount> m_procs{};
};

class CKv70DeviceCtrlDll {
public:
    // The device's events. Every operation's default does nothing; OnDVC is never called (the
    // binding does not ask for device packets).
    class IKv70Notify {
    public:
        virtual void OnDeviceOpen(const char* path);
        virtual void OnDeviceClose(const char* path);
        virtual void OnFirmwareDownload(const char* path, BYTE downloading);
        virtual void OnTPT(const char* path, WORD tick, int guessCount, const Kv70TouchPoints* points);
        virtual void OnPRV(const char* path, WORD tick, const char* partId, int width, int height,
                           WORD bitsPerPixel, const DWORD* bits);
        virtual void OnMSG(const char* path, WORD tick, const char* partId, const char* text);
        virtual void OnRSP(const char* path, WORD tick, const char* partId, int id, BYTE isFinal,
                           const char* text);
        virtual void OnCMD(const char* path, WORD tick, const char* partId, int id, const char* text);
        virtual void OnIRD(const char* path, WORD tick, const char* partId, BYTE partIndex, WORD length,
                           const BYTE* data);
        virtual void OnITD(const char* path, WORD tick, const char* partId, BYTE partIndex, WORD length,
                           const BYTE* data);
        virtual void OnDTC(const char* path, WORD tick, const char* partId, BYTE partIndex,
                           const Kv70RangeI* ranges, WORD count);
        virtual void OnOBJ(const char* path, WORD tick, const char* partId, BYTE partIndex,
                           const Kv70RangeF* ranges, WORD count);
        virtual void OnOBC(const char* path, WORD tick, const char* partId, BYTE partIndex,
                           const Kv70RangeF* ranges, WORD count);
        virtual void OnGST(const char* path, WORD tick, const Kv70Gesture* gesture);
        virtual void OnVER(const char* path, WORD tick, const char* partId, const Kv70VersionInfo* version);
        virtual void OnDVC(const char* path, WORD tick, const char* partId, BYTE type,
                           const Kv70DevicePacket* packet);

    protected:
        // Listeners are never deleted through this interface.
        ~IKv70Notify() = default;
    };

    CKv70DeviceCtrlDll() = default;
    virtual ~CKv70DeviceCtrlDll() = default;
    CKv70DeviceCtrlDll(const CKv70DeviceCtrlDll&) = delete;
    CKv70DeviceCtrlDll& operator=(const CKv70DeviceCtrlDll&) = delete;

    virtual BOOL Create(IKv70Notify* listener);
    virtual void Destroy();
    virtual BOOL IsOpen();
    virtual BOOL Open();
    virtual BOOL OpenWithDevPath(const char* path);
    virtual BOOL OpenWithVIDPID(WORD vid, WORD pid);
    virtual BOOL Close(BOOL notify);
    virtual int GetLastError();
    virtual int GetVersion();
    virtual void SetDeviceData(int id, int extra);
    virtual BOOL QueryFirmwareVersion(int part);
    virtual int SendCommand(const char* text, BOOL async, int timeoutMs);
    virtual int EnableTouch(BOOL enable, BOOL async, int timeoutMs);
    virtual int EnableMouse(BOOL enable, BOOL async, int timeoutMs);
    virtual int SetCamMode(int mode, BOOL async, int timeoutMs);
    virtual void UseTopMostApplication(BOOL use);
    virtual long GetFeasibleGestureMask();
    virtual void SetFeasibleGestureMask(long mask);
    virtual int GetTargetMonitor();
    virtual void SetTargetMonitor(int index);
    virtual BOOL GetReportMessage();
    virtual void SetReportMessage(BOOL on);
    virtual BOOL GetReportCommand();
    virtual void SetReportCommand(BOOL on);
    virtual BOOL GetReportView();
    virtual void SetReportView(BOOL on);
    virtual BOOL GetReportObject();
    virtual void SetReportObject(BOOL on);
    virtual BOOL GetReportTouchPoint();
    virtual void SetReportTouchPoint(BOOL on);
    virtual BOOL GetReportGesture();
    virtual void SetReportGesture(BOOL on);
    virtual BOOL GetReportDevice();
    virtual void SetReportDevice(BOOL on);
    virtual int GetExpirationTime();
    virtual void SetExpirationTime(WORD ms);
    virtual void SetTouchReportCoordinate(int coordinate);

    // These need only the export, no device handle.
    int EnumDevice(WORD vid, WORD pid);
    const char* GetDevPath(int index);
    HWND GetMsgWndHandle();

    // The listener given to Create; null before.
    IKv70Notify* Listener() const { return m_listener; }

    // The vendor and product ids that Open tries, in order of preference.
    struct DeviceId {
        WORD vid;
        WORD pid;
    };
    static const std::array<DeviceId, 6> kPreferredDevices;

protected:
    // The loader the wrapper forwards to: the process's one loader.
    virtual CKv70DllLoader& Loader() const { return CKv70DllLoader::Instance(); }

private:
    IKv70Notify* m_listener = nullptr;
    bool m_created = false;
};
