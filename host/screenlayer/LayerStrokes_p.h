#pragma once
// The window side of a drawing layer's stroke book: waits that wake on the book's changes (an
// event) and keep taking sent messages meanwhile, since a stroke's notifications send to the
// layer's own window and the waiting thread is that window's thread.

#include <windows.h>

#include <functional>
#include <utility>

#include "StrokeBook.h"
#include "lxw/handles.h"

namespace ScreenLayer {

class CLayerStrokes {
public:
    using IStroke = BoardContentsInterface::IStroke;
    // layer: the layer's own notifications, reached through the relay its strokes are given.
    explicit CLayerStrokes(IStroke::INotify* layer)
        : m_changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_relay(CStrokeRelay::Create(layer)) {
        HANDLE changed = m_changed.get();
        m_relay->Book().SetChangeSignal([changed] {
            if (changed) ::SetEvent(changed);
        });
    }
    ~CLayerStrokes() { Detach(); }
    CLayerStrokes(const CLayerStrokes&) = delete;
    CLayerStrokes& operator=(const CLayerStrokes&) = delete;

    CStrokeBook& Book() noexcept { return m_relay->Book(); }
    CStrokeBook* operator->() noexcept { return &m_relay->Book(); }

    // A stroke made with the relay as its listener (make calls CreateStroke with it).
    IStroke* Make(const std::function<IStroke*(IStroke::INotify*)>& make) { return m_relay->Make(make); }

    // Strokes still waiting in their end delay give their final pictures (the notifications send
    // to the layer's window, so sent messages are taken meanwhile), up to ms; then the book closes.
    void Close(DWORD ms) {
        Book().EndAwaitingNow();
        WaitPumping([this] { return !Book().IsAwaitingAny(); }, ms);
        Book().Close();
    }

    // The layer goes: once this returns, no stroke reaches it again. The relay and the book stay
    // with the strokes still ending, and go with the last of them. Called while the layer is
    // still whole (its destructor's body).
    void Detach() {
        if (!m_relay) return;
        std::exchange(m_relay, nullptr)->LetGo([this](const std::function<bool()>& done) {
            WaitPumping(done, INFINITE);
        });
    }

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
    lxw::unique_handle m_changed;
    CStrokeRelay* m_relay;  // one reference, until Detach
};

}  // namespace ScreenLayer
