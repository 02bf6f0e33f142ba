#pragma once
// A class factory for any default-constructible object class (aggregated inside an outer object
// when the class sets kAggregatable), and the lookup behind DllGetClassObject:
//
//   static const lxcom::ClassEntry kClasses[] = {{&CLSID_Pen, &lxcom::ClassFactory<Pen>::Get}};
//   STDAPI DllGetClassObject(REFCLSID c, REFIID i, void** o) { return lxcom::GetClassObject(kClasses, c, i,
//   o); } STDAPI DllCanUnloadNow() { return lxcom::Module::CanUnloadNow(); }

#include <objbase.h>

#include <new>

#include "lxcom/object.h"

namespace lxcom {

// A class may finish its construction in `HRESULT FinalConstruct()`, run once the object is whole
// (inside its outer, if any) and before anyone gets it; a failure there fails the creation.
template <typename T>
HRESULT FinishConstruction(T* object) noexcept {
    if constexpr (requires { object->FinalConstruct(); }) {
        return object->FinalConstruct();
    } else {
        return S_OK;
    }
}

template <typename T>
class ClassFactory : public Object<ClassFactory<T>, IClassFactory> {
public:
    static constexpr bool kLocksModule = false;
    static constexpr InterfaceEntry kInterfaces[] = {
        LXCOM_INTERFACE(ClassFactory, IClassFactory, IID_IClassFactory)};

    // A new factory, queried for iid (the shape of DllGetClassObject).
    static HRESULT Get(REFIID iid, void** out) noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        ComPtr<ClassFactory> factory = Make<ClassFactory>();
        if (!factory) return E_OUTOFMEMORY;
        return factory->QueryInterface(iid, out);
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) {
            // Inside an outer object: only classes made for it, and only for the outer's first
            // question, IUnknown (the outer keeps the non-delegating IUnknown it gets).
            if constexpr (!T::kAggregatable) {
                return CLASS_E_NOAGGREGATION;
            } else {
                if (!::IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
                T* object = new (std::nothrow) T();
                if (!object) return E_OUTOFMEMORY;
                object->SetOuter(outer);
                const HRESULT hr = FinishConstruction(object);
                if (FAILED(hr)) {
                    ComPtr<IUnknown> drop;
                    drop.Attach(object->NonDelegatingUnknown());  // the first reference, and the object
                    return hr;
                }
                *out = object->NonDelegatingUnknown();  // takes over the first reference
                return S_OK;
            }
        }
        ComPtr<T> object = Make<T>();
        if (!object) return E_OUTOFMEMORY;
        const HRESULT hr = FinishConstruction(object.get());
        if (FAILED(hr)) return hr;
        return object->QueryInterface(iid, out);
    }
    STDMETHODIMP LockServer(BOOL lock) noexcept override {
        if (lock) {
            Module::Lock();
        } else {
            Module::Unlock();
        }
        return S_OK;
    }
};

struct ClassEntry {
    const CLSID* clsid;
    HRESULT (*get)(REFIID iid, void** out);  // usually ClassFactory<T>::Get
};

template <size_t N>
HRESULT GetClassObject(const ClassEntry (&classes)[N], REFCLSID clsid, REFIID iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (const ClassEntry& entry : classes) {
        if (::IsEqualCLSID(clsid, *entry.clsid)) return entry.get(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace lxcom
