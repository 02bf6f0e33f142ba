#pragma once
// The window side of a drawing layer's stroke book: waits that wake on the book's changes (an
// event) and keep taking sent messages meanwhile, since a stroke's notifications send to the
// layer's own window and the waiting thread is that window's thread.

#include <windows.h>

#include "StrokeBook.h"
#include "lxw/handles.h"

namespace ScreenLayer {

class CLayerStrokes {
public:
    CLayerStrokes() : m_changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        HANDLE changed = m_changed.get();
        m_book.SetChangeSignal([changed] {
            if (changed) ::SetEvent(changed);
        });
    }
    ~CLayerStrokes() { m_book.SetChangeSignal(nullptr); }
    CLayerStrokes(const CLayerStrokes&) = delete;
    CLayerStrokes& operator=(const CLayerStrokes&) = delete;

    CStrokeBook& Book() noexcept { return m_book; }
    CStrokeBook* operator->() noexcept { return &m_book; }

    // Waits up to ms for done(), taking messages sent to this thread meanwhile.
    template <class Done>
    bool WaitPumping(Done done, DWORD ms) {
        const ULONGLONG until = ::GetTickCount64() + ms;
        for (;;) {
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            if (done()) return true;
            const ULONGLONG now = ::GetTickCount64();
            if (now >= until) return false;
            HANDLE changed = m_changed.get();
            ::MsgWaitForMultipleObjectsEx(changed ? 1 : 0, changed ? &changed : nullptr,
                                          static_cast<DWORD>(until - now), QS_SENDMESSAGE, 0);
        }
    }

private:
    CStrokeBook m_book;
    lxw::unique_handle m_changed;
};

}  // namespace ScreenLayer
