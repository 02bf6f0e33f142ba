/*
 * Stores and returns the properties of the COM report objects and lists attached devices for the
 * enumerator. Plain values pass through Read and Write, texts through ReadText and WriteText, and
 * per-index values through ReadAt and WriteAt on an indexed store, so the rules for null pointers,
 * ownership and range sit in a few helpers. The enumerator works in two steps: Enumerate takes a
 * snapshot of the device paths from the flat interface's handle class, and GetDevCount and
 * GetDevPath answer from that snapshot until the next Enumerate.
 */
#include "kv70_report_objects.h"

#include <string>

#include "kv70_handle_win.h"

namespace kv70com {
namespace {

// T is deduced from both arguments, so the field and the out parameter must have exactly the same
// type; a mismatch between SHORT and LONG fails to compile instead of converting.
template <typename T>
HRESULT Read(T stored, T* out) {
    if (!out) return E_POINTER;
    *out = stored;
    return S_OK;
}

// Stores the value as given, without a range check, so an enum or flag property can hold a number
// outside its named values.
template <typename T>
HRESULT Write(T* stored, T value) {
    *stored = value;
    return S_OK;
}

// A copy for the caller; a missing text reads as the empty one.
HRESULT ReadText(const lxcom::Bstr& stored, BSTR* out) {
    if (!out) return E_POINTER;
    // The length is passed on explicitly, so characters after an embedded null are kept. The
    // caller owns the new string and frees it with SysFreeString.
    const std::wstring_view text = stored.View();
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The caller keeps its own string; the object stores a copy. The copy is made before the old text
// is given up, so running out of memory leaves the property unchanged.
HRESULT WriteText(lxcom::Bstr* stored, BSTR value) {
    // A null BSTR is a valid way to say "empty" in COM, so it clears the text and succeeds.
    if (!value) {
        stored->Reset();
        return S_OK;
    }
    // SysStringLen reads the length stored in front of the text, so value must be a real BSTR and
    // not a plain wide string.
    BSTR copy = ::SysAllocStringLen(value, ::SysStringLen(value));
    if (!copy) return E_OUTOFMEMORY;
    // Hands the copy to the stored object, so it must not be freed here.
    stored->Attach(copy);
    return S_OK;
}

// The indexed rules: S_FALSE with the fallback out of range.
template <typename Store, typename T>
HRESULT ReadAt(const Store& store, SHORT index, size_t field, T fallback, T* out) {
    // Tested first because the store writes through this pointer.
    if (!out) return E_POINTER;
    // S_FALSE is still a success code: a caller that tests with SUCCEEDED goes on with the
    // fallback, and one that must know about the range compares with S_OK.
    return store.Get(index, field, fallback, out) ? S_OK : S_FALSE;
}

template <typename Store, typename T>
HRESULT WriteAt(Store& store, SHORT index, size_t field, T value) {
    // A refused index is reported as S_FALSE, not as an error, so scripts do not see an exception.
    return store.Put(index, field, value) ? S_OK : S_FALSE;
}

// A device path of the engine (ANSI) as a BSTR; null for a missing path.
BSTR PathText(const char* path) {
    if (!path) return nullptr;
    // With -1 as input length the result counts the terminating null, so even an empty path gives
    // 1, and 0 means the conversion failed.
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0) return nullptr;
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, path, -1, text.data(), length);
    // Leaves out the terminator counted above: "abc" gives a length of 4 and a BSTR of 3
    // characters. The caller owns the result.
    return ::SysAllocStringLen(text.data(), static_cast<UINT>(length - 1));
}

}  // namespace

// Device data.
STDMETHODIMP CKv70DeviceData::get_DevicePath(BSTR* value) { return ReadText(m_path, value); }
STDMETHODIMP CKv70DeviceData::put_DevicePath(BSTR value) { return WriteText(&m_path, value); }
STDMETHODIMP CKv70DeviceData::get_DeviceId(LONG* value) { return Read(m_id, value); }
STDMETHODIMP CKv70DeviceData::put_DeviceId(LONG value) { return Write(&m_id, value); }
STDMETHODIMP CKv70DeviceData::get_Extra(LONG* value) { return Read(m_extra, value); }
STDMETHODIMP CKv70DeviceData::put_Extra(LONG value) { return Write(&m_extra, value); }

