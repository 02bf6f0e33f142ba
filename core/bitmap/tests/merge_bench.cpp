// Bandwidth of the scanline merger and DrawAlphaBitmap over full-screen bitmaps, beside memcpy of
// the same bytes. Every benchmark counts the destination's bytes per iteration; the table printed
// at the end gives each one's bandwidth as a share of memcpy's at the same size.
#include <LxBoard/LxBitmap.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using BoardContentsInterface::CBmpMerger;

namespace {

struct Screens {
    int w, h;
};
const Screens kSizes[] = {{1920, 1080}, {3840, 2160}};

// A photo-like premultiplied source: alpha varies, a quarter of the pixels are empty.
void FillSource(CLxBitmap& b) {
    for (int y = 0; y < b.GetHeight(); ++y) {
        BYTE* p = b.GetRow(y);
        for (int x = 0; x < b.GetWidth(); ++x, p += 4) {
            const unsigned a = ((x * 7 + y * 3) & 3) == 0 ? 0 : (x + y) & 255;
            p[0] = static_cast<BYTE>((x & 255) * a / 255);
            p[1] = static_cast<BYTE>((y & 255) * a / 255);
            p[2] = static_cast<BYTE>(a / 2);
            p[3] = static_cast<BYTE>(a);
        }
    }
}

void Memcpy(benchmark::State& state) {
    const Screens s = kSizes[state.range(0)];
    const size_t bytes = static_cast<size_t>(s.w) * s.h * 4;
    std::vector<BYTE> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void DrawAlphaBitmap(benchmark::State& state) {
    const Screens s = kSizes[state.range(0)];
    CLxBitmap dst, src;
    dst.Create(s.w, s.h, 32);
    src.Create(s.w, s.h, 32);
    FillSource(src);
    dst.FillSolidRect(RECT{0, 0, s.w, s.h}, RGB(240, 240, 240), 255);
    const BOOL alphaDst = state.range(1) != 0;
    const BYTE alpha = static_cast<BYTE>(state.range(2));
    for (auto _ : state) {
        dst.DrawAlphaBitmap(RECT{0, 0, s.w, s.h}, src, POINT{0, 0}, alpha, alphaDst);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.w * s.h * 4);
    dst.Destroy();
    src.Destroy();
}

// The merger as a stroke drives it: one callback per image row, each row's pixels from a bitmap
// row, rows handed top-down (as the drawables hand them) or, for comparison, in the order they lie
// in memory (bottom row first).
void Merger(benchmark::State& state) {
    const Screens s = kSizes[state.range(0)];
    CLxBitmap dst, layer, src;
    dst.Create(s.w, s.h, 32);
    layer.Create(s.w, s.h, 32);
    src.Create(s.w, s.h, 32);
    FillSource(src);
    dst.FillSolidRect(RECT{0, 0, s.w, s.h}, RGB(240, 240, 240), 255);
    CBmpMerger m;
    m.InitDst(&dst);
    m.InitSrc(&layer);
    BoardContentsInterface::ScanlineProc procs[] = {&CBmpMerger::SolidDst, &CBmpMerger::AlphaDst,
                                                    &CBmpMerger::AlphaSrcSolidDst};
    const BoardContentsInterface::ScanlineProc proc = procs[state.range(1)];
    for (auto _ : state) {
        if (state.range(2) == 0) {
            for (int y = 0; y < s.h; ++y)
                proc(reinterpret_cast<tagARGB32_UNION*>(src.GetRow(y)), s.w, 0, y, &m);
        } else {
            for (int y = s.h - 1; y >= 0; --y)
                proc(reinterpret_cast<tagARGB32_UNION*>(src.GetRow(y)), s.w, 0, y, &m);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.w * s.h * 4);
    dst.Destroy();
    layer.Destroy();
    src.Destroy();
}

// Prints the usual table and, at the end, every benchmark's bandwidth beside memcpy's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // single runs, or the median of repeated ones
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates_.push_back({r.run_name.str(), it->second.value});
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto sizeOf = [](const std::string& name) {
            const size_t at = name.find("size:");
            return at == std::string::npos ? std::string() : name.substr(at + 5, 1);
        };
        std::map<std::string, double> memcpyRate;
        for (const auto& [name, rate] : rates_)
            if (name.rfind("Memcpy/", 0) == 0) memcpyRate[sizeOf(name)] = rate;
        std::printf("\n%-44s %10s %12s %8s\n", "benchmark", "GB/s", "memcpy GB/s", "ratio");
        for (const auto& [name, rate] : rates_) {
            const double base = memcpyRate.count(sizeOf(name)) ? memcpyRate[sizeOf(name)] : 0.0;
            std::printf("%-44s %10.2f %12.2f %7.0f%%\n", name.c_str(), rate / 1e9, base / 1e9,
                        base > 0 ? 100.0 * rate / base : 0.0);
        }
    }

private:
    std::vector<std::pair<std::string, double>> rates_;
};

}  // namespace

// size index: 0 = 1920x1080, 1 = 3840x2160
BENCHMARK(Memcpy)->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawAlphaBitmap)
    ->ArgNames({"size", "alphaDst", "alpha"})
    ->ArgsProduct({{0, 1}, {0, 1}, {255, 128}})
    ->Unit(benchmark::kMicrosecond);
// proc: 0 SolidDst, 1 AlphaDst, 2 AlphaSrcSolidDst; order: 0 top-down, 1 address order
BENCHMARK(Merger)
    ->ArgNames({"size", "proc", "order"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
