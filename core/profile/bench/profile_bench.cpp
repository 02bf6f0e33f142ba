// Load and save of large profiles: many entries, and one very long line. Both must grow
// linearly with the size of the file.
#include <benchmark/benchmark.h>

#include <string>

#include "LxBoard/LxProfile.h"

namespace {

// Times CProfileDocument loading and saving generated text held in memory. ManyEntries and
// LongLine build the text, Load and Save hold the timed loops, and the BM_ functions pair them up.
// Each run is fitted to linear growth, with state.range(0), an entry count or a value length, as
// N.
std::string ManyEntries(int count) {
    std::string text = ";settings\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        // Every hundredth entry opens a section, so 40000 entries make 400 sections.
        if (i % 100 == 0) text += "[Section" + std::to_string(i / 100) + "]\r\n;about it\r\n";
        text += "key" + std::to_string(i) + " = value number " + std::to_string(i) + "\r\n";
    }
    return text;
}

std::string LongLine(std::size_t bytes) {
    std::string text = "[Big]\r\nkey = ";
    text.append(bytes, 'v');
    text += "\r\n";
    return text;
}

void Load(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        // Load adds to a document, so each pass needs a new one; creating and freeing it is timed
        // too.
        CProfileDocument doc;
        CProfileMemoryFile file(text);
        benchmark::DoNotOptimize(doc.Load(&file, 1252));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

void Save(benchmark::State& state, const std::string& text) {
    CProfileDocument doc;
    CProfileMemoryFile in(text);
    // Parsed once before the loop, so reading is not timed.
    doc.Load(&in, 1252);
    for (auto _ : state) {
        CProfileMemoryFile out;
        benchmark::DoNotOptimize(doc.Save(&out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}

void BM_LoadEntries(benchmark::State& state) { Load(state, ManyEntries(static_cast<int>(state.range(0)))); }
void BM_SaveEntries(benchmark::State& state) { Save(state, ManyEntries(static_cast<int>(state.range(0)))); }
void BM_LoadLongLine(benchmark::State& state) {
    Load(state, LongLine(static_cast<std::size_t>(state.range(0))));
}
void BM_SaveLongLine(benchmark::State& state) {
    Save(state, LongLine(static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_LoadEntries)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SaveEntries)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Complexity(benchmark::oN);
// Five sizes, doubling from 256 KB to 4 MB, so the one line spans many of Load's 16384-byte
// chunks.
BENCHMARK(BM_LoadLongLine)->RangeMultiplier(2)->Range(1 << 18, 1 << 22)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveLongLine)->RangeMultiplier(2)->Range(1 << 18, 1 << 22)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
