#pragma once
// The strokes of one drawing layer (the captured screen, a screen shade), shared between the
// layer's window thread, its input threads (mouse, stylus, touch) and the strokes' own worker
// threads: the current stroke, the strokes not yet ended, the strokes whose final picture is
// still to come, and the notifications in progress.
//
// A stroke deletes itself on its worker right after its last notification. A caller that took
// the current stroke from the book therefore holds it (`CHold`): the worker's OnStrokeDetach
// waits in `OnDetach` until no other thread holds the stroke, so the stroke is never freed
// under a call. One lock guards the book; it is never held across a call into a stroke, across
// `CreateStroke` or across a message send.

#include <LxBoard/BoardContents.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ScreenLayer {

class CStrokeBook {
public:
    using IStroke = BoardContentsInterface::IStroke;
    // Makes a stroke with the layer's current records, or null.
    using Factory = std::function<IStroke*()>;

    // A stroke that the worker cannot free while it is held (move-only).
    class CHold {
    public:
        CHold() = default;
        CHold(CHold&& other) noexcept { *this = std::move(other); }
        CHold& operator=(CHold&& other) noexcept;
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
        ~CHold() { Reset(); }

        IStroke* Get() const noexcept { return m_stroke; }
        IStroke* operator->() const noexcept { return m_stroke; }
        explicit operator bool() const noexcept { return m_stroke != nullptr; }
        void Reset() noexcept;

    private:
        friend class CStrokeBook;
        CHold(CStrokeBook* book, IStroke* stroke) noexcept : m_book(book), m_stroke(stroke) {}
        CStrokeBook* m_book = nullptr;
        IStroke* m_stroke = nullptr;
    };

    enum class PenDownResult { None, Joined, Created };

    CStrokeBook() = default;
    CStrokeBook(const CStrokeBook&) = delete;
    CStrokeBook& operator=(const CStrokeBook&) = delete;

    // Called after every change others may wait for (the window side wakes its message-pumping
    // waits with it), under the book's lock: once cleared, it is never called again.
    void SetChangeSignal(std::function<void()> signal);
    // Wakes whoever waits for a change.
    void Changed();

    // ---- pen input (any input thread; layer coordinates) ----
    // The current stroke takes the point; when it refuses (its end delay ran out at this very
    // moment, so it is concluding), a new stroke from make takes it instead.
    PenDownResult PenDown(int x, int y, const Factory& make);
    bool PenMove(int x, int y);
    // The point, then the stroke's end (after its end delay).
    bool PenUp(int x, int y);
    bool HasCurrent();
    // The current stroke, no longer current, held (to end it at once).
    CHold TakeCurrent();
    // Ends the current stroke at once (a tool or line change: its points no longer belong to it).
    void EndCurrentNow();
    // Ends at once every stroke whose final picture is still to come; returns them.
    std::vector<IStroke*> EndAwaitingNow();

    // ---- the strokes' notifications (worker threads) ----
    // A notification in progress: counted, so the layer waits for it before it goes; `Open`
    // says whether the layer still takes notifications (not closing), and a sending scope marks
    // the stroke as one the window may accept a message about.
    class CNotifyScope {
    public:
        CNotifyScope(CStrokeBook& book, IStroke* stroke, bool sends);
        ~CNotifyScope();
        CNotifyScope(const CNotifyScope&) = delete;
        CNotifyScope& operator=(const CNotifyScope&) = delete;
        bool Open() const noexcept { return m_open; }

    private:
        CStrokeBook& m_book;
        IStroke* m_stroke;
        bool m_sends;
        bool m_open;
    };
    // OnStrokeDetach: true when it was the current stroke. Returns once no other thread holds it.
    bool OnDetach(IStroke* stroke);
    // OnStrokeEnd: off the list of strokes not yet ended.
    void OnEnd(IStroke* stroke);

    // ---- the window thread ----
    // Whether a message naming this stroke comes from one of the book's own notifications in
    // progress (a value from anywhere else is never treated as a stroke).
    bool IsSending(IStroke* stroke);
    // The final picture is composed: off the waiting list.
    void Finished(IStroke* stroke);
    bool IsAwaitingAny();
    std::vector<IStroke*> Awaiting();
    std::size_t AwaitingCount();

