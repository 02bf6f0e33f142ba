// The conversion's two busy paths beside a plain copy of the same bytes: one 640-pixel side-view
// row (against a memcpy of its 2560 pixel bytes) and a 10-contact touch report.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kv70_convert.h"

using namespace kv70flat;

namespace {

void BM_MemcpyRow2560(benchmark::State& state) {
    std::vector<uint8_t> from(2560, 7), to(2560);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyRow2560);

// The same copy into the rows of a 640 x 240 image in turn, as the side-view rows land.
void BM_MemcpyRow2560IntoImage(benchmark::State& state) {
    std::vector<uint8_t> from(2560, 7);
    std::vector<uint32_t> image(640 * 240);
    size_t row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.data());
        std::memcpy(image.data() + row * 640, from.data(), from.size());
        row = row == 239 ? 0 : row + 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyRow2560IntoImage);

void BM_SideViewRow640(benchmark::State& state) {
    CKv70ReportConverter converter(std::make_unique<CKv70HeapPixels>(), [] { return Kv70MonitorArea{}; });
    // Without an OnPRV callback the image never completes: every row is written, none reported.
    std::vector<uint8_t> row(640, 0x42);
    int16_t index = 0;
    for (auto _ : state) {
        converter.OnPRV("p", 1, "PRV1", 240, index, row.data(), 640);
        index = static_cast<int16_t>(index == 119 ? -120 : index + 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SideViewRow640);

void BM_TouchReport10(benchmark::State& state) {
    CKv70ReportConverter converter(std::make_unique<CKv70HeapPixels>(), [] {
        return Kv70MonitorArea{1920, 1080, 0, 0};
    });
    Kv70DeviceCallbacks callbacks{};
    callbacks.OnTPT = [](const char*, uint16_t, int32_t, const Kv70TouchPoints* p, void*) {
        const Kv70TouchPoint* points = p->points;  // read by value: the record is packed
        benchmark::DoNotOptimize(points[p->count - 1].x);
    };
    converter.SetCallbacks(callbacks);
    std::vector<uint8_t> points(100);
    for (int i = 0; i < 10; ++i) {
        const uint16_t words[5] = {static_cast<uint16_t>(1000 * i), static_cast<uint16_t>(2000 + i), 40, 40,
                                   2};
        std::memcpy(points.data() + 10 * i, words, 10);
    }
    for (auto _ : state) {
        converter.OnTPT("p", 1, 10, 10, points.data());
        points[0] ^= 1;  // moves every time
    }
}
BENCHMARK(BM_TouchReport10);

}  // namespace

BENCHMARK_MAIN();
