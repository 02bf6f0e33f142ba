#pragma once
// ComPtr<T>: a move-only owner of one COM reference.

#include <objbase.h>
#include <unknwn.h>

#include <utility>

namespace lxcom {

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Shares the caller's object: takes a reference of its own.
    explicit ComPtr(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    ~ComPtr() { Reset(); }

    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(other.Detach()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) Attach(other.Detach());
        return *this;
    }

    // Takes over a reference that the caller owns (no AddRef); releases the current one.
    void Attach(T* p) noexcept {
        T* old = std::exchange(p_, p);
        if (old) old->Release();
    }
    // Hands the reference to the caller (no Release).
    [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Reset() noexcept { Attach(nullptr); }

    // For out-parameters: releases the current reference and gives the slot.
    T** put() noexcept {
        Reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // A new reference for the caller (AddRef), as COM out-parameters expect.
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = p_;
        if (p_) p_->AddRef();
        return S_OK;
    }

    // QueryInterface into another owner; the target is emptied on failure.
    template <typename U>
    HRESULT As(REFIID iid, ComPtr<U>& target) const noexcept {
        if (!p_) {
            target.Reset();
            return E_POINTER;
        }
        return p_->QueryInterface(iid, target.put_void());
    }
#if defined(__CRT_UUID_DECL) || defined(_MSC_VER)
    template <typename U>
    HRESULT As(ComPtr<U>& target) const noexcept {
        return As(__uuidof(U), target);
    }
#endif

private:
    T* p_ = nullptr;
};

}  // namespace lxcom
