/*
 * Declares the automation objects that carry touch, gesture, version and packet data, and the one
 * that lists devices. Each class implements one dual interface and names the IDs it answers to in
 * kInterfaces. In the report classes, property pairs work on private fields or on an indexed
 * store, with no links between properties: setting one does not adjust another. Numeric fields
 * start at zero, so a new object can be read before it is filled. The enumerator differs in that
 * its state comes from Enumerate, which has to run before its count and paths mean anything.
 */
#pragma once
// The report objects of the device library's COM server (the control refills one of each before
// every event) and the device enumerator. Apartment-threaded automation objects, dual, creatable
// stand-alone or inside an outer object.

#include <windows.h>

#include <vector>

#include "VtrnKv702.h"
#include "kv70_indexed.h"
#include "lxcom/com.h"

namespace kv70com {

// Describes one device by path and number. The properties are independent, so a caller that reuses
// the object must set each one again or old values remain.
class CKv70DeviceData : public lxcom::Object<CKv70DeviceData, lxcom::Dual<IKv70DeviceData>> {
public:
    // Must stay true for the object to be created inside an outer object, as the scheme of these
    // classes allows.
    static constexpr bool kAggregatable = true;
    // Both IDs lead to the same interface: a dual interface derives from IDispatch, so its pointer
    // also serves script callers that ask for IDispatch.
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CKv70DeviceData, IKv70DeviceData, IID_IKv70DeviceData),
        LXCOM_INTERFACE(CKv70DeviceData, IKv70DeviceData, IID_IDispatch)};

    // The caller receives its own copy of the text and frees it.
    STDMETHODIMP get_DevicePath(BSTR* value) override;
    // Null is accepted and clears the path.
    STDMETHODIMP put_DevicePath(BSTR value) override;
    STDMETHODIMP get_DeviceId(LONG* value) override;
    STDMETHODIMP put_DeviceId(LONG value) override;
    STDMETHODIMP get_Extra(LONG* value) override;
    STDMETHODIMP put_Extra(LONG value) override;

private:
    // Private copy, independent of the strings passed in and handed out.
    lxcom::Bstr m_path;
    LONG m_id = 0;
    LONG m_extra = 0;
};

// A list of contacts with position, size and state, addressed by index. The index goes first in
// each accessor, which makes these parameterized properties for automation clients.
class CTouchPoint : public lxcom::Object<CTouchPoint, lxcom::Dual<ITouchPoint>> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CTouchPoint, ITouchPoint, IID_ITouchPoint),
        LXCOM_INTERFACE(CTouchPoint, ITouchPoint, IID_IDispatch)};

    STDMETHODIMP get_Count(SHORT* value) override;
    // Goes to the store that holds the points, not to a field of its own, so the count and the
    // points cannot drift apart.
    STDMETHODIMP put_Count(SHORT value) override;
    // An index out of range gives 0 and S_FALSE; the other numeric getters of this class do the
    // same.
    STDMETHODIMP get_X(SHORT index, LONG* value) override;
    STDMETHODIMP put_X(SHORT index, LONG value) override;
    STDMETHODIMP get_Y(SHORT index, LONG* value) override;
    STDMETHODIMP put_Y(SHORT index, LONG value) override;
    STDMETHODIMP get_Width(SHORT index, LONG* value) override;
    STDMETHODIMP put_Width(SHORT index, LONG value) override;
    STDMETHODIMP get_Height(SHORT index, LONG* value) override;
    STDMETHODIMP put_Height(SHORT index, LONG value) override;
    // The one getter here with a fallback other than 0: an index out of range reads as tfUp.
    STDMETHODIMP get_Flag(SHORT index, TouchEventFlag* value) override;
    STDMETHODIMP put_Flag(SHORT index, TouchEventFlag value) override;

private:
    // Column numbers inside one point. kFields comes last and is therefore the number of columns,
    // 5; a new column has to go before it so that the store grows with the list.
    enum Field : size_t { kX, kY, kWidth, kHeight, kFlag, kFields };
    // The flag shares the store with the coordinates as a LONG, hence the conversions in get_Flag
    // and put_Flag.
    IndexedStore<LONG, kFields> m_points;
};

// A list of start and end pairs in whole numbers. Nothing here orders the two ends, so a start
// above its end is kept as written.
class CTouchRangeI : public lxcom::Object<CTouchRangeI, lxcom::Dual<ITouchRangeI>> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CTouchRangeI, ITouchRangeI, IID_ITouchRangeI),
        LXCOM_INTERFACE(CTouchRangeI, ITouchRangeI, IID_IDispatch)};

    // Counts ranges, not single ends.
    STDMETHODIMP get_Count(SHORT* value) override;
    STDMETHODIMP put_Count(SHORT value) override;
    STDMETHODIMP get_Start(SHORT index, LONG* value) override;
    STDMETHODIMP put_Start(SHORT index, LONG value) override;
    STDMETHODIMP get_End(SHORT index, LONG* value) override;
    STDMETHODIMP put_End(SHORT index, LONG value) override;

