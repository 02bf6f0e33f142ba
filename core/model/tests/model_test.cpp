// Records, copy-on-write payloads, rectangles, the factories' record checks and the no-op drawable.
#include <LxBoard/StrokeEngines.h>
#if defined(_WIN32)
#include <LxBoard/IBoardContents.h>
#endif

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <thread>
#include <type_traits>
#include <cstring>
#include <vector>

using namespace BoardContentsInterface;

namespace {

// Copies the raw bytes, any padding included, so a test can check fields by offset. T must be
// trivially copyable.
template <typename T>
std::vector<BYTE> Bytes(const T& rec) {
    std::vector<BYTE> b(sizeof(T));
    std::memcpy(b.data(), &rec, sizeof(T));
    return b;
}
// Reads little-endian. The index is not checked, so at + 1 must lie inside the vector.
unsigned U16(const std::vector<BYTE>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// The top byte is widened before the shift, because 0xFF << 24 would not fit a signed int.
unsigned long U32(const std::vector<BYTE>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned long>(b[at + 3]) << 24);
}

}  // namespace

// Offsets are written as plain numbers, so moving or resizing a field fails here even though the
// code still compiles.
TEST(Records, ByteLayouts) {
    auto line = Bytes(LineInfo(5, 0xFF000000, 0));
    EXPECT_EQ(line.size(), 12u);
    EXPECT_EQ(U16(line, 0), 12u);
    EXPECT_EQ(U16(line, 2), 0u);
    EXPECT_EQ(U16(line, 4), 5u);
    EXPECT_EQ(U16(line, 6), 0u);
    EXPECT_EQ(U32(line, 8), 0xFF000000ul);

    auto surface = Bytes(SurfaceInfo(0x320000FF));
    EXPECT_EQ(U16(surface, 0), 8u);
    EXPECT_EQ(U16(surface, 2), 0u);
    EXPECT_EQ(U32(surface, 4), 0x320000FFul);

    // This record has no size word: the short sits at offset 0 and the long at offset 4.
    auto env = Bytes(EnvironmentInfo(-1, 0x1234));
    EXPECT_EQ(U16(env, 0), 0x1234u);
    EXPECT_EQ(U32(env, 4), 0xFFFFFFFFul);

    // The size column serves twice, for the C++ size of the record and for the size word stored at
    // offset 0.
    struct Tool {
        std::vector<BYTE> bytes;
        unsigned size, type, delay;
    } tools[] = {
        {Bytes(SelectToolInfo(100)), 12, 0, 100},
        {Bytes(EraserToolInfo(33)), 16, 100, 0},
        {Bytes(NormalPenToolInfo(500, 1)), 16, 200, 500},
        {Bytes(MarkerPenToolInfo(400, 2)), 16, 300, 400},
        {Bytes(WritingBrushToolInfo(7, 7, 20, 3, 450, 4)), 24, 350, 450},
        {Bytes(RegularPolygonToolInfo(5, 1, 1, 3, 0, 9)), 16, 400, 0},
    };
    for (const Tool& t : tools) {
        EXPECT_EQ(t.bytes.size(), t.size);
        EXPECT_EQ(U16(t.bytes, 0), t.size);
        EXPECT_EQ(U16(t.bytes, 2), t.type);
        EXPECT_EQ(U16(t.bytes, 4), t.delay);
        // The tag at offset 8 is -1, which reads back as all ones.
        EXPECT_EQ(U32(t.bytes, 8), 0xFFFFFFFFul) << "tag " << t.type;
    }
    EXPECT_EQ(U16(tools[1].bytes, 12), 33u);  // eraser size
    EXPECT_EQ(tools[2].bytes[12], 1);         // feather
    EXPECT_EQ(tools[3].bytes[12], 2);
    // The brush keeps the pen's feather at byte 12 and adds its own fields from byte 16. Its width
    // word starts at 20, after the unused byte 19.
    const auto& brush = tools[4].bytes;
    EXPECT_EQ(brush[12], 4);
    EXPECT_EQ(brush[16], 7);
    EXPECT_EQ(brush[17], 7);
    EXPECT_EQ(brush[18], 20);
    EXPECT_EQ(U16(brush, 20), 3u);
    const auto& poly = tools[5].bytes;
    EXPECT_EQ(poly[12], 9);
    // 5 + 8 + 16 + 96 = 125 in one byte.
    EXPECT_EQ(poly[13], 5 | 0x08 | 0x10 | (3 << 5));
    // 0x0F is cut to 7 in both places, giving 7 + 224 = 231 with the two flag bits still clear.
    EXPECT_EQ(RegularPolygonToolInfo(0x0F, 0, 0, 0x0F, 0, 0).shape, 7 | (7 << 5));  // masked
    // Two records built alike compare equal byte for byte (presets are found that way).
    EXPECT_EQ(Bytes(NormalPenToolInfo(500, 1)), Bytes(NormalPenToolInfo(500, 1)));
    EXPECT_EQ(Bytes(WritingBrushToolInfo(1, 2, 3, 4, 5, 6)), Bytes(WritingBrushToolInfo(1, 2, 3, 4, 5, 6)));
}

