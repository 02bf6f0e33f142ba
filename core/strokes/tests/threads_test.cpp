// The live stroke: its worker thread, notifications, end delay, resting repeats and clock
// stamps, driven by a runtime whose clock the test moves by hand.

#include "ManualRuntime.h"
#include "StrokeTestKit.h"

#include <LxBoard/StrokeRuntime.h>

#include <chrono>
#include <random>

using namespace stroketest;

namespace {

const EnvironmentInfo kEnv(-1, 0);

// Each test owns a set and may change it before Make, as with the line width or the pen's end
// delay. The 500 in the pen record is the delay in milliseconds that the timer tests step around.
struct Records {
    LineInfo line{5, 0xFFFFFFFF, 0};
    SurfaceInfo surface{0};
    NormalPenToolInfo pen{500, 1};
    MarkerPenToolInfo marker{500, 1};
    EraserToolInfo eraser{3};
    WritingBrushToolInfo brush{10, 50, 100, 2, 500, 1};
    RegularPolygonToolInfo polygon{4, 0, 0, 0, 500, 0};
};

// Owns the pixels that a stroke draws on, so it has to live until the stroke's worker has exited.
struct Target {
    CLxBitmap bmp;
    Target(int w, int h) { bmp.Create(w, h, 32); }
    ~Target() { bmp.Destroy(); }
};

// The caller never deletes the result: a stroke deletes itself once it has ended or been aborted.
// After End(TRUE) or Abort the pointer must not be used again, while after End(FALSE) it stays
// usable until the delay runs out.
IStroke* Make(Target& t, Recorder* r, const ToolInfo* tool, const Records& rec) {
    return CreateStroke(t.bmp, nullptr, nullptr, r, &kEnv, tool, &rec.line, &rec.surface);
}

}  // namespace

// A pen-down and pen-up on one spot give the smallest stroke, so the whole sequence can be
// checked: updates first, then the detach, then the end, all on one thread that is not the test's.
TEST(StrokeThreads, DotNotifiesInOrderOnTheWorker) {
    struct Case {
        const char* name;
        const ToolInfo* (*tool)(const Records&);
        RECT dirty;
    };
    // The tool is picked by a function because Records is built anew for each case, after this
    // table. The boxes surround the dot at (10, 10): the pen's reaches 4 pixels each way, from 6
    // to 14, the polygon's 3, from 7 to 13.
    const Case cases[] = {
        {"pen", [](const Records& r) -> const ToolInfo* { return &r.pen; }, {6, 6, 14, 14}},
        {"marker", [](const Records& r) -> const ToolInfo* { return &r.marker; }, {6, 6, 14, 14}},
        {"eraser", [](const Records& r) -> const ToolInfo* { return &r.eraser; }, {6, 6, 14, 14}},
        {"brush", [](const Records& r) -> const ToolInfo* { return &r.brush; }, {8, 9, 11, 11}},
        {"polygon", [](const Records& r) -> const ToolInfo* { return &r.polygon; }, {7, 7, 13, 13}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ManualRuntime rt;
        Records rec;
        Target t(20, 20);
        Fill(t.bmp, 0xFF000000);
        Recorder r;
        Canvas drawn(20, 20);
        // The drawing hook is set before the stroke exists, since the worker reads the recorder
        // from then on.
        r.drawOnEnd = &Canvas::Proc;
        r.target = &drawn;
        IStroke* s = Make(t, &r, k.tool(rec), rec);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_tag, -1);
        EXPECT_EQ(s->GetBitmap(), &t.bmp);
        EXPECT_EQ(s->PenMove(1, 1), FALSE) << "no move before the pen is down";
        EXPECT_TRUE(s->PenDown(10, 10));
        EXPECT_TRUE(s->PenUp(10, 10));
        s->End(TRUE);
        // The events are read only after the worker has exited, so the list is complete and no
        // longer changing.
        rt.WaitAllExited();
        const std::vector<Event> ev = r.Events();
        ASSERT_GE(ev.size(), 3u);
        EXPECT_EQ(ev[ev.size() - 2].kind, Event::Detach);
        EXPECT_EQ(ev.back().kind, Event::End);
        EXPECT_EQ(ev.back().rect, k.dirty) << Str(ev.back().rect);
        EXPECT_EQ(ev.front().kind, Event::Update);
        EXPECT_EQ(ev.front().rect, k.dirty) << Str(ev.front().rect);
        for (const Event& e : ev) {
            EXPECT_NE(e.thread, std::this_thread::get_id());
            EXPECT_EQ(e.thread, ev.front().thread);
            EXPECT_GE(e.pending, 0);
        }
        // The stroke was whole in OnStrokeEnd: the listener's Draw handed out the target's rows
        // with the stroke on them (white ink, or erased to transparent).
        EXPECT_GT(drawn.rows, 0);
        EXPECT_EQ(drawn.At(0, 0).argb, 0xFF000000u);
        // The target starts opaque black, so white ink and an erased, fully transparent pixel can
        // both be told from an untouched one such as (0, 0).
        EXPECT_EQ(drawn.At(10, 10).argb, k.tool(rec) == &rec.eraser ? 0u : 0xFFFFFFFFu);
    }
}