private:
    // Two columns per range: 0 is the start, 1 the end.
    IndexedStore<LONG, 2> m_ranges;
};

// The floating-point twin of CTouchRangeI; a change to the index rules or columns of one should be
// made in both.
class CTouchRangeF : public lxcom::Object<CTouchRangeF, lxcom::Dual<ITouchRangeF>> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CTouchRangeF, ITouchRangeF, IID_ITouchRangeF),
        LXCOM_INTERFACE(CTouchRangeF, ITouchRangeF, IID_IDispatch)};

    STDMETHODIMP get_Count(SHORT* value) override;
    STDMETHODIMP put_Count(SHORT value) override;
    STDMETHODIMP get_Start(SHORT index, FLOAT* value) override;
    STDMETHODIMP put_Start(SHORT index, FLOAT value) override;
    STDMETHODIMP get_End(SHORT index, FLOAT* value) override;
    STDMETHODIMP put_End(SHORT index, FLOAT value) override;

private:
    // The element type must stay FLOAT to match the getters, whose template takes one type for the
    // fallback and the out pointer.
    IndexedStore<FLOAT, 2> m_ranges;
};

// One recognized gesture with its place, size, zoom and text. Width, height, zoom and IsZoom are
// stored separately, and none is derived from another.
class CTouchGesture : public lxcom::Object<CTouchGesture, lxcom::Dual<ITouchGesture>> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CTouchGesture, ITouchGesture, IID_ITouchGesture),
        LXCOM_INTERFACE(CTouchGesture, ITouchGesture, IID_IDispatch)};

    STDMETHODIMP get_Gesture(Gesture* value) override;
    STDMETHODIMP put_Gesture(Gesture value) override;
    STDMETHODIMP get_FeasibleGestureMask(LONG* value) override;
    STDMETHODIMP put_FeasibleGestureMask(LONG value) override;
    STDMETHODIMP get_X(LONG* value) override;
    STDMETHODIMP put_X(LONG value) override;
    STDMETHODIMP get_Y(LONG* value) override;
    STDMETHODIMP put_Y(LONG value) override;
    STDMETHODIMP get_Zoom(FLOAT* value) override;
    STDMETHODIMP put_Zoom(FLOAT value) override;
    // Gives an empty string rather than null when no message is set.
    STDMETHODIMP get_Message(BSTR* value) override;
    STDMETHODIMP put_Message(BSTR value) override;
    STDMETHODIMP get_GroupId(SHORT* value) override;
    STDMETHODIMP put_GroupId(SHORT value) override;
    STDMETHODIMP get_Width(LONG* value) override;
    STDMETHODIMP put_Width(LONG value) override;
    STDMETHODIMP get_Height(LONG* value) override;
    STDMETHODIMP put_Height(LONG value) override;
    // Returns what was last stored, so compare with VARIANT_FALSE rather than with VARIANT_TRUE.
    STDMETHODIMP get_IsZoom(VARIANT_BOOL* value) override;
    STDMETHODIMP put_IsZoom(VARIANT_BOOL value) override;

private:
    // A new object reports no action until a gesture is stored.
    Gesture m_gesture = gstNoAction;
    LONG m_gestureMask = 0;
    LONG m_x = 0;
    LONG m_y = 0;
    // Starts at 0, not at a neutral factor of 1, so a reader should not multiply by it before it
    // is set.
    FLOAT m_zoom = 0;
    lxcom::Bstr m_message;
    SHORT m_groupId = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    VARIANT_BOOL m_isZoom = VARIANT_FALSE;
};

// Four independent SHORT values; nothing here combines or compares them.
class CVersionInfo : public lxcom::Object<CVersionInfo, lxcom::Dual<IVersionInfo>> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CVersionInfo, IVersionInfo, IID_IVersionInfo),
        LXCOM_INTERFACE(CVersionInfo, IVersionInfo, IID_IDispatch)};

    STDMETHODIMP get_NV(SHORT* value) override;
    STDMETHODIMP put_NV(SHORT value) override;
    STDMETHODIMP get_Major(SHORT* value) override;
    STDMETHODIMP put_Major(SHORT value) override;
    STDMETHODIMP get_Minor(SHORT* value) override;
    STDMETHODIMP put_Minor(SHORT value) override;
    STDMETHODIMP get_ModelNumber(SHORT* value) override;
    STDMETHODIMP put_ModelNumber(SHORT value) override;