// The default time is 100, not 0; the spare slots of a points payload show the same value.
TEST(Records, SampleAndTransformDefaults) {
    MousePt pt;
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 0);
    EXPECT_EQ(pt.flags, 0);
    EXPECT_EQ(pt.time, 100);
    Matrix3 m{};
    m.Identity();
    EXPECT_EQ(m.m11, 1.0f);
    EXPECT_EQ(m.m22, 1.0f);
    EXPECT_EQ(m.m12 + m.dx + m.m21 + m.dy, 0.0f);
}

// Eleven points cross one growth step: the first Add makes 10 slots, and the eleventh rounds 11 up
// to 20.
TEST(Payloads, PointsGrowInStepsOfTen) {
    MousePtsObject pts;
    // A handle without a payload reports capacity 0.
    EXPECT_EQ(pts.GetCapacity(), 0);
    ASSERT_TRUE(pts.Add(MousePt(1, 1, MOUSEPT_FIRST, 0)));
    EXPECT_EQ(pts.GetCapacity(), 10);
    EXPECT_EQ(pts.GetKind(), DrawingObject::KIND_POINTS);
    EXPECT_EQ(pts.GetData()->m_matrix.m11, 1.0f);
    EXPECT_EQ(pts.GetData()->Points()[9].time, 100);  // unused slots hold the default sample
    for (short i = 2; i <= 11; ++i) ASSERT_TRUE(pts.Add(MousePt(i, static_cast<short>(-i))));
    EXPECT_EQ(pts.GetCount(), 11);
    EXPECT_EQ(pts.GetCapacity(), 20);
    // x was set to 1 through 11 in order, so this also shows that the move to the larger payload
    // kept each point in place.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(pts.GetAt(i).x, i + 1);
    EXPECT_EQ(pts.GetAt(0).flags, MOUSEPT_FIRST);
}

// Each case fills a, shares it with b and writes through b. The new capacity is the count plus
// one, rounded up to tens: 3 gives 10, 10 gives 20, 19 gives 20 and 20 gives 30.
TEST(Payloads, CopiesShareUntilWritten) {
    struct Case {
        int before, capacity;
    } cases[] = {{3, 10}, {10, 20}, {19, 20}, {20, 30}};
    for (const Case& c : cases) {
        MousePtsObject a;
        for (int i = 0; i < c.before; ++i) a.Add(MousePt(static_cast<short>(i), 0));
        MousePtsObject b(a);
        // Equal pointers prove that the copy shares the payload; comparing points alone would not.
        EXPECT_EQ(b.GetData(), a.GetData());
        EXPECT_EQ(a.GetData()->RefCount(), 2);
        ASSERT_TRUE(b.Add(MousePt(99, 99)));
        // b must move even when there is room, as with 3 points in 10 slots, because a still reads
        // the old payload.
        EXPECT_NE(b.GetData(), a.GetData());
        // Growing on b's behalf gave back b's reference, leaving a as the sole holder.
        EXPECT_EQ(a.GetData()->RefCount(), 1);
        EXPECT_EQ(a.GetCount(), c.before);
        EXPECT_EQ(b.GetCount(), c.before + 1);
        EXPECT_EQ(b.GetCapacity(), c.capacity) << c.before;
        EXPECT_EQ(b.GetAt(c.before).x, 99);
        if (c.before > 0) {
            EXPECT_EQ(b.GetAt(c.before - 1).x, c.before - 1);
        }
        // an unshared payload with room is written in place
        MousePtsObject::Data* own = b.GetData();
        // The case of 19 leaves b full at 20 of 20, so it skips this step; another Add would have
        // to move the payload.
        if (b.GetCount() < b.GetCapacity()) {
            b.Add(MousePt());
            EXPECT_EQ(b.GetData(), own);
        }
        // assignment shares, self-assignment keeps
        a = b;
        // Assignment drops a's own payload and joins b's, which brings the count to 2.
        EXPECT_EQ(a.GetData(), b.GetData());
        EXPECT_EQ(b.GetData()->RefCount(), 2);
        MousePtsObject& alias = a;
        a = alias;
        EXPECT_EQ(b.GetData()->RefCount(), 2);
    }
}

