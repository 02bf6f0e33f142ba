#include <LxBoard/LxBitmap.h>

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
    MergeSolid(reinterpret_cast<BYTE*>(d), reinterpret_cast<const BYTE*>(pixels + skip), count);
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
    if (s && layerSkip == 0 && layerCount == count && !Overlaps(s, d, count) &&
        !Overlaps(s, pixels + skip, count)) {
        MergeSolidCopy(reinterpret_cast<BYTE*>(d), reinterpret_cast<BYTE*>(s), from, count);
        return;
    }
    if (s) std::memmove(s, pixels + skip + layerSkip, static_cast<std::size_t>(layerCount) * 4);
    MergeSolid(reinterpret_cast<BYTE*>(d), from, count);
}

void CBmpMerger::AlphaDst(tagARGB32_UNION* pixels, int count, int x, int y, void* user) {
    auto* m = static_cast<CBmpMerger*>(user);
    int skip = 0;
    tagARGB32_UNION* d = Cut(m->m_dst, count, x, y, skip);
    if (!d || !pixels) return;
    MergeAlpha(reinterpret_cast<BYTE*>(d), reinterpret_cast<const BYTE*>(pixels + skip), count);
}

}  // namespace BoardContentsInterface