// Touch points.
STDMETHODIMP CTouchPoint::get_Count(SHORT* value) { return Read(m_points.Count(), value); }
// Answers S_OK whatever the store makes of the count; a caller who needs the effective value reads
// Count back.
STDMETHODIMP CTouchPoint::put_Count(SHORT value) {
    m_points.SetCount(value);
    return S_OK;
}
// The fallback is spelled LONG{0} because the template deduces one type from it and from the out
// pointer.
STDMETHODIMP CTouchPoint::get_X(SHORT index, LONG* value) {
    return ReadAt(m_points, index, kX, LONG{0}, value);
}
STDMETHODIMP CTouchPoint::put_X(SHORT index, LONG value) { return WriteAt(m_points, index, kX, value); }
STDMETHODIMP CTouchPoint::get_Y(SHORT index, LONG* value) {
    return ReadAt(m_points, index, kY, LONG{0}, value);
}
STDMETHODIMP CTouchPoint::put_Y(SHORT index, LONG value) { return WriteAt(m_points, index, kY, value); }
STDMETHODIMP CTouchPoint::get_Width(SHORT index, LONG* value) {
    return ReadAt(m_points, index, kWidth, LONG{0}, value);
}
STDMETHODIMP CTouchPoint::put_Width(SHORT index, LONG value) {
    return WriteAt(m_points, index, kWidth, value);
}
STDMETHODIMP CTouchPoint::get_Height(SHORT index, LONG* value) {
    return ReadAt(m_points, index, kHeight, LONG{0}, value);
}
STDMETHODIMP CTouchPoint::put_Height(SHORT index, LONG value) {
    return WriteAt(m_points, index, kHeight, value);
}
// The store holds LONG values, so the flag is read into a local and converted. The null test has
// to be made here, since ReadAt sees just the address of the local.
STDMETHODIMP CTouchPoint::get_Flag(SHORT index, TouchEventFlag* value) {
    if (!value) return E_POINTER;
    LONG flag = 0;
    // An index out of range reads as tfUp with S_FALSE, so a missing point looks lifted rather
    // than touching.
    const HRESULT hr = ReadAt(m_points, index, kFlag, LONG{tfUp}, &flag);
    *value = static_cast<TouchEventFlag>(flag);
    return hr;
}
STDMETHODIMP CTouchPoint::put_Flag(SHORT index, TouchEventFlag value) {
    return WriteAt(m_points, index, kFlag, static_cast<LONG>(value));
}

// Integer ranges.
STDMETHODIMP CTouchRangeI::get_Count(SHORT* value) { return Read(m_ranges.Count(), value); }
STDMETHODIMP CTouchRangeI::put_Count(SHORT value) {
    m_ranges.SetCount(value);
    return S_OK;
}
// Field 0 of a range is its start and field 1 its end; getters and setters must agree on this.
STDMETHODIMP CTouchRangeI::get_Start(SHORT index, LONG* value) {
    return ReadAt(m_ranges, index, 0, LONG{0}, value);
}
STDMETHODIMP CTouchRangeI::put_Start(SHORT index, LONG value) { return WriteAt(m_ranges, index, 0, value); }
STDMETHODIMP CTouchRangeI::get_End(SHORT index, LONG* value) {
    return ReadAt(m_ranges, index, 1, LONG{0}, value);
}
STDMETHODIMP CTouchRangeI::put_End(SHORT index, LONG value) { return WriteAt(m_ranges, index, 1, value); }

// Float ranges.
STDMETHODIMP CTouchRangeF::get_Count(SHORT* value) { return Read(m_ranges.Count(), value); }
STDMETHODIMP CTouchRangeF::put_Count(SHORT value) {
    m_ranges.SetCount(value);
    return S_OK;
}
STDMETHODIMP CTouchRangeF::get_Start(SHORT index, FLOAT* value) {
    // The same field numbers as in the integer ranges, with a FLOAT fallback to match the store.
    return ReadAt(m_ranges, index, 0, FLOAT{0}, value);
}
STDMETHODIMP CTouchRangeF::put_Start(SHORT index, FLOAT value) { return WriteAt(m_ranges, index, 0, value); }
STDMETHODIMP CTouchRangeF::get_End(SHORT index, FLOAT* value) {
    return ReadAt(m_ranges, index, 1, FLOAT{0}, value);
}
STDMETHODIMP CTouchRangeF::put_End(SHORT index, FLOAT value) { return WriteAt(m_ranges, index, 1, value); }