// A pen-down before the timer fires cancels it and continues the same stroke, so two pen sequences
// produce a single end notification.
TEST(StrokeThreads, PenDownWithinTheEndDelayJoinsTheStroke) {
    ManualRuntime rt;
    Records rec;
    Target t(100, 100);
    Recorder r;
    IStroke* s = Make(t, &r, &rec.pen, rec);
    s->PenDown(10, 10);
    s->PenUp(20, 10);
    s->End(FALSE);
    // One millisecond short of the 500 ms delay: the timer must still be armed and the stroke
    // alive.
    rt.Advance(499);
    EXPECT_FALSE(r.Ended());
    EXPECT_EQ(rt.ArmedTimers(), 1u);
    EXPECT_EQ(s->PenMove(5, 5), FALSE) << "the pen is up during the end delay";
    EXPECT_TRUE(s->PenDown(60, 60));
    EXPECT_EQ(rt.ArmedTimers(), 0u);
    EXPECT_EQ(rt.Killed().size(), 1u);
    s->PenMove(70, 70);
    s->PenUp(70, 70);
    s->End(FALSE);
    rt.Advance(499);
    EXPECT_FALSE(r.Ended());
    rt.Advance(1);
    rt.WaitAllExited();
    ASSERT_TRUE(r.Ended());
    EXPECT_EQ(r.Count(Event::End), 1u);
    // The box covers both sequences: from 10 - 4 = 6 at the first pen-down to 70 + 4 = 74 at the
    // last point.
    EXPECT_EQ(r.Events().back().rect, (RECT{6, 6, 74, 74})) << Str(r.Events().back().rect);
    // The expired identifier was forgotten, not killed later.
    EXPECT_EQ(rt.Killed().size(), 1u);
    EXPECT_EQ(rt.Fired().size(), 1u);
}

// Once the timer has started the ending, the stroke can't be resumed, even though its object still
// exists.
TEST(StrokeThreads, PenDownAfterTheTimerEndedTheStrokeIsRefused) {
    ManualRuntime rt;
    Records rec;
    Target t(50, 50);
    Recorder r;
    // Parking the worker in OnStrokeDetach makes the short time between expiry and deletion last
    // long enough to call the stroke in it.
    r.holdDetach = true;
    IStroke* s = Make(t, &r, &rec.pen, rec);
    s->PenDown(10, 10);
    s->PenUp(10, 10);
    s->End(FALSE);
    rt.Settle();
    rt.FireTimers(500);
    r.WaitHeld();  // the worker is ending: it waits in OnStrokeDetach, the stroke still whole
    EXPECT_EQ(s->PenDown(20, 20), FALSE);
    EXPECT_EQ(s->PenMove(20, 20), FALSE);
    // A repeated End during the ending must not arm a new timer, which would outlive the stroke.
    s->End(FALSE);
    EXPECT_EQ(rt.ArmedTimers(), 0u);
    // The release has to come before the wait, because a held worker would never exit.
    r.Release();
    rt.WaitAllExited();
    EXPECT_EQ(r.Count(Event::End), 1u);
    // The timer went off by itself, so there was nothing left to kill.
    EXPECT_EQ(rt.Killed().size(), 0u);
}

