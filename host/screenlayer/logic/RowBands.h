#pragma once
// Work over the rows of a full frame shared out to a few threads: composing a whole 4K frame is
// several frames of memory traffic and arithmetic, and one core does not keep up with the bus.

#include <functional>

namespace ScreenLayer {

// Runs work(top, bottom) over the rows [top, bottom) cut into bands of whole rows, the bands
// side by side on helper threads and the calling thread; returns once every band is done. Each
// row belongs to exactly one band, and each band is walked by one thread, so work that touches
// only its own rows needs no lock. Small jobs (fewer than minPixels pixels), jobs asked for while
// another one runs and jobs from inside a band run on the calling thread alone, in one band.
//
// The rows a band wrote lie in its thread's cache: a reader on another thread then fetches them
// from there. Work that is mostly copying gains less than that costs on small frames, so callers
// set minPixels from their own measurements.
constexpr long kBandsMinPixels = 256 * 1024;
void ForRowBands(long top, long bottom, long width, const std::function<void(long top, long bottom)>& work,
                 long long minPixels = kBandsMinPixels);

// How many threads take bands of a large job (the caller included): at least 1.
int RowBandThreads();

}  // namespace ScreenLayer