// Gesture.
STDMETHODIMP CTouchGesture::get_Gesture(Gesture* value) { return Read(m_gesture, value); }
STDMETHODIMP CTouchGesture::put_Gesture(Gesture value) { return Write(&m_gesture, value); }
STDMETHODIMP CTouchGesture::get_FeasibleGestureMask(LONG* value) { return Read(m_gestureMask, value); }
STDMETHODIMP CTouchGesture::put_FeasibleGestureMask(LONG value) { return Write(&m_gestureMask, value); }
STDMETHODIMP CTouchGesture::get_X(LONG* value) { return Read(m_x, value); }
STDMETHODIMP CTouchGesture::put_X(LONG value) { return Write(&m_x, value); }
STDMETHODIMP CTouchGesture::get_Y(LONG* value) { return Read(m_y, value); }
STDMETHODIMP CTouchGesture::put_Y(LONG value) { return Write(&m_y, value); }
STDMETHODIMP CTouchGesture::get_Zoom(FLOAT* value) { return Read(m_zoom, value); }
STDMETHODIMP CTouchGesture::put_Zoom(FLOAT value) { return Write(&m_zoom, value); }
STDMETHODIMP CTouchGesture::get_Message(BSTR* value) { return ReadText(m_message, value); }
// A null message clears the text, and get_Message then returns an empty string.
STDMETHODIMP CTouchGesture::put_Message(BSTR value) { return WriteText(&m_message, value); }
STDMETHODIMP CTouchGesture::get_GroupId(SHORT* value) { return Read(m_groupId, value); }
STDMETHODIMP CTouchGesture::put_GroupId(SHORT value) { return Write(&m_groupId, value); }
STDMETHODIMP CTouchGesture::get_Width(LONG* value) { return Read(m_width, value); }
STDMETHODIMP CTouchGesture::put_Width(LONG value) { return Write(&m_width, value); }
STDMETHODIMP CTouchGesture::get_Height(LONG* value) { return Read(m_height, value); }
STDMETHODIMP CTouchGesture::put_Height(LONG value) { return Write(&m_height, value); }
STDMETHODIMP CTouchGesture::get_IsZoom(VARIANT_BOOL* value) { return Read(m_isZoom, value); }
// Kept as passed: a caller that writes 1 reads back 1, not VARIANT_TRUE, which is -1.
STDMETHODIMP CTouchGesture::put_IsZoom(VARIANT_BOOL value) { return Write(&m_isZoom, value); }

// Version.
STDMETHODIMP CVersionInfo::get_NV(SHORT* value) { return Read(m_nv, value); }
STDMETHODIMP CVersionInfo::put_NV(SHORT value) { return Write(&m_nv, value); }
STDMETHODIMP CVersionInfo::get_Major(SHORT* value) { return Read(m_major, value); }
STDMETHODIMP CVersionInfo::put_Major(SHORT value) { return Write(&m_major, value); }
STDMETHODIMP CVersionInfo::get_Minor(SHORT* value) { return Read(m_minor, value); }
STDMETHODIMP CVersionInfo::put_Minor(SHORT value) { return Write(&m_minor, value); }
STDMETHODIMP CVersionInfo::get_ModelNumber(SHORT* value) { return Read(m_modelNumber, value); }
STDMETHODIMP CVersionInfo::put_ModelNumber(SHORT value) { return Write(&m_modelNumber, value); }

