#pragma once
// IDispatch of a dual interface, answered from the type library of the module that compiles this
// header: its TYPELIB resource 1, read from the module's own file, never looked up through the
// registry (so the objects answer by name before and without registration, and per-user
// registrations need nothing of the machine's).
//
//   class Pen : public lxcom::Object<Pen, lxcom::Dual<IPen>> {
//       static constexpr lxcom::InterfaceEntry kInterfaces[] = {
//           LXCOM_INTERFACE(Pen, IPen, IID_IPen),
//           LXCOM_INTERFACE(Pen, IPen, IID_IDispatch),
//       };
//       ...  // only IPen's own members
//   };

#include <oaidl.h>
#include <oleauto.h>
#include <windows.h>

#include "lxcom/ptr.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace lxcom {

// The type library of this module (its resource 1), loaded once; null when the module has none.
inline ITypeLib* ModuleTypeLib() noexcept {
    static const ComPtr<ITypeLib> library = [] {
        ComPtr<ITypeLib> loaded;
        wchar_t path[MAX_PATH + 1] = {};
        const DWORD length =
            ::GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH) return loaded;
        if (FAILED(::LoadTypeLibEx(path, REGKIND_NONE, loaded.put()))) loaded.Reset();
        return loaded;
    }();
    return library.get();
}

// The description of one interface of the module's type library, looked up once.
template <typename Interface>
ITypeInfo* ModuleTypeInfo() noexcept {
    static const ComPtr<ITypeInfo> info = [] {
        ComPtr<ITypeInfo> found;
        if (ITypeLib* library = ModuleTypeLib()) {
            if (FAILED(library->GetTypeInfoOfGuid(__uuidof(Interface), found.put()))) found.Reset();
        }
        return found;
    }();
    return info.get();
}

template <typename Interface>
class Dual : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        ITypeInfo* info = ModuleTypeInfo<Interface>();
        if (!info) return TYPE_E_ELEMENTNOTFOUND;
        return ComPtr<ITypeInfo>(info).CopyTo(out);
    }
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept override {
        if (!::IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = ModuleTypeInfo<Interface>();
        if (!info) return TYPE_E_ELEMENTNOTFOUND;
        return ::DispGetIDsOfNames(info, names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError) noexcept override {
        if (!::IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = ModuleTypeInfo<Interface>();
        if (!info) return TYPE_E_ELEMENTNOTFOUND;
        return info->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception, argError);
    }
};

}  // namespace lxcom