TEST(StrokeThreads, LateTimerNeverReachesAnEndedStroke) {
    // A timer whose expiry raced its kill fires after the stroke has deleted itself: it finds
    // no stroke in the engine's list and touches nothing.
    ManualRuntime rt;
    // Makes the runtime deliver an expiry even after its timer was killed, which reproduces the
    // race on demand.
    rt.KilledTimersStillFire(true);
    Records rec;
    Target t(50, 50);
    Recorder r;
    IStroke* s = Make(t, &r, &rec.brush, rec);
    s->PenDown(10, 10);
    s->PenUp(12, 10);
    s->End(FALSE);
    rt.Settle();
    // Aborting kills the armed timer, hence the one entry in Killed, and the stroke goes away
    // without an end notification.
    s->Abort();
    rt.WaitAllExited();
    EXPECT_EQ(rt.Killed().size(), 1u);
    Recorder r2;
    // The second stroke uses the same engine and perhaps the same address, so a stale expiry
    // matched by either alone would end the wrong stroke.
    IStroke* other = Make(t, &r2, &rec.brush, rec);  // may reuse the freed memory
    other->PenDown(20, 20);
    rt.FireTimers(1000);
    // The second stroke has not been asked to end and has no timer, so the single expiry is the
    // aborted stroke's.
    EXPECT_EQ(rt.Fired().size(), 1u);
    rt.Settle();
    EXPECT_FALSE(r2.Ended()) << "the stale expiry did not end another stroke";
    other->End(TRUE);
    rt.WaitAllExited();
    EXPECT_TRUE(r2.Ended());
    EXPECT_FALSE(r.Ended());
}

// After an abort nothing more is reported, neither the points still waiting nor the detach and end
// that close a normal stroke.
TEST(StrokeThreads, AbortSilencesTheStroke) {
    ManualRuntime rt;
    Records rec;
    Target t(50, 50);
    Recorder r;
    // Holding the worker in its first update makes the following moves pile up, so the abort is
    // certain to find undrawn points.
    r.holdFirst = true;
    IStroke* s = Make(t, &r, &rec.eraser, rec);
    s->PenDown(10, 10);
    r.WaitHeld();  // the worker is inside its first update
    for (int i = 0; i < 20; ++i) {
        s->PenMove(10 + i, 10);
    }
    s->PenUp(30, 10);
    s->Abort();
    r.Release();
    rt.WaitAllExited();
    // The one event is the update that was already running when the stroke was aborted.
    EXPECT_EQ(r.Events().size(), 1u);
    EXPECT_FALSE(r.Ended());
    EXPECT_EQ(r.Count(Event::Detach), 0u);
}

// Follows the time stored with each point. Points in the same clock tick are set 2 ms apart, and a
// resting pen adds repeats of its last point every 10 ms.
TEST(StrokeThreads, RestingPenRepeatsAndStampsAreSpread) {
    ManualRuntime rt;
    Records rec;
    Target t(100, 100);
    Recorder r;
    IStroke* s = Make(t, &r, &rec.pen, rec);
    s->PenDown(10, 10);
    s->PenMove(20, 10);  // same clock tick: pushed 2 ms on
    s->PenMove(22, 10);  // and again
    rt.Settle();
    rt.Advance(55);  // five resting repeats at 10 ms each
    // This brings the clock to 59 without a sixth repeat, as the table below shows.
    rt.Skip(4);
    s->PenMove(30, 10);  // 59 ms after the stamp at 4 ms: 55 ms, of which 50 were repeated
    s->PenUp(30, 10);
    rt.Settle();
    MousePtsObject pts;
    // The points must be copied out before End(TRUE), after which the stroke may delete itself at
    // any moment. The settle before it lets the worker take in the queued points.
    s->GetDrawingObject(&pts);
    s->End(TRUE);
    rt.WaitAllExited();
    struct Want {
        int x;
        WORD flags;
        WORD time;
    };
    // Each time is the step from the previous point. After the first point they add up to 2 + 2 +
    // 50 + 5 + 2 = 61: the clock's 59 plus 2 for the pen-up in the same tick as the last move.
    const Want want[] = {{10, MOUSEPT_FIRST, 10},
                         {20, 0, 2},
                         {22, 0, 2},
                         {22, 0, 10},
                         {22, 0, 10},
                         {22, 0, 10},
                         {22, 0, 10},
                         {22, 0, 10},
                         {30, 0, 5},
                         {30, MOUSEPT_LAST, 2}};
    // A wrong count stops the test here, before the loop could index past the end of the table.
    ASSERT_EQ(pts.GetCount(), static_cast<int>(std::size(want)));
    for (int i = 0; i < pts.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pts.GetAt(i).x, want[i].x);
        EXPECT_EQ(pts.GetAt(i).flags, want[i].flags);
        EXPECT_EQ(pts.GetAt(i).time, want[i].time);
    }
}

