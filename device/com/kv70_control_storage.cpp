// The device control in a compound storage: the stream of IPersistStreamInit kept as the
// storage's stream "Contents".
#include <windows.h>

#include "kv70_control.h"

namespace kv70com {

namespace {
// Opens or creates one named stream in the container's storage and hands it to the stream versions
// of Load and Save, so both ways of saving share one data format.
constexpr wchar_t kContents[] = L"Contents";
}

STDMETHODIMP CKv70Device::InitNew(IStorage* storage) {
    if (!storage) return E_POINTER;
    return InitNew();
}

STDMETHODIMP CKv70Device::Load(IStorage* storage) {
    if (!storage) return E_POINTER;
    lxcom::ComPtr<IStream> stream;
    const HRESULT hr = storage->OpenStream(kContents, nullptr, STGM_DIRECT | STGM_READ | STGM_SHARE_EXCLUSIVE,
                                           0, stream.put());
    // A storage without this stream fails here, before the control's state is touched.
    if (FAILED(hr)) return hr;
    return Load(stream.get());
}

STDMETHODIMP CKv70Device::Save(IStorage* storage, BOOL sameAsLoad) {
    if (!storage) return E_POINTER;
    lxcom::ComPtr<IStream> stream;
    // STGM_CREATE replaces an existing stream, so nothing of an earlier, longer save remains.
    const HRESULT hr = storage->CreateStream(kContents, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE,
                                             0, 0, stream.put());
    if (FAILED(hr)) return hr;
    return Save(stream.get(), sameAsLoad);
}

STDMETHODIMP CKv70Device::SaveCompleted(IStorage*) { return S_OK; }
STDMETHODIMP CKv70Device::HandsOffStorage() { return S_OK; }

}  // namespace kv70com
