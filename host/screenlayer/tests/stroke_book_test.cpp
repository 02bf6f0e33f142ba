// The drawing layers' stroke book with the core library's real strokes: a pen-down raced
// against the expiry of a stroke's end delay keeps its ink, held strokes are never freed under
// a call, closing ends what is left, and a closed layer is never reached by a worker.

#include <gtest/gtest.h>

#include <LxBoard/StrokeRuntime.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "LayerRules.h"
#include "StrokeBook.h"

using namespace ScreenLayer;
namespace bci = BoardContentsInterface;
namespace bcs = BoardContentsInterface::Stroke;

namespace {

// The platform's runtime, except that end-delay timers fire only when the test says so.
class CManualTimers final : public bcs::IStrokeRuntime {
public:
    explicit CManualTimers(bcs::IStrokeRuntime& real) : m_real(real) {}
    std::uint64_t Now() override { return m_real.Now(); }
    unsigned ArmOneShot(unsigned, bcs::IEndTimerTarget* target) override {
        std::lock_guard<std::mutex> g(m_lock);
        const unsigned id = ++m_last;
        m_armed[id] = target;
        return id;
    }
    void Kill(unsigned id) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_armed.erase(id);
    }
    bool StartThread(void (*body)(void*), void* arg) override { return m_real.StartThread(body, arg); }
    bool Wait(bcs::CWakeEvent& wake, unsigned timeoutMs) override { return m_real.Wait(wake, timeoutMs); }

    // The newest armed timer, or 0.
    unsigned Newest() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_armed.empty() ? 0 : m_armed.rbegin()->first;
    }
    void Fire(unsigned id) {
        bcs::IEndTimerTarget* target = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            auto it = m_armed.find(id);
            if (it == m_armed.end()) return;
            target = it->second;
            m_armed.erase(it);
        }
        target->OnEndTimer(id);
    }

private:
    bcs::IStrokeRuntime& m_real;
    std::mutex m_lock;
    std::map<unsigned, bcs::IEndTimerTarget*> m_armed;
    unsigned m_last = 0;
};

class CRuntimeScope {
public:
    CRuntimeScope() : m_timers(bcs::CurrentStrokeRuntime()) { bcs::SetStrokeRuntime(&m_timers); }
    ~CRuntimeScope() { bcs::SetStrokeRuntime(nullptr); }
    CManualTimers& Timers() { return m_timers; }

private:
    CManualTimers m_timers;
};

// A layer without a window: the strokes' final pictures go into its annotation on the worker.
class CTestLayer final : public bci::IStroke::INotify {
public:
    static constexpr int kSize = 96;
    CTestLayer() : m_composer(m_screen, m_annotation, m_merged) {
        m_screen.Create(kSize, kSize, 32);
        m_annotation.Create(kSize, kSize, 32);
        m_merged.Create(kSize, kSize, 32);
    }
    ~CTestLayer() { Drain(); }