// Array elements are handles, so adding points to an array raises a count and copies no points.
// The test follows p1's count through sharing, copy on write and release.
TEST(Payloads, ArrayHoldsSharedHandles) {
    MousePtsObject p1, p2, p3;
    p1.Add(MousePt(1, 1));
    p2.Add(MousePt(2, 2));
    p3.Add(MousePt(3, 3));
    {
        // The inner scope destroys arr and copy, so the counts checked after it show what their
        // destructors gave back.
        DrawingObjectArray arr;
        ASSERT_TRUE(arr.Add(p1));
        ASSERT_TRUE(arr.Add(p2));
        ASSERT_TRUE(arr.Add(p3));
        EXPECT_EQ(arr.GetCount(), 3);
        EXPECT_EQ(arr.GetCapacity(), 10);
        EXPECT_EQ(p1.GetData()->RefCount(), 2);
        EXPECT_EQ(arr.GetAt(1).GetData(), p2.GetData());
        // Copying the array raises only the array payload's count; p1 is still at 2.
        DrawingObjectArray copy(arr);
        EXPECT_EQ(copy.GetData(), arr.GetData());
        ASSERT_TRUE(copy.Add(arr.GetAt(0)));  // copy on write, element of the shared payload
        EXPECT_EQ(arr.GetCount(), 3);
        EXPECT_EQ(copy.GetCount(), 4);
        // The private payload took three handles from arr and then one more to p1, so p1 gained
        // two references.
        EXPECT_EQ(p1.GetData()->RefCount(), 4);  // p1, arr[0], copy[0], copy[3]
        // This is the last reference to the private payload. Destroying it releases copy[0] and
        // copy[3], taking p1 from 4 back to 2.
        copy.ReleaseData();
        EXPECT_TRUE(copy.IsEmpty());
        EXPECT_EQ(p1.GetData()->RefCount(), 2);
    }
    EXPECT_EQ(p1.GetData()->RefCount(), 1);
    EXPECT_EQ(p3.GetData()->RefCount(), 1);
    // the array grows past ten and keeps its elements in order
    DrawingObjectArray big;
    // Even positions hold p2 and odd ones p1, so indexes 9 and 10 show the order on both sides of
    // the growth at ten.
    for (int i = 0; i < 11; ++i) big.Add(i % 2 ? p1 : p2);
    EXPECT_EQ(big.GetCapacity(), 20);
    EXPECT_EQ(big.GetAt(10).GetData(), p2.GetData());
    EXPECT_EQ(big.GetAt(9).GetData(), p1.GetData());
}

// Stroke workers make and drop handles of payloads the host also holds: the counts must come
// back exactly, and a writer's copy on write must not disturb readers of the shared payload.
TEST(Payloads, HandlesCopiedAcrossThreads) {
    MousePtsObject shared;
    // 25 points leave 5 of 30 slots free, so a writer that skipped the sharing check would write
    // into the shared payload.
    for (short i = 0; i < 25; ++i) shared.Add(MousePt(i, i));
    DrawingObjectArray arr;
    arr.Add(shared);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&shared, &arr, t] {
            for (int k = 0; k < 2000; ++k) {
                MousePtsObject mine(shared);
                DrawingObjectArray list(arr);
                // Each worker writes in 40 of its 2000 rounds, namely those where k % 50 equals
                // its own number; the other rounds only copy and drop handles.
                if (k % 50 == t) {
                    mine.Add(MousePt(-1, -1));  // private copy
                    // list shares arr's payload, so this Add also moves to a private array before
                    // it writes.
                    list.Add(mine);
                }
                // Index 24 is the last shared point. A private Add goes to index 25, so the value
                // must be 24 in either case. abort stops the whole test program from a worker at
                // once.
                if (mine.GetAt(24).x != 24) std::abort();
            }
        });
    }
    // The counts are final only after the join, when the workers' handles are gone.
    for (auto& w : workers) w.join();
    EXPECT_EQ(shared.GetData()->RefCount(), 2);  // shared and arr[0]
    EXPECT_EQ(arr.GetData()->RefCount(), 1);
    EXPECT_EQ(shared.GetCount(), 25);
    EXPECT_EQ(arr.GetCount(), 1);
}

