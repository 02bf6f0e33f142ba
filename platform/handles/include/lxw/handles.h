#pragma once
// Move-only owners for Win32 handles. Each wrapper frees its handle exactly once; copies are
// deleted so a handle can never be freed twice.

#include <windows.h>

#include <utility>

namespace lxw {

template <typename Traits>
class UniqueHandle {
public:
    using handle_type = typename Traits::type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(handle_type h) noexcept : h_(h) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    handle_type get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return Traits::valid(h_); }
    handle_type release() noexcept { return std::exchange(h_, Traits::invalid()); }
    void reset(handle_type h = Traits::invalid()) noexcept {
        handle_type old = std::exchange(h_, h);
        if (Traits::valid(old)) Traits::close(old);
    }
    // For out-parameters: frees the current handle and hands out the slot.
    handle_type* put() noexcept {
        reset();
        return &h_;
    }

private:
    handle_type h_ = Traits::invalid();
};

namespace traits {
template <typename T, auto Close>
struct NullInvalid {
    using type = T;
    static constexpr T invalid() noexcept { return nullptr; }
    static bool valid(T h) noexcept { return h != nullptr; }
    static void close(T h) noexcept { Close(h); }
};
inline void CloseKernel(HANDLE h) noexcept { ::CloseHandle(h); }
inline void CloseGdi(HGDIOBJ h) noexcept { ::DeleteObject(h); }
inline void CloseMemDC(HDC h) noexcept { ::DeleteDC(h); }
inline void CloseWindow(HWND h) noexcept { ::DestroyWindow(h); }
inline void CloseIcon(HICON h) noexcept { ::DestroyIcon(h); }
inline void CloseCursor(HCURSOR h) noexcept { ::DestroyCursor(h); }
inline void CloseMenu(HMENU h) noexcept { ::DestroyMenu(h); }
inline void CloseModule(HMODULE h) noexcept { ::FreeLibrary(h); }
inline void CloseKey(HKEY h) noexcept { ::RegCloseKey(h); }
inline void CloseView(void* p) noexcept { ::UnmapViewOfFile(p); }
inline void CloseFind(HANDLE h) noexcept { ::FindClose(h); }
inline void CloseAccel(HACCEL h) noexcept { ::DestroyAcceleratorTable(h); }
inline void CloseHook(HHOOK h) noexcept { ::UnhookWindowsHookEx(h); }
inline void CloseGlobal(HGLOBAL h) noexcept { ::GlobalFree(h); }
inline void CloseMetafile(HMETAFILE h) noexcept { ::DeleteMetaFile(h); }

struct File {
    using type = HANDLE;
    static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool valid(type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(type h) noexcept { ::CloseHandle(h); }
};
struct FindFile {
    using type = HANDLE;
    static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool valid(type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(type h) noexcept { ::FindClose(h); }
};
}  // namespace traits

using unique_handle = UniqueHandle<traits::NullInvalid<HANDLE, traits::CloseKernel>>;
using unique_file = UniqueHandle<traits::File>;
using unique_find = UniqueHandle<traits::FindFile>;
using unique_hdc = UniqueHandle<traits::NullInvalid<HDC, traits::CloseMemDC>>;
using unique_hbitmap = UniqueHandle<traits::NullInvalid<HBITMAP, traits::CloseGdi>>;
using unique_hfont = UniqueHandle<traits::NullInvalid<HFONT, traits::CloseGdi>>;
using unique_hbrush = UniqueHandle<traits::NullInvalid<HBRUSH, traits::CloseGdi>>;
using unique_hpen = UniqueHandle<traits::NullInvalid<HPEN, traits::CloseGdi>>;
using unique_hrgn = UniqueHandle<traits::NullInvalid<HRGN, traits::CloseGdi>>;
using unique_hwnd = UniqueHandle<traits::NullInvalid<HWND, traits::CloseWindow>>;
using unique_hicon = UniqueHandle<traits::NullInvalid<HICON, traits::CloseIcon>>;
using unique_hcursor = UniqueHandle<traits::NullInvalid<HCURSOR, traits::CloseCursor>>;
using unique_hmenu = UniqueHandle<traits::NullInvalid<HMENU, traits::CloseMenu>>;
using unique_hmodule = UniqueHandle<traits::NullInvalid<HMODULE, traits::CloseModule>>;
using unique_hkey = UniqueHandle<traits::NullInvalid<HKEY, traits::CloseKey>>;
using unique_view = UniqueHandle<traits::NullInvalid<void*, traits::CloseView>>;
using unique_haccel = UniqueHandle<traits::NullInvalid<HACCEL, traits::CloseAccel>>;
// A hook from SetWindowsHookEx (removed with UnhookWindowsHookEx).
using unique_hhook = UniqueHandle<traits::NullInvalid<HHOOK, traits::CloseHook>>;
// A global memory block from GlobalAlloc (freed with GlobalFree).
using unique_hglobal = UniqueHandle<traits::NullInvalid<HGLOBAL, traits::CloseGlobal>>;
// A Windows metafile (CloseMetaFile's result, or one handed over in a METAFILEPICT).
using unique_hmetafile = UniqueHandle<traits::NullInvalid<HMETAFILE, traits::CloseMetafile>>;

// A DC borrowed from a window with GetDC; returned with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) noexcept : hwnd_(hwnd), hdc_(::GetDC(hwnd)) {}
    ~WindowDC() {
        if (hdc_) ::ReleaseDC(hwnd_, hdc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const noexcept { return hdc_; }
    explicit operator bool() const noexcept { return hdc_ != nullptr; }

private:
    HWND hwnd_;
    HDC hdc_;
};

// Selects a GDI object into a DC for a scope and puts the previous one back. The DC never owns
// the selected object: its owner must outlive the guard.
class SelectGuard {
public:
    SelectGuard(HDC hdc, HGDIOBJ obj) noexcept : hdc_(hdc), old_(obj ? ::SelectObject(hdc, obj) : nullptr) {}
    ~SelectGuard() {
        if (old_) ::SelectObject(hdc_, old_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC hdc_;
    HGDIOBJ old_;
};

}  // namespace lxw
