#include <LxBoard/LxBitmap.h>

#include <cstdint>
#include <cstring>

#include "PixelOps.h"

namespace BoardContentsInterface {

using namespace lxboard::bitmap;

CBmpMerger::CBmpMerger() : m_bKey(FALSE), m_lower{0, 0, 0}, m_upper{0, 0, 0}, m_dst{}, m_src{} {}

CBmpMerger::~CBmpMerger() {}

void CBmpMerger::SetBgColor(COLORREF color, UINT tolerance) {
    m_bKey = color != 0xFFFFFFFF;
    if (!m_bKey) return;
    const long long t = tolerance;
    const long long ch[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; ++i) {
        const long long lo = ch[i] - t;
        const long long hi = ch[i] + t;
        m_lower[i] = static_cast<int>(lo < 0 ? 0 : lo);
        m_upper[i] = static_cast<int>(hi > 255 ? 255 : hi);
    }
}

// Only a created 32-bit bitmap is bound; anything else leaves the plane empty so that the
// callbacks cannot write rows of the wrong size.
void CBmpMerger::Bind(Plane& plane, CLxBitmap* bitmap) {
    plane = Plane{};
    if (!bitmap || !bitmap->IsCreated() || bitmap->GetBitCount() != 32 || !bitmap->GetBits()) return;
    plane.pitch = bitmap->GetStride() / 4;
    plane.width = bitmap->GetWidth();
    plane.height = bitmap->GetHeight();
    plane.bits = reinterpret_cast<tagARGB32_UNION*>(bitmap->GetBits());
}

void CBmpMerger::InitDst(CLxBitmap* bitmap) { Bind(m_dst, bitmap); }
void CBmpMerger::InitSrc(CLxBitmap* bitmap) { Bind(m_src, bitmap); }

namespace {

// Cuts the span [x, x + count) of row y to the plane; gives the first pixel of the plane and the
// offset into the incoming pixels, or null when nothing of it lies inside.
template <typename Plane>
tagARGB32_UNION* Cut(const Plane& p, int& count, int x, int y, int& skip) {
    if (!p.bits || y < 0 || y >= p.height || count <= 0) return nullptr;
    long long from = x, to = static_cast<long long>(x) + count;
    if (from < 0) from = 0;
    if (to > p.width) to = p.width;
    if (to <= from) return nullptr;
    skip = static_cast<int>(from - x);
    count = static_cast<int>(to - from);
    return p.bits + static_cast<std::size_t>(p.height - 1 - y) * static_cast<std::size_t>(p.pitch) + from;
}

// Where the caller's next span most likely lies. Callers hand rows one after the other, top to
// bottom (the drawables) or in the order they lie in memory (bottom-up bitmaps, bottom row first);
// the last call on this thread tells which, and top to bottom is taken when it does not. Pixels
// that come straight from a caller's bitmap move by its pitch from row to row; a row buffer the
// caller refills stays in place and needs nothing fetched. A wrong guess costs one fetch.
struct LastCall {
    const void* merger;
    int y;
    const tagARGB32_UNION* pixels;
};
thread_local LastCall t_lastCall{nullptr, 0, nullptr};

struct Guess {
    int step;                 // +1 or -1: the next row's y minus this one's
    std::uintptr_t pixels;    // where this call's pixels start
    std::uintptr_t distance;  // how far the next call's pixels lie from them (0: not known)

