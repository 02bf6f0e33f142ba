// Live-stroke speed on a 1920 x 1080 target with the library's own runtime (real worker thread
// and timers): the time from a pen call to the stroke's update for that point (p50 and p99),
// the sustained points per second of each engine at widths 1 to 64, and the writing brush's
// drawable cost per point.

#include <LxBoard/BoardContents.h>
#include <LxBoard/StrokeRuntime.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace BoardContentsInterface;

namespace {

using Clock = std::chrono::steady_clock;
const EnvironmentInfo kEnv(-1, 0);

// These values index kNames and travel as benchmark arguments, and Args loops from kPen to
// kPolygon, so the order must match kNames and those two must stay first and last.
enum Kind { kPen, kMarker, kEraser, kBrush, kPolygon };
const char* const kNames[] = {"pen", "marker", "eraser", "brush", "polygon"};

// Get returns pointers into this object, so it is built before the timed loop and outlives the
// strokes made from it.
struct Tools {
    LineInfo line;
    SurfaceInfo surface{0x40FF0000};
    NormalPenToolInfo pen{500, 1};
    MarkerPenToolInfo marker{500, 1};
    EraserToolInfo eraser;
    WritingBrushToolInfo brush{10, 50, 100, 2, 500, 1};
    RegularPolygonToolInfo polygon{5, 0, 0, 0, 500, 0};
    // Only the line and the eraser follow the benchmarked width. The added 1 keeps the halved
    // eraser size above zero: width 1 gives 1, width 64 gives 33.
    explicit Tools(int width)
        : line(static_cast<WORD>(width), 0xFF2040C0, 0), eraser(static_cast<WORD>(width / 2 + 1)) {}
    const ToolInfo* Get(Kind k) const {
        switch (k) {
            case kPen: return &pen;
            case kMarker: return &marker;
            case kEraser: return &eraser;
            case kBrush: return &brush;
            default: return &polygon;
        }
    }
};

// The stroke notifies from its worker thread while the benchmark thread polls, hence the atomics.
// The release store of ended pairs with the acquire load in WaitEnded.
class Counter : public IStroke::INotify {
public:
    void OnStrokeEnd(IStroke*, RECT) override { ended.store(true, std::memory_order_release); }
    void OnStrokeDetach(IStroke*) override {}
    void OnStrokeUpdate(IStroke*, RECT, int) override { updates.fetch_add(1, std::memory_order_acq_rel); }
    std::atomic<long> updates{0};
    std::atomic<bool> ended{false};
};

struct Screen {
    CLxBitmap bmp;
    Screen() { bmp.Create(1920, 1080, 32); }
    ~Screen() { bmp.Destroy(); }
};

// A point of a wandering scribble over the screen.
POINT Scribble(long i) {
    // The sines reach at most 740 across and 440 down from the centre, so x stays within 220 to
    // 1700 and y within 100 to 980, always on the screen.
    const double t = static_cast<double>(i) * 0.01;
    return POINT{static_cast<LONG>(960 + 700 * std::sin(t * 1.3) + 40 * std::sin(t * 17)),
                 static_cast<LONG>(540 + 400 * std::cos(t * 0.9) + 40 * std::cos(t * 13))};
}

// The ended flag is set while the stroke still exists, so a second wait for the live count to
// reach zero is needed before the caller's Counter goes out of scope.
void WaitEnded(Counter& c) {
    while (!c.ended.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    while (Stroke::LiveStrokes() != 0) {
        std::this_thread::yield();
    }
}

void Latency(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    Screen screen;
    Tools tools(width);
    std::vector<double> us;
    for (auto _ : state) {
        Counter c;
        IStroke* s = CreateStroke(screen.bmp, nullptr, nullptr, &c, &kEnv, tools.Get(kind), &tools.line,
                                  &tools.surface);
        POINT p = Scribble(0);
        s->PenDown(p.x, p.y);
        // Waits out the pen-down's own update, which would otherwise be taken for the answer to
        // the first move.
        while (c.updates.load() < 1 && kind != kBrush) {
            std::this_thread::yield();
        }
        for (long i = 1; i <= 400; ++i) {
            p = Scribble(i * 3);
            // The count is read before the pen call. Read afterwards, it could already include the
            // update, and the spin below would wait for one that never comes.
            const long before = c.updates.load(std::memory_order_acquire);
            const auto t0 = Clock::now();
            s->PenMove(p.x, p.y);
            // The brush reports a point once the next one arrives; every other engine at once.
            if (kind != kBrush || i > 1) {
                while (c.updates.load(std::memory_order_acquire) == before) {}
                us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        }
        s->PenUp(p.x, p.y);
        s->End(TRUE);
        WaitEnded(c);
    }
    // Percentiles are picked by index from the sorted samples: 5 runs of 400 moves give 2000, so
    // p50 is entry 1000 and p99 entry 1980.
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[us.size() * 99 / 100];
    }
    state.SetLabel(kNames[kind]);
}

void Throughput(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    Screen screen;
    Tools tools(width);
    const long n = 2000;
    // Moves are sent without waiting for updates, and WaitEnded keeps the drawing of any backlog
    // inside the measured time.
    for (auto _ : state) {
        Counter c;
        IStroke* s = CreateStroke(screen.bmp, nullptr, nullptr, &c, &kEnv, tools.Get(kind), &tools.line,
                                  &tools.surface);
        POINT p = Scribble(0);
        s->PenDown(p.x, p.y);
        for (long i = 1; i < n; ++i) {
            p = Scribble(i * 3);
            s->PenMove(p.x, p.y);
        }
        s->PenUp(p.x, p.y);
        s->End(TRUE);
        WaitEnded(c);
    }
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
    state.SetLabel(kNames[kind]);
}

void BrushPerPoint(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    Tools tools(width);
    long i = 0;
    IDrawable* d = nullptr;
    for (auto _ : state) {
        // A fresh drawable every 2000 points bounds the ink it gathers. The same test sets
        // MOUSEPT_FIRST below, so each drawable begins with a first point.
        if (i % 2000 == 0) {
            delete d;
            d = CreateDrawable(SIZE{1920, 1080}, nullptr, nullptr, &kEnv, &tools.brush, &tools.line, nullptr);
        }
        const POINT p = Scribble(i * 3);
        const WORD flags = i % 2000 == 0 ? MOUSEPT_FIRST : 0;
        const int t = d->AddPoint(MousePt(static_cast<short>(p.x), static_cast<short>(p.y), flags, 8));
        RECT r = InfiniteRect;
        d->Draw(static_cast<unsigned>(t), &r, nullptr, nullptr, nullptr, 0);
        ++i;
    }
    delete d;
}

void Args(benchmark::internal::Benchmark* b) {
    for (int kind = kPen; kind <= kPolygon; ++kind) {
        for (int w : {1, 4, 16, 64}) {
            b->Args({kind, w});
        }
    }
}

}  // namespace

// Drawing happens on the worker, so wall time is measured rather than the calling thread's CPU
// time.
BENCHMARK(Latency)->Apply(Args)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Throughput)->Apply(Args)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BrushPerPoint)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
