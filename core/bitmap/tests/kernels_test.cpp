// The row kernels of every instruction set built in (scalar, SSE2, AVX2) against the per-pixel
// formulas, byte for byte, with fixed seeds. Rows mix runs of empty, opaque, random and malformed
// (colour above alpha) pixels, so that the vector loops meet whole registers of each kind, the
// cache-line blocks and the scalar tails at every offset.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PixelOps.h"

using lxboard::bitmap::Isa;
using lxboard::bitmap::KernelsFor;
using lxboard::bitmap::RowKernels;

namespace {

struct Rng {
    std::uint32_t s;
    explicit Rng(std::uint32_t seed) : s(seed) {}
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// One pixel of the given kind: 0 empty, 1 opaque, 2 well-formed premultiplied, 3 any bytes.
void PutPixel(Rng& rng, BYTE* p, int kind) {
    const std::uint32_t r = rng.Next();
    const int a = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<int>(r >> 24);
    for (int c = 0; c < 3; ++c) {
        const int v = static_cast<int>((r >> (8 * c)) & 255);
        p[c] = static_cast<BYTE>(kind == 3 ? v : (a ? v % (a + 1) : kind == 0 ? v : 0));
    }
    p[3] = static_cast<BYTE>(a);
}

// Runs of one kind, 1 to 40 pixels long.
std::vector<BYTE> RandomRow(Rng& rng, int count) {
    std::vector<BYTE> row(static_cast<std::size_t>(count) * 4);
    int x = 0;
    while (x < count) {
        const int kind = static_cast<int>(rng.Next() % 4);
        const int run = 1 + static_cast<int>(rng.Next() % 40);
        for (int i = 0; i < run && x < count; ++i, ++x)
            PutPixel(rng, &row[static_cast<std::size_t>(x) * 4], kind);
    }
    return row;
}

// The per-pixel formulas, written out plainly.
void ReferenceBlend(BYTE* d, const BYTE* s, int a, bool alphaDst) {
    const int sa = s[3];
    if (sa == 0) return;
    const int g = 255 - sa * a / 255;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>(std::min<int>(s[c], sa) * a / 255 + d[c] * g / 255);
    if (alphaDst) d[3] = static_cast<BYTE>(255 - (255 - d[3]) * g / 255);
}
void ReferenceFill(BYTE* d, const BYTE* s, int a, bool alphaDst) {
    const int sa = s[3];
    if (sa == 0) return;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>(std::min<int>(s[c], sa) * a / 255);
    if (alphaDst) d[3] = static_cast<BYTE>(sa * a / 255);
}

enum class Op { Blend, Fill, MergeSolid, MergeAlpha, MergeSolidCopy, MergeAlphaOnto };

// copy: the copy of the source for MergeSolidCopy, the row beneath for MergeAlphaOnto.
void RunKernel(const RowKernels& k, Op op, BYTE* dst, BYTE* copy, const BYTE* src, int count, BYTE a,
               bool alphaDst, const lxboard::bitmap::NextRow* next) {
    switch (op) {
        case Op::Blend: k.blendOver(dst, src, count, a, alphaDst, next); break;
        case Op::Fill: k.fillScaled(dst, src, count, a, alphaDst, next); break;
        case Op::MergeSolid: k.mergeSolid(dst, src, count, next); break;
        case Op::MergeAlpha: k.mergeAlpha(dst, src, count, next); break;
        case Op::MergeSolidCopy: k.mergeSolidCopy(dst, copy, src, count, next); break;
        case Op::MergeAlphaOnto: k.mergeAlphaOnto(dst, copy, src, count, next); break;
    }
}

void RunReference(Op op, BYTE* dst, const BYTE* src, int count, int a, bool alphaDst) {
    for (int i = 0; i < count; ++i) {
        BYTE* d = dst + 4 * i;
        const BYTE* s = src + 4 * i;
        switch (op) {
            case Op::Blend: ReferenceBlend(d, s, a, alphaDst); break;
            case Op::Fill: ReferenceFill(d, s, a, alphaDst); break;
            case Op::MergeSolid:
            case Op::MergeSolidCopy: ReferenceBlend(d, s, 255, false); break;
            case Op::MergeAlpha:
            case Op::MergeAlphaOnto: ReferenceBlend(d, s, 255, true); break;
        }
    }
}

const char* Name(Isa isa) { return isa == Isa::Scalar ? "scalar" : isa == Isa::Sse2 ? "SSE2" : "AVX2"; }

}  // namespace

TEST(PixelKernels, EveryInstructionSetGivesThePerPixelBytes) {
    std::vector<Isa> sets;
    for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2})
        if (KernelsFor(isa)) sets.push_back(isa);
    std::string names;
    for (Isa isa : sets) names += std::string(" ") + Name(isa);
    RecordProperty("instruction_sets", names);
    std::printf("row kernels compared:%s (the plain functions use %s)\n", names.c_str(),
                Name(lxboard::bitmap::BestIsa()));
    ASSERT_NE(KernelsFor(Isa::Scalar), nullptr);
    ASSERT_EQ(KernelsFor(lxboard::bitmap::BestIsa()), KernelsFor(sets.back()));

    const Op ops[] = {Op::Blend,      Op::Fill,           Op::MergeSolid,
                      Op::MergeAlpha, Op::MergeSolidCopy, Op::MergeAlphaOnto};
    const int alphas[] = {0, 1, 127, 128, 200, 254, 255};
    Rng rng(20261217);
    int rows = 0;
    for (int round = 0; round < 300; ++round) {
        // Mostly short rows (every tail length and offset), some longer than many cache lines.
        const int count =
            round % 10 == 0 ? 700 + static_cast<int>(rng.Next() % 200) : static_cast<int>(rng.Next() % 70);
        const std::vector<BYTE> src = RandomRow(rng, count);
        const std::vector<BYTE> dst0 = RandomRow(rng, count);
        for (Op op : ops) {
            const int a = alphas[rng.Next() % 7];
            const bool alphaDst = (rng.Next() & 1) != 0;
            std::vector<BYTE> want = dst0;
            RunReference(op, want.data(), src.data(), count, a, alphaDst);
            for (Isa isa : sets) {
                std::vector<BYTE> got = dst0;
                std::vector<BYTE> copy(src.size() + 4, 0xAB);
                // Merging onto a row kept elsewhere: the row beneath is dst0 and the destination
                // starts as other bytes, every one of which must be written; every fourth round
                // merges in place (the row beneath is the destination).
                const bool inPlace = round % 4 == 0;
                if (op == Op::MergeAlphaOnto && !inPlace) {
                    std::copy(dst0.begin(), dst0.end(), copy.begin());
                    std::fill(got.begin(), got.end(), BYTE{0xCD});
                }
                BYTE* third = op == Op::MergeAlphaOnto && inPlace ? got.data() : copy.data();
                // A third of the rows name no next row, a third one below in memory (the row is
                // then walked from its end), a third one above. The next rows are only fetched,
                // never read: the fetch must not change a byte.
                const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(got.data());
                const std::uintptr_t nextAt = round % 3 == 1 ? at - 65536 : at + 65536;
                const auto* nextRow = reinterpret_cast<const BYTE*>(nextAt);
                const lxboard::bitmap::NextRow next{nextRow, nextRow, nextRow};
                RunKernel(*KernelsFor(isa), op, got.data(), third, src.data(), count, static_cast<BYTE>(a),
                          alphaDst, round % 3 ? &next : nullptr);
                const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
                ASSERT_TRUE(diff.first == got.end())
                    << Name(isa) << " op " << static_cast<int>(op) << " a=" << a << " alphaDst=" << alphaDst
                    << " count " << count << ": byte " << (diff.first - got.begin()) << " is "
                    << int(*diff.first) << ", the formula gives " << int(*diff.second);
                if (op == Op::MergeAlphaOnto && !inPlace) {
                    ASSERT_TRUE(std::equal(dst0.begin(), dst0.end(), copy.begin()))
                        << Name(isa) << ": beneath changed";
                }
                if (op == Op::MergeSolidCopy) {
                    ASSERT_TRUE(std::equal(src.begin(), src.end(), copy.begin())) << Name(isa);
                    ASSERT_EQ(copy.back(), 0xAB) << Name(isa) << ": copied past the row";
                }
                ++rows;
            }
        }
    }
    EXPECT_GT(rows, 0);
}