    // Where the next call's pixel skip will lie (an address only fetched, never read).
    const BYTE* NextPixels(int skip) const {
        if (distance == 0) return nullptr;
        return reinterpret_cast<const BYTE*>(pixels + distance + static_cast<std::uintptr_t>(skip) * 4);
    }
};

Guess GuessNext(const void* merger, const tagARGB32_UNION* pixels, int y) {
    const LastCall last = t_lastCall;
    t_lastCall = LastCall{merger, y, pixels};
    Guess g{1, reinterpret_cast<std::uintptr_t>(pixels), 0};
    if (last.merger != merger || (y - last.y != 1 && y - last.y != -1)) return g;
    g.step = y - last.y;
    g.distance = g.pixels - reinterpret_cast<std::uintptr_t>(last.pixels);  // modulo 2^n: either way
    return g;
}

// The same span step rows further down the image (rows are stored bottom-up: one pitch lower in
// memory per row down); null past the plane.
template <typename Plane>
const BYTE* RowAt(const Plane& p, const tagARGB32_UNION* at, int y, int step) {
    if (!at || y + step < 0 || y + step >= p.height) return nullptr;
    return reinterpret_cast<const BYTE*>(at - static_cast<std::ptrdiff_t>(step) * p.pitch);
}

bool Overlaps(const tagARGB32_UNION* a, const tagARGB32_UNION* b, int count) {
    return a < b + count && b < a + count;
}

}  // namespace

void CBmpMerger::AlphaSrc(tagARGB32_UNION* pixels, int count, int x, int y, void* user) {
    auto* m = static_cast<CBmpMerger*>(user);
    int skip = 0;
    tagARGB32_UNION* s = Cut(m->m_src, count, x, y, skip);
    if (!s || !pixels) return;
    std::memmove(s, pixels + skip, static_cast<std::size_t>(count) * 4);
}

void CBmpMerger::SolidDst(tagARGB32_UNION* pixels, int count, int x, int y, void* user) {
    auto* m = static_cast<CBmpMerger*>(user);
    int skip = 0;
    tagARGB32_UNION* d = Cut(m->m_dst, count, x, y, skip);
    if (!d || !pixels) return;
    const Guess g = GuessNext(m, pixels, y);
    const NextRow next{RowAt(m->m_dst, d, y, g.step), g.NextPixels(skip), nullptr};
    MergeSolid(reinterpret_cast<BYTE*>(d), reinterpret_cast<const BYTE*>(pixels + skip), count, &next);
}

void CBmpMerger::AlphaSrcSolidDst(tagARGB32_UNION* pixels, int count, int x, int y, void* user) {
    auto* m = static_cast<CBmpMerger*>(user);
    int skip = 0;
    tagARGB32_UNION* d = Cut(m->m_dst, count, x, y, skip);
    if (!d || !pixels) return;
    // The stroke layer keeps its own copy of the cut span (cut once more to the layer); when the
    // layer takes all of it, copy and merge go in one pass.
    int layerCount = count, layerSkip = 0;
    tagARGB32_UNION* s = Cut(m->m_src, layerCount, x + skip, y, layerSkip);
    BYTE* from = reinterpret_cast<BYTE*>(pixels + skip);
    const Guess g = GuessNext(m, pixels, y);
    const BYTE* nextFrom = g.NextPixels(skip);
    if (s && layerSkip == 0 && layerCount == count && !Overlaps(s, d, count) &&
        !Overlaps(s, pixels + skip, count)) {
        const NextRow next{RowAt(m->m_dst, d, y, g.step), nextFrom, RowAt(m->m_src, s, y, g.step)};
        MergeSolidCopy(reinterpret_cast<BYTE*>(d), reinterpret_cast<BYTE*>(s), from, count, &next);
        return;
    }
    if (s) std::memmove(s, pixels + skip + layerSkip, static_cast<std::size_t>(layerCount) * 4);
    const NextRow next{RowAt(m->m_dst, d, y, g.step), nextFrom, nullptr};
    MergeSolid(reinterpret_cast<BYTE*>(d), from, count, &next);
}

void CBmpMerger::AlphaDst(tagARGB32_UNION* pixels, int count, int x, int y, void* user) {
    auto* m = static_cast<CBmpMerger*>(user);
    int skip = 0;
    tagARGB32_UNION* d = Cut(m->m_dst, count, x, y, skip);
    if (!d || !pixels) return;
    const Guess g = GuessNext(m, pixels, y);
    const NextRow next{RowAt(m->m_dst, d, y, g.step), g.NextPixels(skip), nullptr};
    MergeAlpha(reinterpret_cast<BYTE*>(d), reinterpret_cast<const BYTE*>(pixels + skip), count, &next);
}

void CBmpMerger::AlphaDstOnto(const tagARGB32_UNION* under, const tagARGB32_UNION* pixels, int count, int x,
                              int y) {
    int skip = 0;
    tagARGB32_UNION* d = Cut(m_dst, count, x, y, skip);
    if (!d || !pixels || !under) return;
    const Guess g = GuessNext(this, pixels, y);
    const NextRow next{RowAt(m_dst, d, y, g.step), g.NextPixels(skip), nullptr};
    MergeAlphaOnto(reinterpret_cast<BYTE*>(d), reinterpret_cast<const BYTE*>(under + skip),
                   reinterpret_cast<const BYTE*>(pixels + skip), count, &next);
}

}  // namespace BoardContentsInterface
