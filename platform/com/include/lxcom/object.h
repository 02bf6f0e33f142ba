#pragma once
// A base for COM objects: IUnknown answered from a table of interface ids, an interlocked
// reference count, and the module lock count that DllCanUnloadNow reads.
//
//   class Pen : public lxcom::Object<Pen, IPen, IPenInfo> {
//   public:
//       static constexpr lxcom::InterfaceEntry kInterfaces[] = {
//           LXCOM_INTERFACE(Pen, IPen, IID_IPen),  // the first entry also answers IUnknown
//           LXCOM_INTERFACE(Pen, IPenInfo, IID_IPenInfo),
//       };
//       ...
//   };
//   lxcom::ComPtr<Pen> pen = lxcom::Make<Pen>(args...);
//
// Every live object holds one module lock (an object may set kLocksModule = false, as class
// factories do: those keep the module only through IClassFactory::LockServer).
//
// Aggregation: a class that sets kAggregatable = true can be created inside an outer object
// (ClassFactory hands the outer its NonDelegatingUnknown). The object's own interfaces then
// delegate QueryInterface, AddRef and Release to the outer; its non-delegating IUnknown keeps the
// object's own count and answers the table, and IUnknown with itself.

#include <objbase.h>
#include <unknwn.h>

#include <iterator>
#include <new>
#include <utility>

#include "lxcom/ptr.h"

namespace lxcom {

// The lock count of the module that compiles this header (one per DLL or program).
class Module {
public:
    static void Lock() noexcept { ::InterlockedIncrement(&count_); }
    static void Unlock() noexcept { ::InterlockedDecrement(&count_); }
    static LONG LockCount() noexcept { return ::InterlockedCompareExchange(&count_, 0, 0); }
    // The answer of DllCanUnloadNow.
    static HRESULT CanUnloadNow() noexcept { return LockCount() == 0 ? S_OK : S_FALSE; }

private:
    static inline volatile LONG count_ = 0;
};

struct InterfaceEntry {
    const IID* iid;
    void* (*cast)(void* object);  // object: the most derived class
};

template <typename Class, typename Interface>
void* CastTo(void* object) noexcept {
    return static_cast<Interface*>(static_cast<Class*>(object));
}

#define LXCOM_INTERFACE(Class, Interface, iid) \
    ::lxcom::InterfaceEntry { &(iid), &::lxcom::CastTo<Class, Interface> }

template <typename Derived, typename... Interfaces>
class Object : public Interfaces... {
public:
    static_assert(sizeof...(Interfaces) > 0, "a COM object implements at least one interface");
    static constexpr bool kLocksModule = true;
    static constexpr bool kAggregatable = false;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // IUnknown of every interface: the outer's when aggregated, else the object's own.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
        if (m_outer) return m_outer->QueryInterface(iid, out);
        return OwnQueryInterface(iid, out, /*aggregated=*/false);
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override {
        if (m_outer) return m_outer->AddRef();
        return OwnAddRef();
    }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        if (m_outer) return m_outer->Release();
        return OwnRelease();
    }

    // The non-delegating IUnknown, the one an outer object holds.
    IUnknown* NonDelegatingUnknown() noexcept { return &m_inner; }
    // Before the object is handed out: makes it a part of outer (which it never holds a reference to).
    void SetOuter(IUnknown* outer) noexcept { m_outer = outer; }
    IUnknown* Outer() const noexcept { return m_outer; }

protected:
    // Starts with one reference, owned by whoever created the object (see Make).
    Object() noexcept : m_inner(this) {
        if (Derived::kLocksModule) Module::Lock();
    }
    virtual ~Object() {
        if (Derived::kLocksModule) Module::Unlock();
    }

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(Object* owner) noexcept : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) noexcept override {
            return m_owner->OwnQueryInterface(iid, out, m_owner->m_outer != nullptr);
        }
        STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_owner->OwnAddRef(); }
        STDMETHODIMP_(ULONG) Release() noexcept override { return m_owner->OwnRelease(); }

    private:
        Object* m_owner;
    };

    HRESULT OwnQueryInterface(REFIID iid, void** out, bool aggregated) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        const auto& table = Derived::kInterfaces;
        static_assert(std::size(Derived::kInterfaces) > 0, "the interface table is empty");
        void* self = static_cast<Derived*>(this);
        if (::IsEqualIID(iid, IID_IUnknown)) {
            // One identity: IUnknown is always the first interface of the table, or, inside an
            // outer object, the non-delegating IUnknown (the outer answers its own identity).
            *out = aggregated ? static_cast<void*>(&m_inner) : table[0].cast(self);
        } else {
            for (const InterfaceEntry& entry : table) {
                if (::IsEqualIID(iid, *entry.iid)) {
                    *out = entry.cast(self);
                    break;
                }
            }
        }
        if (!*out) return E_NOINTERFACE;
        static_cast<IUnknown*>(*out)->AddRef();  // the outer's count for its interfaces
        return S_OK;
    }
    ULONG OwnAddRef() noexcept { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG OwnRelease() noexcept {
        const LONG refs = ::InterlockedDecrement(&refs_);
        if (refs == 0) Destroy();
        return static_cast<ULONG>(refs);
    }

    // Out of line, so that the compiler does not take every inlined Release for a delete.
    [[gnu::noinline]] void Destroy() noexcept { delete static_cast<Derived*>(this); }

    volatile LONG refs_ = 1;
    Inner m_inner;
    IUnknown* m_outer = nullptr;
};

// Creates an object and hands over its first reference; empty when memory runs out.
template <typename T, typename... Args>
ComPtr<T> Make(Args&&... args) {
    ComPtr<T> p;
    p.Attach(new (std::nothrow) T(std::forward<Args>(args)...));
    return p;
}

}  // namespace lxcom
