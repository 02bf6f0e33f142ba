// Drives the bitmap operations, the scanline merger and the no-op drawable's copier with arbitrary
// sizes, depths, rectangles, origins, spans and values. Memory errors are caught by the
// sanitizers; the properties below trap on a wrong result.
#include <LxBoard/BoardContents.h>
#include <LxBoard/LxBitmap.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstring>
#include <vector>

using BoardContentsInterface::CBmpMerger;

namespace {

// Half of the draws fall to the default, -80 to 80, which reaches past both ends of a bitmap at
// most 70 pixels wide or high, so clipping and real drawing both happen. The other half aims at
// overflow in sums such as x + count.
int Coord(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return in.ConsumeIntegral<int>();  // anything, extremes included
        case 1: return in.PickValueInArray({INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX});
        default: return in.ConsumeIntegralInRange<int>(-80, 80);
    }
}

// Braces evaluate left to right, so the input bytes always go to left, top, right, bottom in that
// order. The edges are not sorted: reversed and empty rectangles come out too.
RECT Rect(FuzzedDataProvider& in) { return RECT{Coord(in), Coord(in), Coord(in), Coord(in)}; }

// Half of the depth entries are 32, the depth the blends work on. Sizes below 1 and depth 7 are
// refused by Create, so some bitmaps stay empty for the whole run.
void MakeBitmap(FuzzedDataProvider& in, CLxBitmap& bmp) {
    const int w = in.ConsumeIntegralInRange<int>(-3, 70);
    const int h = in.ConsumeIntegralInRange<int>(-3, 70);
    const int bits = in.PickValueInArray({32, 32, 32, 8, 24, 7});
    // A 24-bit bitmap counts as created but has stride 0, hence the second test. ConsumeBytes may
    // return less than asked for when the input runs short; only what came is copied and the rest
    // keeps the zeros from Create.
    if (bmp.Create(w, h, bits) && bmp.GetStride() > 0) {
        const std::vector<BYTE> fill =
            in.ConsumeBytes<BYTE>(static_cast<size_t>(bmp.GetStride()) * bmp.GetHeight());
        if (!fill.empty()) std::memcpy(bmp.GetBits(), fill.data(), fill.size());
    }
}

size_t Bytes(const CLxBitmap& b) {
    return b.IsCreated() ? static_cast<size_t>(b.GetStride()) * static_cast<size_t>(b.GetHeight()) : 0;
}

// A trap stops the process in every build, with or without NDEBUG, so the fuzzer keeps the input
// that led there.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CLxBitmap bmp[3];
    for (CLxBitmap& b : bmp) MakeBitmap(in, b);
    CBmpMerger merger;
    std::vector<tagARGB32_UNION> span(96);

    // The three bitmaps and the merger live through all steps, so each step starts from what the
    // earlier ones left. The loop neither recreates nor destroys a bitmap, which keeps the
    // merger's bindings valid.
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
        // Both picks may name the same bitmap, so drawing a bitmap onto itself is covered.
        CLxBitmap& a = bmp[in.ConsumeIntegralInRange<int>(0, 2)];
        CLxBitmap& b = bmp[in.ConsumeIntegralInRange<int>(0, 2)];
        const RECT rc = Rect(in);
        const BYTE alpha = in.ConsumeIntegral<BYTE>();
        const BOOL alphaDst = in.ConsumeBool();
        const POINT origin{Coord(in), Coord(in)};
        switch (in.ConsumeIntegralInRange<int>(0, 12)) {
            case 0:
                // 0xFFFFFFFF means no colour, only alpha is set; a random DWORD would hardly ever
                // hit it.
                a.FillSolidRect(rc, in.ConsumeBool() ? 0xFFFFFFFF : in.ConsumeIntegral<DWORD>(), alpha);
                break;
            case 1: {
                // opacity 0 changes nothing
                std::vector<BYTE> before(a.GetBits(), a.GetBits() + Bytes(a));
                // The snapshot is empty for a bitmap without pixels, and the check then skips
                // memcmp, which must not be given a null pointer.
                a.DrawSolidRect(rc, in.ConsumeIntegral<DWORD>(), 0, alphaDst);
                Check(before.empty() || std::memcmp(before.data(), a.GetBits(), before.size()) == 0);
                a.DrawSolidRect(rc, in.ConsumeIntegral<DWORD>(), alpha, alphaDst);
                break;
            }
            case 2: a.Clean(rc); break;
            case 3: a.CleanAll(); break;
            case 4: {
                if (&a != &b && alpha == 0 && !alphaDst) {
                    // opacity 0 without alpha destination leaves every pixel as it was
                    std::vector<BYTE> before(a.GetBits(), a.GetBits() + Bytes(a));
                    a.DrawAlphaBitmap(rc, b, origin, 0, FALSE);
                    Check(before.empty() || std::memcmp(before.data(), a.GetBits(), before.size()) == 0);
                } else {
                    a.DrawAlphaBitmap(rc, b, origin, alpha, alphaDst);
                }
                break;
            }
            case 5: a.FillAlphaBitmap(rc, b, origin, alpha, alphaDst); break;
            case 6: merger.InitDst(in.ConsumeBool() ? &a : nullptr); break;
            case 7: merger.InitSrc(in.ConsumeBool() ? &a : nullptr); break;
            case 8: merger.SetBgColor(in.ConsumeIntegral<DWORD>(), in.ConsumeIntegral<UINT>()); break;
            case 9:
            case 10: {
                // The count never exceeds the 96 pixels of the span, since the merger cannot know
                // the buffer's length; zero and negative counts are allowed.
                const int count = in.ConsumeIntegralInRange<int>(-4, static_cast<int>(span.size()));
                for (auto& p : span) p.argb = in.ConsumeIntegral<DWORD>();
                const int x = Coord(in), y = Coord(in);
                switch (in.ConsumeIntegralInRange<int>(0, 3)) {
                    case 0: CBmpMerger::AlphaSrc(span.data(), count, x, y, &merger); break;
                    case 1: CBmpMerger::SolidDst(span.data(), count, x, y, &merger); break;
                    case 2: CBmpMerger::AlphaSrcSolidDst(span.data(), count, x, y, &merger); break;
                    default: CBmpMerger::AlphaDst(span.data(), count, x, y, &merger); break;
                }
                break;
            }
            case 11: {
                CLxBitmap copy;
                // Where stride is 0, Bytes gives 0 and just the sizes are compared.
                if (a.Clone(copy)) {
                    Check(copy.GetWidth() == a.GetWidth() && copy.GetHeight() == a.GetHeight());
                    Check(std::memcmp(copy.GetBits(), a.GetBits(), Bytes(a)) == 0);
                }
                copy.Destroy();
                break;
            }
            default: {
                BoardContentsInterface::Stroke::CStrokeDoNothing::Drawable d(nullptr);
                RECT r = rc;
                // The callback reads all n pixels it is handed, so a span longer than its buffer
                // shows up in the sanitizer. The volatile sum keeps these reads from being
                // optimised away.
                d.Draw(
                    in.ConsumeIntegral<unsigned>(), &r, &a,
                    [](tagARGB32_UNION* p, int n, int, int, void*) {
                        volatile DWORD sink = 0;
                        for (int i = 0; i < n; ++i) sink = sink + p[i].argb;
                    },
                    nullptr, 0);
                break;
            }
        }
    }
    for (CLxBitmap& b : bmp) b.Destroy();
    return 0;
}
