#pragma once
// Owners of BSTR and VARIANT values: each frees its value exactly once.

#include <oleauto.h>

#include <string_view>
#include <utility>

namespace lxcom {

class Bstr {
public:
    Bstr() noexcept = default;
    // Copies the text (it may hold zeros); empty on out of memory, check with operator bool.
    explicit Bstr(std::wstring_view text) noexcept
        : b_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { Reset(); }

    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : b_(other.Detach()) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) Attach(other.Detach());
        return *this;
    }

    void Attach(BSTR b) noexcept {
        BSTR old = std::exchange(b_, b);
        if (old) ::SysFreeString(old);
    }
    [[nodiscard]] BSTR Detach() noexcept { return std::exchange(b_, nullptr); }
    void Reset() noexcept { Attach(nullptr); }
    BSTR* put() noexcept {
        Reset();
        return &b_;
    }
    BSTR get() const noexcept { return b_; }
    explicit operator bool() const noexcept { return b_ != nullptr; }
    // A null BSTR is the empty text.
    UINT Length() const noexcept { return ::SysStringLen(b_); }
    std::wstring_view View() const noexcept {
        return b_ ? std::wstring_view(b_, Length()) : std::wstring_view();
    }
    // A new BSTR for an out-parameter; null for a null value.
    BSTR Copy() const noexcept { return b_ ? ::SysAllocStringLen(b_, Length()) : nullptr; }

private:
    BSTR b_ = nullptr;
};

class Variant {
public:
    Variant() noexcept { ::VariantInit(&v_); }
    explicit Variant(LONG value) noexcept : Variant() {
        v_.vt = VT_I4;
        v_.lVal = value;
    }
    explicit Variant(bool value) noexcept : Variant() {
        v_.vt = VT_BOOL;
        v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // A VT_BSTR copy of the text; VT_EMPTY on out of memory.
    explicit Variant(std::wstring_view text) noexcept : Variant() {
        BSTR b = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (b) {
            v_.vt = VT_BSTR;
            v_.bstrVal = b;
        }
    }
    ~Variant() { ::VariantClear(&v_); }

    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    Variant(Variant&& other) noexcept : v_(other.v_) { ::VariantInit(&other.v_); }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            ::VariantClear(&v_);
            v_ = other.v_;
            ::VariantInit(&other.v_);
        }
        return *this;
    }

    void Clear() noexcept { ::VariantClear(&v_); }
    // For out-parameters: clears the value and gives the slot.
    VARIANT* put() noexcept {
        ::VariantClear(&v_);
        return &v_;
    }
    const VARIANT& get() const noexcept { return v_; }
    VARTYPE Type() const noexcept { return v_.vt; }
    // Deep copy into dest (cleared first), as COM out-parameters expect.
    HRESULT CopyTo(VARIANT* dest) const noexcept {
        if (!dest) return E_POINTER;
        ::VariantInit(dest);
        return ::VariantCopy(dest, const_cast<VARIANT*>(&v_));
    }
    // Hands the value over (the owner is left VT_EMPTY).
    VARIANT Detach() noexcept {
        VARIANT out = v_;
        ::VariantInit(&v_);
        return out;
    }

private:
    VARIANT v_;
};

}  // namespace lxcom