    // ---- closing ----
    // No new notification opens; the current stroke is forgotten and every stroke not yet ended
    // is ended at once (its notifications find the book closed); the waiting list is emptied.
    // A stroke is never aborted: its last notification is what tells its listener it is done.
    void Close();
    bool IsClosing();
    bool NotifyInProgress();
    // Waits up to ms until no final picture is awaited and no notification is in progress.
    bool WaitIdle(unsigned ms);

private:
    CHold HoldLocked(IStroke* stroke);
    void Release(IStroke* stroke) noexcept;
    bool HeldByOtherLocked(IStroke* stroke) const;

    std::mutex m_lock;
    std::condition_variable m_cv;
    std::function<void()> m_signal;
    IStroke* m_current = nullptr;
    std::vector<IStroke*> m_live;       // not yet ended (closing aborts these)
    std::vector<IStroke*> m_awaiting;   // final picture still to come
    std::vector<IStroke*> m_detaching;  // in OnDetach: no new hold
    std::vector<std::pair<IStroke*, std::thread::id>> m_holds;
    std::vector<IStroke*> m_sending;
    int m_notifying = 0;
    bool m_closing = false;
};

// The listener a drawing layer hands to CreateStroke, with the layer's book. A worker takes its
// listener before it calls it, so a listener that went with its layer could still be called: this
// one lives until the layer has let go of it and every stroke made for it has given its last
// notification, and it passes notifications on to the layer only while the layer is attached,
// counting each one, so the layer can wait until none is under way before it goes.
class CStrokeRelay final : public BoardContentsInterface::IStroke::INotify {
public:
    using IStroke = BoardContentsInterface::IStroke;
    // Attached to layer, with one reference: the layer's, given back with `Unref`.
    static CStrokeRelay* Create(INotify* layer);
    CStrokeRelay(const CStrokeRelay&) = delete;
    CStrokeRelay& operator=(const CStrokeRelay&) = delete;

    CStrokeBook& Book() noexcept { return m_book; }
    // A stroke whose listener is this relay: make hands it to CreateStroke. The stroke holds a
    // reference until its last notification.
    IStroke* Make(const std::function<IStroke*(INotify*)>& make);
    // No notification reaches the layer from here on, except those already under way.
    void Detach();
    bool Forwarding();
    void Unref();
    // The layer goes (called while it is still whole): detached, then the notifications under way
    // waited out with the layer's own wait (which returns once its argument answers true), then
    // the book's change signal cleared and the layer's reference given back. Once this returns no
    // stroke reaches the layer again; the relay stays with the strokes still ending, and goes
    // with the last of them (or at once), so the caller forgets it.
    using Wait = std::function<void(const std::function<bool()>& done)>;
    void LetGo(const Wait& wait);

    void OnStrokeEnd(IStroke* stroke, RECT dirty) override;
    void OnStrokeDetach(IStroke* stroke) override;
    void OnStrokeUpdate(IStroke* stroke, RECT updated, int pending) override;

private:
    explicit CStrokeRelay(INotify* layer) : m_layer(layer) {}
    ~CStrokeRelay() = default;
    template <class Call>
    void Forward(Call call);

    std::mutex m_lock;
    INotify* m_layer;
    int m_forwarding = 0;
    std::atomic<int> m_refs{1};
    CStrokeBook m_book;
};

// Undo, redo and erase-all that came while strokes were still to give their final pictures
// (window thread only): each waits for the strokes pending when it came, and they run in their
// order once those pictures are in, so the undo states keep the order of what was drawn.
class CPendingCommands {
public:
    using IStroke = BoardContentsInterface::IStroke;
    // Whether the command must wait (strokes are pending, or earlier commands still wait).
    bool MustWait(const std::vector<IStroke*>& pending) const noexcept {
        return !pending.empty() || !m_waiting.empty();
    }
    void Defer(int command, std::vector<IStroke*> pending) {
        m_waiting.emplace_back(command, std::move(pending));
    }
    // A stroke's final picture is in: the commands now free to run, in their order.
    std::vector<int> StrokeFinished(IStroke* stroke);
    void Clear() noexcept { m_waiting.clear(); }

private:
    std::vector<std::pair<int, std::vector<IStroke*>>> m_waiting;
};

}  // namespace ScreenLayer