private:
    SHORT m_nv = 0;
    SHORT m_major = 0;
    SHORT m_minor = 0;
    SHORT m_modelNumber = 0;
};

// One input packet with touch, mouse and keyboard parts side by side. Writing one part leaves the
// others as they were, so a reused object still shows earlier values in parts that were not
// refilled.
class CDevicePacket : public lxcom::Object<CDevicePacket, lxcom::Dual<IDevicePacket>> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CDevicePacket, IDevicePacket, IID_IDevicePacket),
        LXCOM_INTERFACE(CDevicePacket, IDevicePacket, IID_IDispatch)};

    STDMETHODIMP get_Flag(SHORT* value) override;
    STDMETHODIMP put_Flag(SHORT value) override;
    STDMETHODIMP get_TouchObjectCount(SHORT* value) override;
    STDMETHODIMP put_TouchObjectCount(SHORT value) override;
    STDMETHODIMP get_MouseButtons(SHORT* value) override;
    STDMETHODIMP put_MouseButtons(SHORT value) override;
    STDMETHODIMP get_MouseWheel(SHORT* value) override;
    STDMETHODIMP put_MouseWheel(SHORT value) override;
    STDMETHODIMP get_MousePosX(LONG* value) override;
    STDMETHODIMP put_MousePosX(LONG value) override;
    STDMETHODIMP get_MousePosY(LONG* value) override;
    STDMETHODIMP put_MousePosY(LONG value) override;
    // Touch positions are FLOAT while mouse positions are LONG; nothing here converts between the
    // two.
    STDMETHODIMP get_TouchPosX(FLOAT* value) override;
    STDMETHODIMP put_TouchPosX(FLOAT value) override;
    STDMETHODIMP get_TouchPosY(FLOAT* value) override;
    STDMETHODIMP put_TouchPosY(FLOAT value) override;
    STDMETHODIMP get_KeyboardModifier(SHORT* value) override;
    STDMETHODIMP put_KeyboardModifier(SHORT value) override;
    STDMETHODIMP get_KeyboardReserved(SHORT* value) override;
    STDMETHODIMP put_KeyboardReserved(SHORT value) override;
    // The VARIANT is passed out through the holder's CopyTo, and the caller clears it with
    // VariantClear.
    STDMETHODIMP get_KeyboardKeys(VARIANT* value) override;
    // The contents are duplicated, so the caller still has to clear its own VARIANT.
    STDMETHODIMP put_KeyboardKeys(VARIANT value) override;

private:
    SHORT m_flag = 0;
    SHORT m_touchObjectCount = 0;
    SHORT m_mouseButtons = 0;
    SHORT m_mouseWheel = 0;
    LONG m_mousePosX = 0;
    LONG m_mousePosY = 0;
    FLOAT m_touchPosX = 0;
    FLOAT m_touchPosY = 0;
    SHORT m_keyboardModifier = 0;
    SHORT m_keyboardReserved = 0;
    // Held in a wrapper because a VARIANT may own a string or an array that a plain struct copy
    // would share.
    lxcom::Variant m_keyboardKeys;
};

// Keeps the outcome of the last search, so counting and reading paths do not touch the devices
// again. A device plugged in later shows up after another Enumerate.
class CKv70DevEnumerator : public lxcom::Object<CKv70DevEnumerator, lxcom::Dual<IKv70DevEnumerator>> {
public:
    static constexpr bool kAggregatable = true;
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CKv70DevEnumerator, IKv70DevEnumerator, IID_IKv70DevEnumerator),
        LXCOM_INTERFACE(CKv70DevEnumerator, IKv70DevEnumerator, IID_IDispatch)};

    // Replaces the previous outcome. The result value does not tell whether devices were found;
    // the count does.
    STDMETHODIMP Enumerate(LONG vid, LONG pid, VARIANT_BOOL* result) override;
    STDMETHODIMP GetDevCount(SHORT* count) override;
    // Index starts at 0. Out of range gives an empty string and success, so loop up to the count
    // instead of waiting for an error.
    STDMETHODIMP GetDevPath(SHORT index, BSTR* path) override;

private:
    // Kept as the SHORT that GetDevCount returns; GetDevPath checks the index against it and
    // against the size of m_paths.
    SHORT m_count = 0;
    // Owned copies in the order of the enumeration, independent of the engine's own strings.
    std::vector<lxcom::Bstr> m_paths;
};

}  // namespace kv70com
