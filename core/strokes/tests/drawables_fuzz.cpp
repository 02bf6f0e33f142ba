// Any tool settings and any point list: every engine's drawable must render and emit without
// touching memory outside its buffers and without undefined arithmetic.

#include <LxBoard/BoardContents.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace BoardContentsInterface;

namespace {

// Hands out input bytes as values. When fewer bytes remain than T needs, the missing ones stay
// zero, so a short input still yields a full set of settings.
struct Reader {
    const std::uint8_t* p;
    size_t n;
    template <class T>
    T Get() {
        T v{};
        const size_t k = n < sizeof(T) ? n : sizeof(T);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

// Reads every emitted pixel, so a run pointing outside its buffer is touched here; the unsigned
// sum may wrap freely.
void Sink(tagARGB32_UNION* px, int count, int x, int y, void* user) {
    auto* sum = static_cast<std::uint32_t*>(user);
    for (int i = 0; i < count; ++i) {
        *sum += px[i].argb + static_cast<std::uint32_t>(x + y);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Reader r{data, size};
    const EnvironmentInfo env(-1, 0);
    // Sizes stay within 1 to 96: a byte of 200 gives 1 + 200 % 96 = 9.
    const int w = 1 + r.Get<std::uint8_t>() % 96;
    const int h = 1 + r.Get<std::uint8_t>() % 96;
    LineInfo line(r.Get<WORD>() % 300, r.Get<DWORD>(), 0);
    SurfaceInfo surface(r.Get<DWORD>());
    const std::uint8_t kind = r.Get<std::uint8_t>() % 5;
    const BYTE b1 = r.Get<BYTE>(), b2 = r.Get<BYTE>(), b3 = r.Get<BYTE>(), b4 = r.Get<BYTE>();
    const WORD minWidth = r.Get<WORD>() % 300;
    NormalPenToolInfo pen(0, b1);
    MarkerPenToolInfo marker(0, b1);
    EraserToolInfo eraser(r.Get<WORD>() % 300);
    WritingBrushToolInfo brush(b2, b3, b4, minWidth, 0, b1 % 8);
    RegularPolygonToolInfo polygon(b2, b3, b4, static_cast<BYTE>(b1 >> 5), 0, 0);
    const ToolInfo* tools[] = {&pen, &marker, &eraser, &brush, &polygon};
    IDrawable* d = CreateDrawable(SIZE{w, h}, nullptr, nullptr, &env, tools[kind], &line, &surface);
    if (d == nullptr) {
        return 0;
    }
    CLxBitmap source;
    source.Create(w, h, 32);
    std::uint32_t sum = 0;
    // One point takes exactly 8 bytes, two shorts and two words, so Get never pads a point and up
    // to 7 trailing bytes are ignored.
    while (r.n >= 8) {
        MousePt pt;
        pt.x = r.Get<short>();
        pt.y = r.Get<short>();
        pt.flags = r.Get<WORD>() & (MOUSEPT_FIRST | MOUSEPT_LAST | 1);
        pt.time = r.Get<WORD>();
        const int t = d->AddPoint(pt);
        // The low flag bit draws between points, with the low bit of time choosing whether a
        // source is passed, so rendering also runs on unfinished strokes.
        if (pt.flags & 1) {
            RECT rect = {pt.x, pt.y, pt.x + 40, pt.y + 40};
            d->Draw(static_cast<unsigned>(t), &rect, (pt.time & 1) ? &source : nullptr, &Sink, &sum, 0);
        }
    }
    RECT rect = InfiniteRect;
    // The eraser takes 0xFFFFFFFF as a rewind to its first point; the pen renders whatever is
    // left.
    d->Draw(0xFFFFFFFFu, &rect, &source, &Sink, &sum, 0);
    MousePtsObject pts;
    d->GetDrawingObject(&pts);
    DrawingObjectArray all;
    d->GetDrawingObjectArray(&all);
    sum += static_cast<std::uint32_t>(pts.GetCount() + all.GetCount());
    delete d;
    source.Destroy();
    (void)sum;
    return 0;
}
