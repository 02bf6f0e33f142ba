// The lists of the device control's connection points and of the sinks of one point, each a
// snapshot taken when the list is asked for.
#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "kv70_control.h"

namespace kv70com {

namespace {

// A snapshot of interface pointers (and, for connections, their cookies), walked by a cursor.
class Snapshot {
public:
    std::vector<lxcom::ComPtr<IUnknown>> items;
    // Parallel to items when the entries are connections: cookies[i] belongs to items[i]. A list
    // of connection points leaves it empty.
    std::vector<DWORD> cookies;
    // Stays between 0 and items.size(), so the unsigned subtraction in Take and Skip cannot wrap.
    size_t at = 0;

    // How many of `count` are left from the cursor; moves the cursor past them.
    ULONG Take(ULONG count, size_t* first) {
        *first = at;
        const size_t left = items.size() - at;
        // With 5 items, the cursor at 3 and a count of 4, two are left: taken is 2, first is 3 and
        // the cursor ends at 5.
        const ULONG taken = static_cast<ULONG>(count < left ? count : left);
        at += taken;
        return taken;
    }
    HRESULT Skip(ULONG count) {
        const size_t left = items.size() - at;
        // Asking for more than is left parks the cursor at the end. Skipping exactly what is left
        // still succeeds.
        if (count > left) {
            at = items.size();
            return S_FALSE;
        }
        at += count;
        return S_OK;
    }
    // May stop half-filled when memory runs out; Clone then drops the whole copy.
    bool CopyFrom(const Snapshot& other) {
        try {
            for (const auto& item : other.items) items.emplace_back(item.get());
            cookies = other.cookies;
        } catch (...) {
            return false;
        }
        // The copy continues from the same position, not from the start.
        at = other.at;
        return true;
    }
};

// An enumerator over a snapshot; Self::Put fills the caller's element for one entry (with a
// reference of its own).
template <class Self, class Enum, class Element>
class CSnapshotEnum : public lxcom::Object<Self, Enum> {
public:
    Snapshot m_list;

    STDMETHODIMP Next(ULONG count, Element* out, ULONG* fetched) override {
        // The fetched count may be omitted only when one element is asked for, since S_OK or
        // S_FALSE then tells the whole result.
        if (!out || (count != 1 && !fetched)) return E_POINTER;
        size_t first = 0;
        const ULONG taken = m_list.Take(count, &first);
        // Elements of the caller's array past the taken ones are left as they were.
        for (ULONG i = 0; i < taken; ++i) Self::Put(m_list, first + i, out[i]);
        if (fetched) *fetched = taken;
        return taken == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override { return m_list.Skip(count); }
    STDMETHODIMP Reset() override {
        m_list.at = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(Enum** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        lxcom::ComPtr<Self> copy = lxcom::Make<Self>();
        if (!copy || !copy->m_list.CopyFrom(m_list)) return E_OUTOFMEMORY;
        *out = copy.Detach();
        return S_OK;
    }
};

class CPointList final : public CSnapshotEnum<CPointList, IEnumConnectionPoints, IConnectionPoint*> {
public:
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CPointList, IEnumConnectionPoints, IID_IEnumConnectionPoints),
    };
    static void Put(const Snapshot& list, size_t i, IConnectionPoint*& out) {
        // No QueryInterface is needed: EnumConnectionPoints stores each entry as an
        // IConnectionPoint, so the downcast gives back the same pointer.
        out = static_cast<IConnectionPoint*>(list.items[i].get());
        out->AddRef();
    }
};

class CConnectionList final : public CSnapshotEnum<CConnectionList, IEnumConnections, CONNECTDATA> {
public:
    static constexpr lxcom::InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(CConnectionList, IEnumConnections, IID_IEnumConnections),
    };
    static void Put(const Snapshot& list, size_t i, CONNECTDATA& out) {
        out.pUnk = list.items[i].get();
        out.pUnk->AddRef();
        out.dwCookie = list.cookies[i];
    }
};

}  // namespace

// The points in the order of the class: IKv70DeviceEvents, _IKv70DeviceEvents, IPropertyNotifySink.
STDMETHODIMP CKv70Device::EnumConnectionPoints(IEnumConnectionPoints** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    lxcom::ComPtr<CPointList> list = lxcom::Make<CPointList>();
    if (!list) return E_OUTOFMEMORY;
    try {
        // A point forwards AddRef to its container, so a reference to a point held by a client
        // keeps the container alive.
        for (CKv70EventPoint* point : {&m_dualPoint, &m_dispPoint, &m_propertyPoint})
            list->m_list.items.emplace_back(static_cast<IConnectionPoint*>(point));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    *out = list.Detach();
    return S_OK;
}

STDMETHODIMP CKv70EventPoint::EnumConnections(IEnumConnections** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    lxcom::ComPtr<CConnectionList> list = lxcom::Make<CConnectionList>();
    if (!list) return E_OUTOFMEMORY;
    // The method is noexcept, so an exception escaping from the vectors would end the process.
    try {
        for (size_t i = 0; i < m_sinks.size(); ++i) {
            if (!m_sinks[i]) continue;
            list->m_list.items.emplace_back(m_sinks[i].get());
            // The cookie is the slot number plus one, counting empty slots: with sinks in slots 0
            // and 2, the cookies are 1 and 3. Zero is never listed.
            list->m_list.cookies.push_back(static_cast<DWORD>(i + 1));
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    *out = list.Detach();
    return S_OK;
}

void CKv70EventPoint::FireChanged(DISPID id) {
    // The cast below is valid only for sinks that answered for IPropertyNotifySink, so another
    // point does nothing here.
    if (!::IsEqualIID(m_iid, IID_IPropertyNotifySink)) return;
    const size_t sinks = m_sinks.size();
    // A sink may change the list from within OnChanged. Sinks appended meanwhile are not told, and
    // the second test stops the loop if the list has shrunk.
    for (size_t i = 0; i < sinks && i < m_sinks.size(); ++i) {
        lxcom::ComPtr<IPropertyNotifySink> sink(static_cast<IPropertyNotifySink*>(m_sinks[i].get()));
        if (sink) sink->OnChanged(id);
    }
}

}  // namespace kv70com