// The 100 ms rest leaves no trace: no repeated points, and a step of 1 for the next move.
TEST(StrokeThreads, EraserStepsIgnoreTheClockAndNeverRepeat) {
    ManualRuntime rt;
    Records rec;
    Target t(100, 100);
    Recorder r;
    IStroke* s = Make(t, &r, &rec.eraser, rec);
    s->PenDown(10, 10);
    rt.Advance(100);
    s->PenMove(20, 10);
    s->PenUp(30, 10);
    // With no End in between, a move after the pen-up is accepted and flagged as a first point,
    // unlike a move during the end delay, which is refused.
    s->PenMove(40, 10);  // after a pen-up: a new sequence
    rt.Settle();
    MousePtsObject pts;
    s->GetDrawingObject(&pts);
    s->End(TRUE);
    rt.WaitAllExited();
    ASSERT_EQ(pts.GetCount(), 4);
    EXPECT_EQ(pts.GetAt(0).time, 10);
    EXPECT_EQ(pts.GetAt(1).time, 1);
    EXPECT_EQ(pts.GetAt(2).flags, MOUSEPT_LAST);
    EXPECT_EQ(pts.GetAt(3).flags, MOUSEPT_FIRST);
    EXPECT_EQ(r.Count(Event::Update), 4u) << "the eraser reports every point";
}