// Device packet.
STDMETHODIMP CDevicePacket::get_Flag(SHORT* value) { return Read(m_flag, value); }
STDMETHODIMP CDevicePacket::put_Flag(SHORT value) { return Write(&m_flag, value); }
STDMETHODIMP CDevicePacket::get_TouchObjectCount(SHORT* value) { return Read(m_touchObjectCount, value); }
STDMETHODIMP CDevicePacket::put_TouchObjectCount(SHORT value) { return Write(&m_touchObjectCount, value); }
STDMETHODIMP CDevicePacket::get_MouseButtons(SHORT* value) { return Read(m_mouseButtons, value); }
STDMETHODIMP CDevicePacket::put_MouseButtons(SHORT value) { return Write(&m_mouseButtons, value); }
STDMETHODIMP CDevicePacket::get_MouseWheel(SHORT* value) { return Read(m_mouseWheel, value); }
STDMETHODIMP CDevicePacket::put_MouseWheel(SHORT value) { return Write(&m_mouseWheel, value); }
STDMETHODIMP CDevicePacket::get_MousePosX(LONG* value) { return Read(m_mousePosX, value); }
STDMETHODIMP CDevicePacket::put_MousePosX(LONG value) { return Write(&m_mousePosX, value); }
STDMETHODIMP CDevicePacket::get_MousePosY(LONG* value) { return Read(m_mousePosY, value); }
STDMETHODIMP CDevicePacket::put_MousePosY(LONG value) { return Write(&m_mousePosY, value); }
STDMETHODIMP CDevicePacket::get_TouchPosX(FLOAT* value) { return Read(m_touchPosX, value); }
STDMETHODIMP CDevicePacket::put_TouchPosX(FLOAT value) { return Write(&m_touchPosX, value); }
STDMETHODIMP CDevicePacket::get_TouchPosY(FLOAT* value) { return Read(m_touchPosY, value); }
STDMETHODIMP CDevicePacket::put_TouchPosY(FLOAT value) { return Write(&m_touchPosY, value); }
STDMETHODIMP CDevicePacket::get_KeyboardModifier(SHORT* value) { return Read(m_keyboardModifier, value); }
STDMETHODIMP CDevicePacket::put_KeyboardModifier(SHORT value) { return Write(&m_keyboardModifier, value); }
STDMETHODIMP CDevicePacket::get_KeyboardReserved(SHORT* value) { return Read(m_keyboardReserved, value); }
STDMETHODIMP CDevicePacket::put_KeyboardReserved(SHORT value) { return Write(&m_keyboardReserved, value); }
// Does not use Read, because a plain assignment of a VARIANT that holds a string or array would
// leave two owners of the same memory.
STDMETHODIMP CDevicePacket::get_KeyboardKeys(VARIANT* value) { return m_keyboardKeys.CopyTo(value); }
// The parameter is a bitwise copy whose contents still belong to the caller, so they are
// duplicated with VariantCopy. The duplicate is built in a local first, and a failure leaves the
// stored keys as they were.
STDMETHODIMP CDevicePacket::put_KeyboardKeys(VARIANT value) {
    lxcom::Variant copy;
    const HRESULT hr = ::VariantCopy(copy.put(), &value);
    if (FAILED(hr)) return hr;
    // Moves the finished duplicate into the object without copying its contents again.
    m_keyboardKeys = std::move(copy);
    return S_OK;
}

// Enumerator: HID interface 1 of the given vendor and product; the enumeration is also the one
// that the flat interface's Kv70GetDevPath remembers.
STDMETHODIMP CKv70DevEnumerator::Enumerate(LONG vid, LONG pid, VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    // The old snapshot goes first, so paths of a previous vendor and product cannot mix with the
    // new ones.
    m_paths.clear();
    m_count = 0;
    // Keeps the low 16 bits, the width of USB vendor and product IDs: 65537 becomes 1.
    const auto vendor = static_cast<uint16_t>(vid), product = static_cast<uint16_t>(pid);
    const int count = kv70flat::CKv70Handle::EnumDevice(vendor, product, 1);
    m_count = static_cast<SHORT>(count);
    // Index i of the list stays index i of the enumeration. A device without a path still gets an
    // entry, which reads as an empty string, so later paths do not shift.
    for (int i = 0; i < count; ++i) {
        lxcom::Bstr path;
        path.Attach(PathText(kv70flat::CKv70Handle::GetDevPath(vendor, product, 1, i)));
        m_paths.push_back(std::move(path));
    }
    *result = 1;  // the value 1, not VARIANT_TRUE, as the interface has always answered
    // Finding no device is a success too, with the same result value, so callers have to look at
    // GetDevCount.
    return S_OK;
}

// Gives 0 before the first Enumerate.
STDMETHODIMP CKv70DevEnumerator::GetDevCount(SHORT* count) { return Read(m_count, count); }

STDMETHODIMP CKv70DevEnumerator::GetDevPath(SHORT index, BSTR* path) {
    if (!path) return E_POINTER;
    // Unlike the indexed properties, an index out of range gives an empty string with S_OK. After
    // finding two devices, 0 and 1 give their paths, while -1 and 2 give the empty text.
    if (index < 0 || index >= m_count || static_cast<size_t>(index) >= m_paths.size()) {
        *path = ::SysAllocString(L"");
        return *path ? S_OK : E_OUTOFMEMORY;
    }
    // Returns a fresh copy, so the caller's string stays valid after the next Enumerate.
    return ReadText(m_paths[static_cast<size_t>(index)], path);
}

}  // namespace kv70com