    CStrokeBook& Book() { return m_book; }
    bci::IStroke* Make() {
        return bci::CreateStroke(m_annotation, nullptr, nullptr, this, &m_env, &m_pen, &m_line, &m_surface);
    }
    void Draw(int x, int y, int dx) {
        m_book.PenDown(x, y, [this] { return Make(); });
        m_book.PenMove(x + dx, y);
        m_book.PenUp(x + dx, y);
    }
    BYTE AlphaAt(int x, int y) {
        std::lock_guard<std::mutex> g(m_composeLock);
        return m_annotation.GetRow(y)[x * 4 + 3];
    }
    // Every stroke ended and gone (strokes delete themselves just after their last notification).
    bool Drain() {
        m_book.EndAwaitingNow();
        if (!m_book.WaitIdle(10000)) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (bcs::LiveStrokes() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    int Ended() const { return m_ended.load(); }

    void OnStrokeDetach(bci::IStroke* stroke) override {
        CStrokeBook::CNotifyScope scope(m_book, stroke, false);
        m_book.OnDetach(stroke);
    }
    void OnStrokeEnd(bci::IStroke* stroke, RECT dirty) override {
        CStrokeBook::CNotifyScope scope(m_book, stroke, true);
        m_book.OnEnd(stroke);
        if (scope.Open()) {
            std::lock_guard<std::mutex> g(m_composeLock);
            const RECT r = ClipToSize(dirty, kSize, kSize);
            if (!IsEmptyRect(r)) m_composer.ComposeFinal(*stroke, r);
            ++m_ended;
        }
        m_book.Finished(stroke);
    }

private:
    CStrokeBook m_book;
    CLxBitmap m_screen, m_annotation, m_merged;
    CLayerComposer m_composer;
    std::mutex m_composeLock;
    bci::NormalPenToolInfo m_pen{1000, 1};
    bci::LineInfo m_line{6, 0xFFFF0000, 0};
    bci::SurfaceInfo m_surface{0};
    bci::EnvironmentInfo m_env{-1, 0};
    std::atomic<int> m_ended{0};
};

}  // namespace

// The first stroke waits in its end delay; its expiry fires on another thread at the moment of
// the next pen-down. Whichever wins, the second dab's ink is there: the pen-down joins the
// waiting stroke, or (when the stroke refuses because it is concluding) starts a new one.
TEST(StrokeBook, PenDownRacedAgainstEndDelayExpiryKeepsItsInk) {
    CRuntimeScope runtime;
    int newStrokes = 0;
    for (int i = 0; i < 150; ++i) {
        CTestLayer layer;
        layer.Draw(10, 20, 6);
        unsigned id = runtime.Timers().Newest();
        ASSERT_NE(id, 0u) << "the pen-up armed no end delay";
        std::atomic<bool> go{false};
        std::thread expiry([&] {
            while (!go.load()) std::this_thread::yield();
            runtime.Timers().Fire(id);
        });
        go = true;
        layer.Draw(40, 60, 6);
        expiry.join();
        ASSERT_TRUE(layer.Drain()) << "strokes still alive, iteration " << i;
        EXPECT_GT(layer.AlphaAt(13, 20), 0) << "first dab lost, iteration " << i;
        ASSERT_GT(layer.AlphaAt(43, 60), 0) << "second dab lost, iteration " << i;
        if (layer.Ended() == 2) ++newStrokes;  // the expiry won: the pen-down started a stroke
    }
    // Both outcomes are fine; the count is only there to show the race was run.
    SUCCEED() << newStrokes << " of 150 pen-downs came after the expiry";
}

// A held stroke survives its conclusion until released; closing ends the strokes left, whose
// notifications then find the book closed.
TEST(StrokeBook, HoldDelaysConclusionAndCloseAbortsTheRest) {
    CRuntimeScope runtime;
    CTestLayer layer;
    CStrokeBook& book = layer.Book();
    ASSERT_EQ(book.PenDown(5, 5, [&] { return layer.Make(); }), CStrokeBook::PenDownResult::Created);
    {
        CStrokeBook::CHold held = book.TakeCurrent();
        ASSERT_TRUE(held);
        EXPECT_FALSE(book.HasCurrent());
        std::thread ender([&] { book.EndAwaitingNow(); });
        ender.join();
        // The worker now waits in OnDetach for this hold: the stroke is whole and refuses points.
        EXPECT_FALSE(book.WaitIdle(50));
        EXPECT_FALSE(held->PenDown(7, 7));
    }
    EXPECT_TRUE(book.WaitIdle(5000));

    // A stroke left in its end delay is ended by Close: its last notifications find the book
    // closed, so no final picture.
    layer.Draw(30, 30, 4);
    const int ended = layer.Ended();
    book.Close();
    EXPECT_TRUE(book.IsClosing());
    EXPECT_EQ(book.AwaitingCount(), 0u);
    EXPECT_EQ(book.PenDown(50, 50, [&] { return layer.Make(); }), CStrokeBook::PenDownResult::None);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bcs::LiveStrokes() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(bcs::LiveStrokes(), 0);
    EXPECT_EQ(layer.Ended(), ended);
    EXPECT_EQ(layer.AlphaAt(31, 30), 0);
}

// A value that is not one of the book's own notifications in progress is never a stroke.
TEST(StrokeBook, OnlyOwnSendsNameStrokes) {
    CStrokeBook book;
    auto* foreign = reinterpret_cast<bci::IStroke*>(static_cast<std::uintptr_t>(0x1234560));
    EXPECT_FALSE(book.IsSending(foreign));
    EXPECT_FALSE(book.IsSending(nullptr));
    {
        CStrokeBook::CNotifyScope scope(book, foreign, true);
        EXPECT_TRUE(scope.Open());
        EXPECT_TRUE(book.IsSending(foreign));
        EXPECT_TRUE(book.NotifyInProgress());
    }
    EXPECT_FALSE(book.IsSending(foreign));
    EXPECT_FALSE(book.NotifyInProgress());
    book.Close();
    CStrokeBook::CNotifyScope late(book, foreign, true);
    EXPECT_FALSE(late.Open());
    EXPECT_FALSE(book.IsSending(foreign));
}

namespace {

// A layer as the windows are: its strokes' listener is the relay, its notifications take the
// book's scope and do a little work; it closes its book, lets go of the relay as the windows do
// (their wait pumps sent messages; this one has none to take) and is freed.
class CClosingLayer final : public bci::IStroke::INotify {
public:
    static constexpr int kSize = 64;
    CClosingLayer() : m_relay(CStrokeRelay::Create(this)) { m_ink.Create(kSize, kSize, 32); }
    ~CClosingLayer() {
        Book().Close();
        m_relay->LetGo([](const std::function<bool()>& done) {
            while (!done()) std::this_thread::yield();
        });
    }
    CStrokeBook& Book() { return m_relay->Book(); }
    bci::IStroke* Make() {
        return m_relay->Make([this](bci::IStroke::INotify* listener) {
            return bci::CreateStroke(m_ink, nullptr, nullptr, listener, &m_env, &m_pen, &m_line, &m_surface);
        });
    }
    void OnStrokeUpdate(bci::IStroke* stroke, RECT, int) override {
        // A window's update takes a moment (it sends to the window's thread): long enough that
        // a layer going meanwhile is freed under it unless its going waits the update out.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        CStrokeBook::CNotifyScope scope(Book(), stroke, true);
        if (scope.Open()) ++m_updates;
    }
    void OnStrokeDetach(bci::IStroke* stroke) override {
        CStrokeBook::CNotifyScope scope(Book(), stroke, false);
        Book().OnDetach(stroke);
    }
    void OnStrokeEnd(bci::IStroke* stroke, RECT) override {
        CStrokeBook::CNotifyScope scope(Book(), stroke, true);
        Book().OnEnd(stroke);
        if (scope.Open()) Book().Finished(stroke);
    }

private:
    CStrokeRelay* m_relay;
    CLxBitmap m_ink;
    std::atomic<int> m_updates{0};
    bci::NormalPenToolInfo m_pen{1000, 1};
    bci::LineInfo m_line{6, 0xFFFF0000, 0};
    bci::SurfaceInfo m_surface{0};
    bci::EnvironmentInfo m_env{-1, 0};
};

}  // namespace

// A layer closed and freed while its strokes' workers are still rendering the points fed to
// them: no worker reaches the layer (or its book) once it is gone.
TEST(StrokeBook, ClosingALayerWhileStrokesRenderNeverReachesItAfterwards) {
    for (int i = 0; i < 300; ++i) {
        auto* layer = new CClosingLayer;
        for (int s = 0; s < 3; ++s) {
            layer->Book().PenDown(5 + s, 5, [&] { return layer->Make(); });
            for (int p = 0; p < 40; ++p) layer->Book().PenMove(5 + p % 50, 5 + s * 10 + p % 7);
            layer->Book().PenUp(50, 30);
            layer->Book().EndAwaitingNow();
        }
        delete layer;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bcs::LiveStrokes() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(bcs::LiveStrokes(), 0);
}
