/*
 * Pen input leaves this code as three calls, down, up and move, each with a cursor id and a pixel
 * position. The platform's stylus object calls CSyncEventHandlerRTS with raw packets; that plug-in
 * turns them into points and hands them to its INotify listener. CRTStylus is such a listener and
 * has an IRTSNotify listener of its own, the window's owner. Stylus calls arrive on a thread other
 * than the owner's, so the plug-in keeps a lock, a count of calls in progress and an event, with
 * which Detach can wait for the last call. The interface declarations are a binary contract with
 * the platform: method order, parameter types and structure layouts must stay as they are.
 */
#pragma once
// The Tablet PC real-time stylus on one window: the platform's COM interfaces as this library uses
// them (declared here; no header of the build environment provides them), the synchronous plug-in
// that turns stylus down, packet and up events into calls with screen pixel coordinates, and
// CRTStylus, which attaches both to a window.

#include <windows.h>
#include <objbase.h>
#include <tpcshrd.h>

#include <lxcom/ptr.h>
#include <lxw/handles.h>

#include "LxBoard/LxBoardApi.h"

// Used through pointers alone, so an incomplete type is enough. It stands outside the namespace
// because the global plug-in class below names it unqualified in its overrides.
struct IInkTablet;

namespace RealTimeStylusCom {

// Identifies a stylus in the notifications; it is the same 32-bit width as the UINT cursorId given
// to listeners.
typedef DWORD STYLUS_ID;

// Arrives by pointer from the platform, which fixes the layout: three 32-bit fields, 12 bytes in
// all.
struct StylusInfo {
    TABLET_CONTEXT_ID tcid;
    STYLUS_ID cid;
    // TRUE when the pen is held upside down, with its eraser end to the tablet.
    BOOL bIsInvertedCursor;
};

// Passed by value to SystemEvent, so its size is part of the call itself. With default alignment
// wKey lies at offset 2, xPos at 4, yPos at 8, bCursorMode at 12 and dwButtonState at 16, 20 bytes
// in all; tighter packing would shift the fields and, on 32-bit builds, unbalance the stack.
struct SYSTEM_EVENT_DATA {
    BYTE bModifier;
    WCHAR wKey;
    LONG xPos;
    LONG yPos;
    BYTE bCursorMode;
    DWORD dwButtonState;
};

// Bits of the mask that a plug-in returns from DataInterest. Down, packets and up together are
// 0x80 | 0x100 | 0x200 = 0x380; the result of | is an int and needs a cast back to this type. The
// fixed int base keeps the value 32 bits wide, as the platform writes and reads it through a
// pointer.
enum RealTimeStylusDataInterest : int {
    RTSDI_None = 0,
    RTSDI_Error = 0x1,
    RTSDI_RealTimeStylusEnabled = 0x2,
    RTSDI_RealTimeStylusDisabled = 0x4,
    // Has no matching method in IStylusPlugin.
    RTSDI_StylusNew = 0x8,
    RTSDI_StylusInRange = 0x10,
    RTSDI_InAirPackets = 0x20,
    RTSDI_StylusOutOfRange = 0x40,
    RTSDI_StylusDown = 0x80,
    RTSDI_Packets = 0x100,
    RTSDI_StylusUp = 0x200,
    // The button bits run up, then down, while the methods of IStylusPlugin run down, then up;
    // neither order can be derived from the other.
    RTSDI_StylusButtonUp = 0x400,
    RTSDI_StylusButtonDown = 0x800,
    RTSDI_SystemEvents = 0x1000,
    RTSDI_TabletAdded = 0x2000,
    RTSDI_TabletRemoved = 0x4000,
    RTSDI_CustomStylusDataAdded = 0x8000,
    RTSDI_UpdateMapping = 0x10000,
};

// Selects the queue for AddCustomStylusDataToQueue. The values start at 1, so a zeroed variable
// names no queue.
enum StylusQueue : int { SyncStylusQueue = 1, AsyncStylusQueueImmediate = 2, AsyncStylusQueue = 3 };

// {E26B366D-F998-43CE-836F-CB6D904432B0}
inline constexpr CLSID CLSID_RealTimeStylus = {
    0xE26B366D, 0xF998, 0x43CE, {0x83, 0x6F, 0xCB, 0x6D, 0x90, 0x44, 0x32, 0xB0}};
// {A8BB5D22-3144-4A7B-93CD-F34A16BE513A}
inline constexpr IID IID_IRealTimeStylus = {
    0xA8BB5D22, 0x3144, 0x4A7B, {0x93, 0xCD, 0xF3, 0x4A, 0x16, 0xBE, 0x51, 0x3A}};
// {B5F2A6CD-3179-4A3E-B9C4-BB5865962BE2}
inline constexpr IID IID_IRealTimeStylus2 = {
    0xB5F2A6CD, 0x3179, 0x4A3E, {0xB9, 0xC4, 0xBB, 0x58, 0x65, 0x96, 0x2B, 0xE2}};
// {D70230A3-6986-4051-B57A-1CF69F4D9DB5}
inline constexpr IID IID_IRealTimeStylus3 = {
    0xD70230A3, 0x6986, 0x4051, {0xB5, 0x7A, 0x1C, 0xF6, 0x9F, 0x4D, 0x9D, 0xB5}};
// {A157B174-482F-4D71-A3F6-3A41DDD11BE9}
inline constexpr IID IID_IStylusSyncPlugin = {
    0xA157B174, 0x482F, 0x4D71, {0xA3, 0xF6, 0x3A, 0x41, 0xDD, 0xD1, 0x1B, 0xE9}};

// The plug-in and stylus interfaces name each other in their methods, so one has to be declared
// ahead of the other.
struct IRealTimeStylus;

// A stylus plug-in: every notification the stylus can give, in the platform's table order.
struct IStylusPlugin : public IUnknown {
    // Slots 0 to 2 of the table belong to IUnknown, so this is slot 3. The platform calls by slot,
    // not by name: a method added, removed or moved here would send each later notification to the
    // wrong function.
    virtual HRESULT STDMETHODCALLTYPE RealTimeStylusEnabled(IRealTimeStylus* source, ULONG count,
                                                            const TABLET_CONTEXT_ID* tablets) = 0;
    virtual HRESULT STDMETHODCALLTYPE RealTimeStylusDisabled(IRealTimeStylus* source, ULONG count,
                                                             const TABLET_CONTEXT_ID* tablets) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusInRange(IRealTimeStylus* source, TABLET_CONTEXT_ID tablet,
                                                    STYLUS_ID stylus) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusOutOfRange(IRealTimeStylus* source, TABLET_CONTEXT_ID tablet,
                                                       STYLUS_ID stylus) = 0;
    // One packet of propertyCount values. The last parameter lets a synchronous plug-in put
    // another packet in place of this one before it goes further.
    virtual HRESULT STDMETHODCALLTYPE StylusDown(IRealTimeStylus* source, const StylusInfo* info,
                                                 ULONG propertyCount, LONG* packet, LONG** inOutPacket) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusUp(IRealTimeStylus* source, const StylusInfo* info,
                                               ULONG propertyCount, LONG* packet, LONG** inOutPacket) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusButtonDown(IRealTimeStylus* source, STYLUS_ID stylus,
                                                       const GUID* button, POINT* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE StylusButtonUp(IRealTimeStylus* source, STYLUS_ID stylus,
                                                     const GUID* button, POINT* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE InAirPackets(IRealTimeStylus* source, const StylusInfo* info,
                                                   ULONG packetCount, ULONG bufferLength, LONG* packets,
                                                   ULONG* inOutCount, LONG** inOutPackets) = 0;
    // Several packets can arrive in one call, laid end to end, so one packet's share of the buffer
    // is bufferLength / packetCount: a length of 12 with 3 packets gives 4 each. The count must be
    // known to be non-zero before dividing.
    virtual HRESULT STDMETHODCALLTYPE Packets(IRealTimeStylus* source, const StylusInfo* info,
                                              ULONG packetCount, ULONG bufferLength, LONG* packets,
                                              ULONG* inOutCount, LONG** inOutPackets) = 0;
    virtual HRESULT STDMETHODCALLTYPE CustomStylusDataAdded(IRealTimeStylus* source, const GUID* id,
                                                            ULONG size, const BYTE* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE SystemEvent(IRealTimeStylus* source, TABLET_CONTEXT_ID tablet,
                                                  STYLUS_ID stylus, SYSTEM_EVENT event,
                                                  SYSTEM_EVENT_DATA data) = 0;
    virtual HRESULT STDMETHODCALLTYPE TabletAdded(IRealTimeStylus* source, IInkTablet* tablet) = 0;
    virtual HRESULT STDMETHODCALLTYPE TabletRemoved(IRealTimeStylus* source, LONG tabletIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE Error(IRealTimeStylus* source, IStylusPlugin* plugin,
                                            RealTimeStylusDataInterest interest, HRESULT error,
                                            LONG_PTR* key) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateMapping(IRealTimeStylus* source) = 0;
    // The platform asks this to learn which of the notifications above to deliver.
    virtual HRESULT STDMETHODCALLTYPE DataInterest(RealTimeStylusDataInterest* interest) = 0;
};

// Adds no methods, so its table equals that of the base. The separate type stops the compiler from
// accepting an asynchronous plug-in where a synchronous one is expected.
struct IStylusSyncPlugin : public IStylusPlugin {};
// Needed as the parameter type of the asynchronous collection's methods, which hold their slots in
// IRealTimeStylus.
struct IStylusAsyncPlugin : public IStylusPlugin {};

// The stylus object: its window, plug-in collections and settings, in the platform's table order.
struct IRealTimeStylus : public IUnknown {
    // Here the calls go the other way, from this library into the platform, but the slot rule is
    // the same: get_Enabled is slot 3 and put_Enabled slot 4. Methods that nobody calls must stay
    // declared to keep the later ones in place.
    virtual HRESULT STDMETHODCALLTYPE get_Enabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Enabled(BOOL enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HWND(HANDLE_PTR* hwnd) = 0;
    // The window travels as a pointer-sized integer, so an HWND has to be cast; a 32-bit type in
    // its place would break the signature on 64-bit builds.
    virtual HRESULT STDMETHODCALLTYPE put_HWND(HANDLE_PTR hwnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowInputRectangle(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WindowInputRectangle(const RECT* rect) = 0;
    // The index is the place in the collection, which is also the order in which plug-ins see the
    // data.
    virtual HRESULT STDMETHODCALLTYPE AddStylusSyncPlugin(ULONG index, IStylusSyncPlugin* plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveStylusSyncPlugin(ULONG index, IStylusSyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllStylusSyncPlugins() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusSyncPlugin(ULONG index, IStylusSyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusSyncPluginCount(ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddStylusAsyncPlugin(ULONG index, IStylusAsyncPlugin* plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveStylusAsyncPlugin(ULONG index, IStylusAsyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllStylusAsyncPlugins() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusAsyncPlugin(ULONG index, IStylusAsyncPlugin** plugin) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusAsyncPluginCount(ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ChildRealTimeStylusPlugin(IRealTimeStylus** child) = 0;
    virtual HRESULT STDMETHODCALLTYPE putref_ChildRealTimeStylusPlugin(IRealTimeStylus* child) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCustomStylusDataToQueue(StylusQueue queue, const GUID* id,
                                                                 ULONG size, const BYTE* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearStylusQueues() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllTabletsMode(BOOL useMouseForInput) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSingleTabletMode(IInkTablet* tablet) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTablet(IInkTablet** tablet) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTabletContextIdFromTablet(IInkTablet* tablet,
                                                                   TABLET_CONTEXT_ID* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTabletFromTabletContextId(TABLET_CONTEXT_ID id,
                                                                   IInkTablet** tablet) = 0;
    // The array is allocated by the stylus object and passes to the caller, who frees it with
    // CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE GetAllTabletContextIds(ULONG* count, TABLET_CONTEXT_ID** ids) = 0;
    // Typed as IUnknown because the collection's own interface is not declared here; the slot and
    // the pointer width are the same.
    virtual HRESULT STDMETHODCALLTYPE GetStyluses(IUnknown** styluses) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStylusForId(STYLUS_ID id, IUnknown** stylus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDesiredPacketDescription(ULONG count, const GUID* properties) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesiredPacketDescription(ULONG* count, GUID** properties) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPacketDescriptionData(TABLET_CONTEXT_ID id, FLOAT* inkToDeviceX,
                                                               FLOAT* inkToDeviceY, ULONG* count,
                                                               void** properties) = 0;
};

// Derives from IUnknown, not from IRealTimeStylus, so it has a table of its own. Reach it by
// QueryInterface with its IID, never by a cast.
struct IRealTimeStylus2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_FlicksEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FlicksEnabled(BOOL enable) = 0;
};

// Also a separate table behind its own IID. A system whose stylus lacks it fails the query, so the
// result must be checked before use.
struct IRealTimeStylus3 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_MultiTouchEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MultiTouchEnabled(BOOL enable) = 0;
};

}  // namespace RealTimeStylusCom

// The synchronous plug-in: reports stylus down, packets and up to its listener in screen pixels,
// on the stylus's own thread. Reference counted; free-threaded through its marshaler.
class LXBOARD_API CSyncEventHandlerRTS : public RealTimeStylusCom::IStylusSyncPlugin {
public:
    // The plug-in's side of the hand-over. Implementations run on the stylus's thread and hold up
    // pen input while they work, so they should return quickly.
    class INotify {
    public:
        virtual void OnStylusDown(UINT cursorId, int x, int y) = 0;
        virtual void OnStylusUp(UINT cursorId, int x, int y) = 0;
        virtual void OnStylusMove(UINT cursorId, int x, int y) = 0;

    protected:
        // Protected and non-virtual: the plug-in cannot delete its listener through this type, as
        // it does not own it.
        ~INotify() = default;
    };

    // A new plug-in with one reference, or null when the marshaler cannot be made.
    static CSyncEventHandlerRTS* CreateInstance();

    // The window whose resolution and client origin convert the points, and the listener. The
    // listener may be changed later only through Detach.
    void Bind(HWND window, INotify* listener);
    // Stops calls to the listener: returns once no stylus call is inside it any more. Messages
    // sent to this thread meanwhile are handled, so a listener that sends to it cannot deadlock.
    void Detach();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The destructor is protected, so outside code ends its use of a plug-in here and not with
    // delete.
    ULONG STDMETHODCALLTYPE Release() override;
    // IStylusPlugin
    HRESULT STDMETHODCALLTYPE RealTimeStylusEnabled(RealTimeStylusCom::IRealTimeStylus*, ULONG,
                                                    const TABLET_CONTEXT_ID*) override;
    HRESULT STDMETHODCALLTYPE RealTimeStylusDisabled(RealTimeStylusCom::IRealTimeStylus*, ULONG,
                                                     const TABLET_CONTEXT_ID*) override;
    HRESULT STDMETHODCALLTYPE StylusInRange(RealTimeStylusCom::IRealTimeStylus*, TABLET_CONTEXT_ID,
                                            RealTimeStylusCom::STYLUS_ID) override;
    HRESULT STDMETHODCALLTYPE StylusOutOfRange(RealTimeStylusCom::IRealTimeStylus*, TABLET_CONTEXT_ID,
                                               RealTimeStylusCom::STYLUS_ID) override;
    HRESULT STDMETHODCALLTYPE StylusDown(RealTimeStylusCom::IRealTimeStylus*,
                                         const RealTimeStylusCom::StylusInfo* info, ULONG propertyCount,
                                         LONG* packet, LONG**) override;
    HRESULT STDMETHODCALLTYPE StylusUp(RealTimeStylusCom::IRealTimeStylus*,
                                       const RealTimeStylusCom::StylusInfo* info, ULONG propertyCount,
                                       LONG* packet, LONG**) override;
    HRESULT STDMETHODCALLTYPE StylusButtonDown(RealTimeStylusCom::IRealTimeStylus*,
                                               RealTimeStylusCom::STYLUS_ID, const GUID*, POINT*) override;
    HRESULT STDMETHODCALLTYPE StylusButtonUp(RealTimeStylusCom::IRealTimeStylus*,
                                             RealTimeStylusCom::STYLUS_ID, const GUID*, POINT*) override;
    HRESULT STDMETHODCALLTYPE InAirPackets(RealTimeStylusCom::IRealTimeStylus*,
                                           const RealTimeStylusCom::StylusInfo*, ULONG, ULONG, LONG*, ULONG*,
                                           LONG**) override;
    HRESULT STDMETHODCALLTYPE Packets(RealTimeStylusCom::IRealTimeStylus*,
                                      const RealTimeStylusCom::StylusInfo* info, ULONG packetCount,
                                      ULONG bufferLength, LONG* packets, ULONG*, LONG**) override;
    HRESULT STDMETHODCALLTYPE CustomStylusDataAdded(RealTimeStylusCom::IRealTimeStylus*, const GUID*, ULONG,
                                                    const BYTE*) override;
    HRESULT STDMETHODCALLTYPE SystemEvent(RealTimeStylusCom::IRealTimeStylus*, TABLET_CONTEXT_ID,
                                          RealTimeStylusCom::STYLUS_ID, SYSTEM_EVENT,
                                          RealTimeStylusCom::SYSTEM_EVENT_DATA) override;
    HRESULT STDMETHODCALLTYPE TabletAdded(RealTimeStylusCom::IRealTimeStylus*, IInkTablet*) override;
    HRESULT STDMETHODCALLTYPE TabletRemoved(RealTimeStylusCom::IRealTimeStylus*, LONG) override;
    HRESULT STDMETHODCALLTYPE Error(RealTimeStylusCom::IRealTimeStylus*, RealTimeStylusCom::IStylusPlugin*,
                                    RealTimeStylusCom::RealTimeStylusDataInterest, HRESULT,
                                    LONG_PTR*) override;
    HRESULT STDMETHODCALLTYPE UpdateMapping(RealTimeStylusCom::IRealTimeStylus*) override;
    // The answer and the overrides belong together: to handle a further notification, its bit must
    // be in this mask as well as its method filled in.
    HRESULT STDMETHODCALLTYPE DataInterest(RealTimeStylusCom::RealTimeStylusDataInterest* interest) override;

protected:
    // Protected so that outside code goes through CreateInstance, which can answer null when setup
    // fails; a constructor has no result to say so.
    CSyncEventHandlerRTS();
    virtual ~CSyncEventHandlerRTS();

private:
    // Lets down, up and packet notifications share one path through Report, and tells which
    // listener method the point is meant for.
    enum class Event { Down, Up, Move };
    // Pairs with Leave. The listener it gives is for use between the two calls, the span in which
    // Detach has to wait.
    INotify* Enter();
    void Leave();
    // Takes no count, so the caller must make sure that values points at a packet long enough to
    // hold a position.
    void Report(Event event, UINT cursorId, const LONG* values);

    HWND m_hwnd = nullptr;
    // Not owned. The stylus's thread reads it while another thread may be in Detach, hence the
    // lock.
    INotify* m_listener = nullptr;
    // Pixels per inch, needed because the platform gives ink positions in units of 0.01 mm, 2540
    // to the inch: at 96 a value of 2540 is 96 pixels, and at 144 it is 144. The result is
    // relative to the client area, so the client origin still has to be added for a screen
    // position.
    int m_dpiX = 96;
    int m_dpiY = 96;
    // Starts at 1 for the creator. A smart pointer must take over that reference without adding
    // another, or the plug-in is never freed.
    LONG m_refs = 1;
    // Lets COM hand out direct pointers across apartments in this process. Without it, calls from
    // the stylus's thread could be marshalled to the apartment that made the plug-in and wait on
    // its message loop.
    lxcom::ComPtr<IUnknown> m_marshaler;
    // A slim lock cannot be taken again by the thread that holds it, so it suits short sections
    // around the shared fields, not a call into foreign code; the count below covers the listener
    // call instead.
    SRWLOCK m_lock = SRWLOCK_INIT;
    int m_inside = 0;           // stylus calls inside the listener
    // A wake-up alone does not mean that the listener is free. With two calls inside, the first to
    // leave sets the event while m_inside is still 1, so a waiter has to check the count again
    // after each wake.
    lxw::unique_handle m_left;  // set whenever a call leaves the listener
};

// The real-time stylus attached to one window, reporting to a listener in screen pixels.
class LXBOARD_API CRTStylus : public CSyncEventHandlerRTS::INotify {
public:
    // Has the same three calls as the plug-in's INotify but is a type of its own, so the window's
    // owner deals with CRTStylus and not with the plug-in.
    class IRTSNotify {
    public:
        virtual void OnStylusDown(UINT cursorId, int x, int y) = 0;
        virtual void OnStylusUp(UINT cursorId, int x, int y) = 0;
        virtual void OnStylusMove(UINT cursorId, int x, int y) = 0;

    protected:
        // Keeps CRTStylus from deleting the owner's listener through this pointer.
        ~IRTSNotify() = default;
    };

    // Attaches nothing, so the object can be a plain member that exists before its window does.
    CRTStylus() = default;
    virtual ~CRTStylus();
    // The plug-in knows its listener by address, so a copy would not receive its calls; for the
    // same reason an attached object must stay where it is.
    CRTStylus(const CRTStylus&) = delete;
    CRTStylus& operator=(const CRTStylus&) = delete;

    // Attaches the stylus to the window (the calling thread must have COM initialised). FALSE when
    // the window is null or the platform's stylus cannot be set up; the window then keeps the
    // pen-service property with press-and-hold off.
    BOOL Create(HWND window, IRTSNotify* listener);
    // Releases the stylus and the plug-in. No listener call is running or will run once it
    // returns; call it before the window goes.
    void Destroy();
    // Tells whether a stylus object is held, not whether a pen is present or in range.
    bool IsAttached() const noexcept { return static_cast<bool>(m_stylus); }

    // These three are the link between the plug-in and m_listener. They run on the stylus's
    // thread, so an owner that touches data of its window thread has to synchronise or post.
    void OnStylusDown(UINT cursorId, int x, int y) override;
    void OnStylusUp(UINT cursorId, int x, int y) override;
    void OnStylusMove(UINT cursorId, int x, int y) override;

private:
    HWND m_hwnd = nullptr;
    // Not owned; it has to outlive the attachment, up to the return of Destroy.
    IRTSNotify* m_listener = nullptr;
    lxcom::ComPtr<RealTimeStylusCom::IRealTimeStylus> m_stylus;
    // A reference of its own, beside the one the stylus holds for its collection, so the plug-in
    // is still there to be detached after the stylus lets go. Declared last, it is the first
    // member released on destruction.
    lxcom::ComPtr<CSyncEventHandlerRTS> m_plugin;
};