// The clock never moves here, so no resting repeats join the five points. The constant y of 5 must
// come through the averaging unchanged.
TEST(StrokeThreads, SmootherAveragesInnerPointsOfTheBrushOnly) {
    struct Case {
        const char* name;
        bool brush;
        int want[5];
    };
    // Level 2: each inner point weighs one third against the running average (truncated toward
    // zero, from the unrounded average); the first and last points pass unchanged. The pen
    // passes every point as it is.
    const Case cases[] = {{"brush", true, {0, 10, 16, -2, 90}}, {"pen", false, {0, 30, 30, -40, 90}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ManualRuntime rt;
        Records rec;
        Target t(100, 100);
        Recorder r;
        // The cast gives both branches a common type, since pointers to two different tool records
        // don't convert to each other.
        IStroke* s = Make(t, &r, k.brush ? static_cast<const ToolInfo*>(&rec.brush) : &rec.pen, rec);
        s->PenDown(0, 5);
        s->PenMove(30, 5);
        s->PenMove(30, 5);
        // For the brush, the averages run (2 * 0 + 30) / 3 = 10, then (2 * 10 + 30) / 3 = 16.67,
        // stored as 16, then (2 * 16.67 - 40) / 3 = -2.22, stored as -2.
        s->PenMove(-40, 5);
        s->PenUp(90, 5);
        rt.Settle();
        MousePtsObject pts;
        s->GetDrawingObject(&pts);
        s->End(TRUE);
        rt.WaitAllExited();
        ASSERT_EQ(pts.GetCount(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(pts.GetAt(i).x, k.want[i]) << i;
            EXPECT_EQ(pts.GetAt(i).y, 5);
        }
    }
}

// A brush moved steadily draws thin, and resting lets its tip grow to the full line width without
// any new pen call.
TEST(StrokeThreads, BrushTipThickensWhileResting) {
    ManualRuntime rt;
    Records rec;
    rec.line.width = 16;
    Target t(200, 100);
    Recorder r;
    IStroke* s = Make(t, &r, &rec.brush, rec);
    s->PenDown(10, 50);
    for (int x = 12; x <= 100; x += 2) {
        rt.Skip(20);
        s->PenMove(x, 50);
    }
    rt.Settle();
    // Draws the live stroke onto a fresh canvas and counts the inked rows in column 96, just
    // behind the last pen position at 100.
    auto tip = [&] {
        Canvas c(200, 100);
        s->Draw(InfiniteRect, &Canvas::Proc, &c);
        int n = 0;
        for (int y = 0; y < 100; ++y) {
            n += c.A(96, y) != 0;
        }
        return n;
    };
    const int before = tip();
    // Only time passes between the two measurements, so the growth from under 8 rows to at least
    // 16 comes from the resting repeats.
    rt.Advance(300);
    const int after = tip();
    EXPECT_LT(before, 8);
    EXPECT_GE(after, 16);
    s->End(TRUE);
    rt.WaitAllExited();
}

// The polygon's record also carries a 500, yet End(FALSE) finishes without a timer. The sum of
// fired and armed timers is zero only if both are.
TEST(StrokeThreads, PolygonEndsAtOnceWhateverTheDelay) {
    ManualRuntime rt;
    Records rec;
    Target t(100, 100);
    Recorder r;
    IStroke* s = Make(t, &r, &rec.polygon, rec);
    s->PenDown(10, 10);
    s->PenMove(50, 40);
    s->PenUp(60, 70);
    s->End(FALSE);
    rt.WaitAllExited();
    EXPECT_TRUE(r.Ended());
    EXPECT_EQ(rt.Fired().size() + rt.ArmedTimers(), 0u);
    // The box spans the pen-down and pen-up points with 3 pixels around: 10 - 3 = 7 on the left
    // and top, 60 + 3 = 63 on the right and 70 + 3 = 73 at the bottom.
    EXPECT_EQ(r.Events().back().rect, (RECT{7, 7, 63, 73})) << Str(r.Events().back().rect);
}

TEST(StrokeThreads, NoThreadOrNoTimerStillEnds) {
    {
        SCOPED_TRACE("no worker thread: rendered and ended on the caller's thread");
        ManualRuntime rt;
        // The failure is switched on before the stroke is made, so it has no worker from the
        // start.
        rt.FailThreads(true);
        Records rec;
        Target t(50, 50);
        Recorder r;
        IStroke* s = Make(t, &r, &rec.pen, rec);
        ASSERT_NE(s, nullptr);
        s->PenDown(10, 10);
        s->PenMove(20, 20);
        EXPECT_GE(r.Count(Event::Update), 1u);
        s->PenUp(20, 20);
        s->End(FALSE);
        // Checked without any wait, because here the stroke has already ended inside the End call,
        // despite the pen's delay.
        ASSERT_TRUE(r.Ended());
        for (const Event& e : r.Events()) {
            EXPECT_EQ(e.thread, std::this_thread::get_id());
        }
        EXPECT_EQ(r.Events().back().rect, (RECT{6, 6, 24, 24}));
    }
    {
        SCOPED_TRACE("no timer: End finishes at once");
        ManualRuntime rt;
        rt.FailTimers(true);
        Records rec;
        Target t(50, 50);
        Recorder r;
        IStroke* s = Make(t, &r, &rec.pen, rec);
        s->PenDown(10, 10);
        s->PenUp(10, 10);
        s->End(FALSE);
        rt.WaitAllExited();
        EXPECT_TRUE(r.Ended());
        // Arming a timer directly returns 0, the value for failure, which confirms that the forced
        // failure was in effect.
        EXPECT_EQ(BoardContentsInterface::Stroke::CurrentStrokeRuntime().ArmOneShot(1, nullptr), 0u);
    }
}

// Two strokes of one engine and size live at once, and each must keep its ink separate from the
// other's.
TEST(StrokeThreads, OverlappingStrokesKeepTheirOwnCoverage) {
    ManualRuntime rt;
    Records rec;
    Target t(80, 80);
    Recorder ra;
    Canvas drawnA(80, 80);
    ra.drawOnEnd = &Canvas::Proc;
    ra.target = &drawnA;
    IStroke* a = Make(t, &ra, &rec.pen, rec);
    a->PenDown(10, 10);
    a->PenUp(10, 10);
    a->End(FALSE);  // waits for another pen-down
    rt.Settle();
    Recorder rb;
    IStroke* b = Make(t, &rb, &rec.pen, rec);  // same engine, same size
    b->PenDown(60, 60);
    b->PenUp(60, 60);
    b->End(TRUE);
    // Waiting for all workers would not work here, since the first stroke is still in its end
    // delay and the clock stands still.
    rt.Settle();
    EXPECT_TRUE(rb.Ended());
    // Resuming the first stroke after the second has ended shows that its earlier dot survived.
    a->PenDown(12, 12);
    a->PenUp(12, 12);
    a->End(TRUE);
    rt.WaitAllExited();
    ASSERT_TRUE(ra.Ended());
    EXPECT_EQ(drawnA.A(10, 10), 255) << "the second stroke did not clear the first one's ink";
    EXPECT_EQ(drawnA.A(60, 60), 0) << "nor did it draw into it";
}

TEST(StrokeThreads, ManyPointsAndWildCoordinates) {
    ManualRuntime rt;
    Records rec;
    Target t(64, 64);
    struct Case {
        const char* name;
        const ToolInfo* tool;
    };
    const Case cases[] = {
        {"pen", &rec.pen}, {"eraser", &rec.eraser}, {"brush", &rec.brush}, {"polygon", &rec.polygon}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Recorder r;
        IStroke* s = Make(t, &r, k.tool, rec);
        // The fixed seed restarts for each tool, so every engine gets the same walk and a failure
        // can be repeated.
        std::mt19937 rnd(7);
        std::uniform_int_distribution<int> step(-3, 3);
        std::uniform_int_distribution<int> wild(INT32_MIN, INT32_MAX);
        s->PenDown(32, 32);
        const int n = k.tool == &rec.pen ? 100000 : 20000;
        int x = 32;
        int y = 32;
        for (int i = 0; i < n; ++i) {
            // A hand wandering over and past the canvas, with now and then a wild report.
            x = std::clamp(x + step(rnd), -20, 84);
            y = std::clamp(y + step(rnd), -20, 84);
            rt.Skip(8);
            // Index 0 counts too, so the very first move is wild: 101 wild moves among the pen's
            // 100000 and 21 among 20000.
            if (i % 997 == 0) {
                s->PenMove(wild(rnd), wild(rnd));
            } else {
                s->PenMove(x, y);
            }
        }
        s->PenUp(32, 32);
        s->End(TRUE);
        rt.WaitAllExited();
        ASSERT_TRUE(r.Ended());
        const RECT d = r.Events().back().rect;
        // Wild reports span the whole 32-bit range, yet the box must stay within 16-bit
        // coordinates plus at most 40 pixels for the ink's width.
        EXPECT_GE(d.left, -32768 - 40);
        EXPECT_LE(d.right, 32767 + 40);
    }
}

TEST(StrokeThreads, PlatformRuntimeEndsADelayedStroke) {
    // The library's own runtime: the worker and the timer are real; only completion is checked.
    Records rec;
    rec.pen.endDelay = 5;
    Target t(32, 32);
    Recorder r;
    IStroke* s = Make(t, &r, &rec.pen, rec);
    ASSERT_NE(s, nullptr);
    s->PenDown(5, 5);
    s->PenMove(20, 20);
    s->PenUp(20, 20);
    s->End(FALSE);
    // Both loops share this deadline, so a stroke that never ends fails the test instead of
    // hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!r.Ended() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(r.Ended());
    // The stroke deletes itself right after OnStrokeEnd returns.
    while (BoardContentsInterface::Stroke::LiveStrokes() != 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(BoardContentsInterface::Stroke::LiveStrokes(), 0);
}
