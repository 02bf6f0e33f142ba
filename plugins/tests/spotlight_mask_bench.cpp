// The spotlight's drag frame drawn into memory at 1080p and 4K, beside a memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "SpotlightMask.h"

namespace {

// Each pair is width and height, read back by both benchmarks as range(0) and range(1).
void Sizes(benchmark::internal::Benchmark* b) { b->Args({1920, 1080})->Args({3840, 2160}); }

void BM_FrameMemcpy(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0) * state.range(1));
    std::vector<std::uint32_t> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n * 4);
        // Without this pair the compiler could drop the copy, since nothing reads b. At 1920 by
        // 1080 each pass moves 8,294,400 bytes.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameMemcpy)->Apply(Sizes);

void BM_DragMask(benchmark::State& state, bcn::HoleShape shape) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
    // Row 0 is the last w pixels of the buffer and the stride steps backwards, so at 1920 by 1080
    // the first pixel of row 0 is at index 2,071,680.
    const bcn::PixelRows rows{pixels.data() + static_cast<size_t>(w) * (h - 1), -w, w, h};
    const RECT hole = bcn::InitialHole(w, h);
    for (auto _ : state) {
        bcn::DrawDragMask(rows, hole, shape, 0xFF0000B4u);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_DragMask, circle, bcn::HoleShape::Circle)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_DragMask, rectangle, bcn::HoleShape::Rectangle)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