// Null is a valid argument to both calls, which lets handles without a payload be copied and
// released with no check by the caller.
TEST(Payloads, ReferAndReleaseOfNothing) {
    EXPECT_EQ(SmartMemory::Data::Refer(nullptr), nullptr);
    EXPECT_EQ(SmartMemory::Data::Release(nullptr), 0);
    MousePtsObject empty;
    MousePtsObject copy(empty);
    EXPECT_TRUE(copy.IsEmpty());
    // Releasing an empty handle does nothing and leaves it usable.
    copy.ReleaseData();
    EXPECT_EQ(copy.GetCount(), 0);
}

TEST(Rectangles, UnionAndConstants) {
    // EmptyUnionRect has its edges at the opposite extremes, so min and max always pick the other
    // rectangle; that makes it a starting value for a running union. InfiniteRect is the reverse
    // and swallows whatever it meets. {0,0,1,1} with {5,6,7,8} spans the gap between them and
    // gives {0,0,7,8}.
    struct Case {
        RECT a, b, want;
    } cases[] = {
        {{0, 0, 10, 10}, EmptyUnionRect, {0, 0, 10, 10}}, {{0, 0, 1, 1}, {5, 6, 7, 8}, {0, 0, 7, 8}},
        {{5, 5, 5, 5}, {0, 0, 1, 1}, {0, 0, 5, 5}},  // empty rectangles count as they are
        {EmptyUnionRect, EmptyUnionRect, EmptyUnionRect}, {{-3, 4, 2, 9}, InfiniteRect, InfiniteRect},
    };
    for (const Case& c : cases) {
        const RECT r = Rectangle::UnionRect(&c.a, &c.b);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
    EXPECT_EQ(EmptyUnionRect.left, INT_MAX);
    EXPECT_EQ(EmptyUnionRect.bottom, INT_MIN);
    EXPECT_EQ(InfiniteRect.top, INT_MIN);
    EXPECT_EQ(InfiniteRect.right, INT_MAX);
}

// ---- factories ----------------------------------------------------------------------------------

namespace {

// Recording engines stand in for the real ones: the test checks which engine the factories pick
// and that the records reach it unchanged.
struct Recorded {
    // Calls are counted per engine; the index is the template argument of the fake factory that
    // ran.
    int strokes[4] = {};
    int drawables[4] = {};
    // These hold the arguments of the latest call, whichever of the two factories made it.
    const ToolInfo* tool = nullptr;
    DrawingObjectArray* previous = nullptr;
};
// Global because the factories are plain function pointers with no argument for a test's own
// state.
Recorded g_rec;

// Only its existence matters: the test compares the pointer with null and deletes it.
class FakeDrawable : public IDrawable {
public:
    int AddPoint(MousePt) override { return 0; }
    int AddPoints(MousePtsObject) override { return 0; }
    int Draw(unsigned, RECT*, const CLxBitmap*, ScanlineProc, void*, int) override { return 0; }
    DrawingObject* GetDrawingObject(DrawingObject* out) override { return out; }
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override { return out; }
};
// Like FakeDrawable, it has to be concrete so that a factory can return one.
class FakeStroke : public IStroke {
public:
    int Abort() override { return 0; }
    int End(BOOL) override { return 0; }
    CLxBitmap* GetBitmap() override { return nullptr; }
    BOOL PenDown(int, int) override { return TRUE; }
    BOOL PenMove(int, int) override { return TRUE; }
    BOOL PenUp(int, int) override { return TRUE; }
    BOOL Draw(RECT, ScanlineProc, void*) override { return TRUE; }
    DrawingObject* GetDrawingObject(DrawingObject* out) override { return out; }
    DrawingObjectArray* GetDrawingObjectArray(DrawingObjectArray* out) override { return out; }
};

// A caller's listener that keeps the base's OnStrokeUpdate (which must link from the library).
class Listener : public IStroke::INotify {
public:
    void OnStrokeEnd(IStroke*, RECT) override {}
    void OnStrokeDetach(IStroke*) override {}
};
Listener g_listener;

// The engine number is a template parameter, so each entry in the table is a different function
// with its own counter.
template <int E>
IStroke* MakeStroke(CLxBitmap&, DrawingObjectArray* prev, IStroke::INotify* notify, const EnvironmentInfo*,
                    const ToolInfo* tool, const LineInfo*, const SurfaceInfo*) {
    // Reaches the inherited handler through the interface; the fake skips a null listener.
    if (notify) notify->OnStrokeUpdate(nullptr, RECT{}, 0);
    ++g_rec.strokes[E];
    g_rec.tool = tool;
    g_rec.previous = prev;
    // The caller owns the result and deletes it through IStroke.
    return new FakeStroke;
}
template <int E>
IDrawable* MakeDrawable(SIZE, DrawingObjectArray* prev, const EnvironmentInfo*, const ToolInfo* tool,
                        const LineInfo*, const SurfaceInfo*) {
    ++g_rec.drawables[E];
    g_rec.tool = tool;
    g_rec.previous = prev;
    return new FakeDrawable;
}
// Entry i is registered for engine number i, so the order must match the counters. The table is
// static because the registry stores only pointers to its entries.
const Stroke::EngineFactories kFakes[4] = {
    {&MakeStroke<0>, &MakeDrawable<0>},
    {&MakeStroke<1>, &MakeDrawable<1>},
    {&MakeStroke<2>, &MakeDrawable<2>},
    {&MakeStroke<3>, &MakeDrawable<3>},
};

// Puts the fakes in place of the four engines for the life of the scope, then restores what was
// there, null included, so one test does not affect the next.
struct EngineScope {
    const Stroke::EngineFactories* saved[4];
    EngineScope() {
        for (int i = 0; i < 4; ++i) {
            // Saved before registering, since RegisterEngine overwrites the slot.
            saved[i] = Stroke::GetEngine(static_cast<Stroke::Engine>(i));
            Stroke::RegisterEngine(static_cast<Stroke::Engine>(i), &kFakes[i]);
        }
    }
    ~EngineScope() {
        for (int i = 0; i < 4; ++i) Stroke::RegisterEngine(static_cast<Stroke::Engine>(i), saved[i]);
    }
};

}  // namespace

// Runs each row through both factories and checks that the expected engine was called exactly once
// and the others not at all.
TEST(Factories, RecordChecksChooseTheEngine) {
    EngineScope engines;
    EnvironmentInfo env(-1, 0);
    LineInfo line(5, 0xFF000000, 0), line1(5, 0, 0), lineRes(5, 0, 7);
    // line1 must be refused for its type, and lineRes for its reserved word of 7.
    line1.type = 1;
    SurfaceInfo surf(0), surf1(0);
    surf1.type = 1;
    EraserToolInfo eraser(10);
    NormalPenToolInfo pen(500, 1);
    MarkerPenToolInfo marker(500, 1);
    WritingBrushToolInfo brush(7, 7, 20, 3, 500, 1);
    RegularPolygonToolInfo poly(0, 0, 0, 0, 0, 1);
    SelectToolInfo select(100);
    ToolInfo nondrawing;
    nondrawing.type = TOOL_TYPE_NONDRAWING;
    ToolInfo unknown;
    // 250 lies between the pen's 200 and the marker's 300 and matches no type that the factories
    // serve.
    unknown.type = 250;
    // Records whose size word is shorter than their type's layout.
    ToolInfo shortEraser, shortPen, shortPoly;
    // The size word stays at the 12 bytes of a plain ToolInfo, while the layouts of these types
    // need 16.
    shortEraser.type = TOOL_TYPE_ERASER;
    shortPen.type = TOOL_TYPE_NORMAL_PEN;
    shortPoly.type = TOOL_TYPE_REGULAR_POLYGON;
    // A valid pen record of 16 bytes relabelled as a brush, whose layout needs 24, so only the
    // size check can refuse it.
    NormalPenToolInfo shortBrush(500, 1);
    shortBrush.type = TOOL_TYPE_WRITING_BRUSH;
    MarkerPenToolInfo shortMarker(500, 1);
    // The object is a full marker record; only its size word claims 12 bytes, and the factories go
    // by that word.
    shortMarker.size = sizeof(ToolInfo);
    LineInfo lineShort(5, 0, 0);
    // 8 is less than the 12 bytes of a LineInfo, as the 4 below is less than the 8 of a
    // SurfaceInfo.
    lineShort.size = 8;
    SurfaceInfo surfShort(0);
    surfShort.size = 4;

    // -1 means that no engine runs and no stroke comes back. The drawable is null too, except in
    // the row without a tool.
    struct Case {
        const char* name;
        const ToolInfo* tool;
        const LineInfo* line;
        const SurfaceInfo* surface;
        const EnvironmentInfo* env;
        int engine;  // -1: null
    } cases[] = {
        {"no tool", nullptr, &line, &surf, &env, -1},
        {"select", &select, &line, &surf, &env, -1},
        {"non-drawing", &nondrawing, &line, &surf, &env, -1},
        {"unknown type", &unknown, &line, &surf, &env, -1},
        {"eraser", &eraser, nullptr, nullptr, &env, 0},
        {"eraser without env", &eraser, &line, &surf, nullptr, -1},
        {"pen", &pen, &line, nullptr, &env, 1},
        {"marker", &marker, &line, nullptr, &env, 1},
        {"pen without line", &pen, nullptr, &surf, &env, -1},
        {"pen line type 1", &pen, &line1, &surf, &env, -1},
        {"pen line reserved", &pen, &lineRes, &surf, &env, -1},
        {"pen without env", &pen, &line, &surf, nullptr, -1},
        {"brush", &brush, &line, nullptr, &env, 2},
        {"brush line type 1", &brush, &line1, nullptr, &env, -1},
        {"brush without env", &brush, &line, nullptr, nullptr, -1},
        {"polygon", &poly, &line, &surf, &env, 3},
        {"polygon without surface", &poly, &line, nullptr, &env, -1},
        {"polygon surface type 1", &poly, &line, &surf1, &env, -1},
        {"polygon line reserved", &poly, &lineRes, &surf, &env, -1},
        {"polygon without env", &poly, &line, &surf, nullptr, -1},
        {"eraser record too short", &shortEraser, nullptr, nullptr, &env, -1},
        {"pen record too short", &shortPen, &line, nullptr, &env, -1},
        {"marker record too short", &shortMarker, &line, nullptr, &env, -1},
        {"brush type on a pen record", &shortBrush, &line, nullptr, &env, -1},
        {"polygon record too short", &shortPoly, &line, &surf, &env, -1},
        {"pen line too short", &pen, &lineShort, nullptr, &env, -1},
        {"polygon surface too short", &poly, &line, &surfShort, &env, -1},
    };
    CLxBitmap target;
    DrawingObjectArray previous;
    for (const Case& c : cases) {
        // Reset for each row, so a count of 1 can only come from this row's calls.
        g_rec = Recorded{};
        IStroke* s = CreateStroke(target, nullptr, &previous, &g_listener, c.env, c.tool, c.line, c.surface);
        IDrawable* d = CreateDrawable(SIZE{8, 8}, nullptr, &previous, c.env, c.tool, c.line, c.surface);
        // Checks all four counters, so a call to a wrong engine shows up as well as a missing one.
        for (int e = 0; e < 4; ++e) {
            EXPECT_EQ(g_rec.strokes[e], e == c.engine ? 1 : 0) << c.name << " engine " << e;
            EXPECT_EQ(g_rec.drawables[e], e == c.engine ? 1 : 0) << c.name << " engine " << e;
        }
        if (c.engine >= 0) {
            EXPECT_NE(s, nullptr) << c.name;
            // The same address shows that the caller's record was passed on, not a copy.
            // CreateDrawable ran last, so this is the value it recorded.
            EXPECT_EQ(g_rec.tool, c.tool);
            EXPECT_EQ(g_rec.previous, &previous);
        } else {
            EXPECT_EQ(s, nullptr) << c.name;
            // Without a tool CreateDrawable still returns an object, which is checked below.
            if (c.tool) {
                EXPECT_EQ(d, nullptr) << c.name;
            }
        }
        if (!c.tool) {
            // The cast tells the no-op drawable apart from a FakeDrawable, which would also be
            // non-null.
            EXPECT_NE(dynamic_cast<Stroke::CStrokeDoNothing::Drawable*>(d), nullptr);
        }
        // Deleting null is allowed, so the refused rows need no branch.
        delete s;
        delete d;
    }
}

TEST(Factories, UnregisteredEngineGivesNull) {
    EngineScope engines;
    // Set after the scope has installed the fakes; its destructor puts the earlier entry back.
    Stroke::RegisterEngine(Stroke::Engine::FreeDrawNormal, nullptr);
    // The records are valid for a pen, so the null results can come only from the empty engine
    // slot.
    EnvironmentInfo env(-1, 0);
    LineInfo line(5, 0xFF000000, 0);
    NormalPenToolInfo pen(500, 1);
    CLxBitmap target;
    EXPECT_EQ(CreateStroke(target, nullptr, nullptr, nullptr, &env, &pen, &line, nullptr), nullptr);
    EXPECT_EQ(CreateDrawable(SIZE{4, 4}, nullptr, nullptr, &env, &pen, &line, nullptr), nullptr);
    // a null tool still gives the no-op drawable, whatever else is missing
    IDrawable* d = CreateDrawable(SIZE{0, 0}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(d, nullptr);
    delete d;
}

// ---- the no-op drawable -------------------------------------------------------------------------

namespace {

// One call of the scanline callback: its pixels and where they start.
struct Row {
    std::vector<DWORD> px;
    int x, y;
};
// Copies the pixels, because Draw reuses its row buffer for the next row and frees it at the end.
// user is the vector handed to Draw.
void Collect(tagARGB32_UNION* p, int count, int x, int y, void* user) {
    auto* rows = static_cast<std::vector<Row>*>(user);
    Row r{{}, x, y};
    for (int i = 0; i < count; ++i) r.px.push_back(p[i].argb);
    rows->push_back(r);
}

}  // namespace

TEST(DoNothingDrawable, TimesArePerPointSteps) {
    Stroke::CStrokeDoNothing::Drawable d(nullptr);
    EXPECT_EQ(d.AddPoint(MousePt(0, 0, MOUSEPT_FIRST, 30)), 30);
    EXPECT_EQ(d.AddPoint(MousePt(1, 0, 0, 20)), 20);  // the time reached never advances
    MousePtsObject pts;
    pts.Add(MousePt(2, 0, 0, 5));
    pts.Add(MousePt(3, 0, 0, 7));
    // Starts again from 0, not from the 20 before it: 5, then 5 + 7 = 12.
    EXPECT_EQ(d.AddPoints(pts), 12);
    // An empty batch returns the base of 0 and stores nothing, so the count below stays at 4.
    EXPECT_EQ(d.AddPoints(MousePtsObject()), 0);
    ASSERT_EQ(d.GetPointCount(), 4);
    EXPECT_EQ(d.GetPoint(2)->time, 5);
    EXPECT_EQ(d.GetPoint(3)->time, 12);
    EXPECT_EQ(d.GetPoint(3)->pt.x, 3);

    MousePtsObject out;
    d.GetDrawingObject(&out);
    ASSERT_EQ(out.GetCount(), 4);
    EXPECT_EQ(out.GetAt(0).flags, MOUSEPT_FIRST);
    // The payload carries the step each point arrived with, not the summed time kept beside it.
    EXPECT_EQ(out.GetAt(1).time, 20);

    // the drawing is appended to the earlier drawings on every call
    MousePtsObject earlier;
    earlier.Add(MousePt());
    DrawingObjectArray prev;
    prev.Add(earlier);
    Stroke::CStrokeDoNothing::Drawable withPrev(&prev);
    withPrev.AddPoint(MousePt(4, 4, 0, 1));
    DrawingObjectArray got;
    withPrev.GetDrawingObjectArray(&got);
    // The earlier drawing plus this one make 2; the next call adds this drawing again and makes 3.
    EXPECT_EQ(got.GetCount(), 2);
    withPrev.GetDrawingObjectArray(&got);
    EXPECT_EQ(got.GetCount(), 3);
    EXPECT_EQ(prev.GetCount(), 1);  // the caller's array is a shared copy, never written
    // The same payload pointer shows that the earlier drawing was passed along as a shared handle.
    EXPECT_EQ(got.GetAt(0).GetData(), earlier.GetData());
}

TEST(DoNothingDrawable, CopiesTheSourceRowsThroughTheCallback) {
    CLxBitmap src;
    ASSERT_TRUE(src.Create(4, 3, 32));
    // Each pixel encodes its own position as y * 16 + x, so a shifted or wrong row is noticed: x 2
    // on row 1 is 0xFF000012.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(src.GetRow(y))[x] = 0xFF000000u | (y * 16 + x);
    // Rectangles are clipped to the 4 by 3 bitmap: {1,-5,9,1} becomes {1,0,4,1}, one row of three
    // pixels. The last two end up inverted, one with a negative width and the other with its top
    // below its bottom, so neither produces a row.
    struct Case {
        RECT in, clipped;
        int rows;
    } cases[] = {
        {{-2, 1, 2, 3}, {0, 1, 2, 3}, 2},
        {{1, -5, 9, 1}, {1, 0, 4, 1}, 1},
        {{-9, 0, -1, 3}, {0, 0, -1, 3}, 0},  // wholly left of the bitmap
        {{0, 5, 4, 9}, {0, 5, 4, 3}, 0},     // wholly below
    };
    for (const Case& c : cases) {
        Stroke::CStrokeDoNothing::Drawable d(nullptr);
        std::vector<Row> rows;
        RECT r = c.in;
        // The first argument comes back unchanged even when no row is copied.
        EXPECT_EQ(d.Draw(1234, &r, &src, &Collect, &rows, 0), 1234);
        EXPECT_EQ(r.left, c.clipped.left);
        EXPECT_EQ(r.top, c.clipped.top);
        EXPECT_EQ(r.right, c.clipped.right);
        EXPECT_EQ(r.bottom, c.clipped.bottom);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].x, c.clipped.left);
            // Rows must arrive from top to bottom without gaps.
            EXPECT_EQ(rows[i].y, c.clipped.top + static_cast<int>(i));
            ASSERT_EQ(static_cast<int>(rows[i].px.size()), c.clipped.right - c.clipped.left);
            // Pixel k belongs to column x + k, since each row starts at the clipped left edge.
            for (size_t k = 0; k < rows[i].px.size(); ++k)
                EXPECT_EQ(rows[i].px[k], 0xFF000000u | (rows[i].y * 16 + rows[i].x + static_cast<int>(k)));
        }
    }
    Stroke::CStrokeDoNothing::Drawable d(nullptr);
    std::vector<Row> rows;
    // Covers the whole bitmap, so the empty result after the reset is not due to clipping.
    RECT r{0, 0, 4, 3};
    EXPECT_EQ(d.Draw(static_cast<unsigned>(-1), &r, &src, &Collect, &rows, 0), -1);  // reset
    EXPECT_TRUE(rows.empty());
    CLxBitmap grey;
    // The 8-bit bitmap is created with the same size, so only its depth keeps the rows from being
    // copied.
    ASSERT_TRUE(grey.Create(4, 3, 8));
    EXPECT_EQ(d.Draw(5, &r, &grey, &Collect, &rows, 0), 5);  // not 32-bit: nothing is read
    EXPECT_TRUE(rows.empty());
    grey.Destroy();
    src.Destroy();
}

#if defined(_WIN32)
// The contents protocol of the plug-ins, the panels and the print dialog reads both answers.
namespace {
// The smallest concrete contents. Notify echoes its code, so the test can tell that the argument
// and the answer both pass through the interface.
class Contents : public IBoardContents {
public:
    Contents() : IBoardContents(nullptr) {}
    ~Contents() override = default;
    HWND GetHostWnd() override { return nullptr; }
    int Close(int* done) override {
        // A caller that does not want the flag may pass null.
        if (done) *done = 1;
        return 1;
    }
    int Notify(int code, const POINT*, const SIZE*) override { return code; }
};
}  // namespace

TEST(BoardContents, CloseAndNotifyAnswer) {
    Contents contents;
    // Calling through the base reference tests the virtual functions as a host would reach them.
    IBoardContents& c = contents;
    int done = 0;
    EXPECT_EQ(c.Close(&done), 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(c.Notify(7, nullptr, nullptr), 7);
}
#endif

// Bitmaps have virtual functions: deleting one through its base must run the whole destructor.
static_assert(std::has_virtual_destructor_v<CLxBitmap>, "CLxBitmap needs a virtual destructor");
