/*
 * Decides what part of a captured screen's layer is redrawn, when it is sent on, and how its
 * pixels are built, along with where pictures are placed and which saved files may go. The
 * geometry, timing and file-name functions keep no state, while the dirty rectangle guards its own
 * with a lock. Each composer path clips the asked area to the merged bitmap, gives up if nothing
 * is left, lays the frozen picture down and only then blends ink over it. That order matters
 * because blending builds on whatever pixels the merged bitmap already holds. The composer takes
 * no lock around its bitmaps or its merger.
 */
#include "LayerRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "RowBands.h"

namespace ScreenLayer {

namespace bci = BoardContentsInterface;

void CDirtyRect::Add(const RECT& rect) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rect = bci::Rectangle::UnionRect(&m_rect, &rect);
}

// Reading and resetting happen under one lock, so a rectangle added by another thread lands either
// in this result or in the next one, and is never lost between the two.
RECT CDirtyRect::Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    const RECT r = m_rect;
    m_rect = bci::EmptyUnionRect;
    return r;
}

RECT CDirtyRect::Peek() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_rect;
}

bool IsEmptyRect(const RECT& r) noexcept { return r.left >= r.right || r.top >= r.bottom; }

RECT ClipToSize(const RECT& r, int width, int height) noexcept {
    RECT c{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, width),
           std::min<LONG>(r.bottom, height)};
    // A rectangle wholly outside comes out inverted: left 120, right 150 against a width of 100
    // gives left 120, right 100. Zeroing it keeps negative sizes away from callers.
    if (IsEmptyRect(c)) c = RECT{0, 0, 0, 0};
    return c;
}

bool ShouldSendStrokeUpdate(int pending, std::uint64_t now100ns, std::uint64_t lastSent100ns,
                            bool layerHoldsCapture) noexcept {
    if (pending == 0) return true;
    // Adding to the last time, rather than subtracting it from now, keeps the unsigned arithmetic
    // from wrapping when now is the earlier one. Exactly 300 ms still counts as too soon.
    if (now100ns <= lastSent100ns + 3000000ull) return false;
    return layerHoldsCapture;
}

RECT FitCentred(int targetWidth, int targetHeight, int pictureWidth, int pictureHeight) noexcept {
    if (pictureWidth <= 0 || pictureHeight <= 0) return RECT{0, 0, 0, 0};
    // The tighter side sets the scale: 3840 x 1080 into 1920 x 1080 gives min(0.5, 1.0), so 1920 x
    // 540 placed at (0, 270).
    double s = std::min(static_cast<double>(targetWidth) / pictureWidth,
                        static_cast<double>(targetHeight) / pictureHeight);
    if (s > 1.0) s = 1.0;
    const int w = static_cast<int>(pictureWidth * s);
    const int h = static_cast<int>(pictureHeight * s);
    const int x = (targetWidth - w) / 2;
    const int y = (targetHeight - h) / 2;
    return RECT{x, y, x + w, y + h};
}

SIZE ThumbnailSize(int width, int height) noexcept {
    if (width <= 0 || height <= 0) return SIZE{0, 0};
    // The longer side is brought to 150: 1920 x 1080 scales by 0.078125 to 150 x 84, the fraction
    // being cut off.
    double s = (static_cast<double>(height) / width < 1.0) ? 150.0 / width : 150.0 / height;
    if (s > 1.0) s = 1.0;
    return SIZE{static_cast<LONG>(width * s), static_cast<LONG>(height * s)};
}

std::wstring HistoryFileName(const LocalTime& t, int sequence) {
    wchar_t buffer[64];
    if (sequence <= 1)
        std::swprintf(buffer, 64, L"%04d%02d%02d%02d%02d%02d.jpg", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
    else
        std::swprintf(buffer, 64, L"%04d%02d%02d%02d%02d%02d-%d.jpg", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, sequence);
    return buffer;
}

bool IsHistoryFileName(const std::wstring& name) {
    // Fourteen digits and a four-character extension are the shortest match; this also makes the
    // indexing below valid.
    if (name.size() < 18) return false;
    for (std::size_t i = 0; i < 14; ++i)
        if (name[i] < L'0' || name[i] > L'9') return false;
    std::size_t pos = 14;
    if (name[pos] == L'-') {
        ++pos;
        const std::size_t digits = pos;
        while (pos < name.size() && name[pos] >= L'0' && name[pos] <= L'9') ++pos;
        // A dash needs one to three digits after it, so "-2" passes while a bare "-" or "-1000"
        // does not.
        if (pos == digits || pos - digits > 3) return false;
    }
    if (name.size() - pos != 4) return false;
    std::wstring ext = name.substr(pos);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    return ext == L".jpg";
}

std::vector<std::wstring> HistoryFilesToPrune(const std::vector<HistoryFileFact>& files, int days) {
    std::vector<std::wstring> out;
    for (const HistoryFileFact& f : files) {
        if (f.directory || f.ageDays < 0 || !IsHistoryFileName(f.name)) continue;
        // The limit itself counts: with days at 30, a file aged 30 goes and one aged 29 stays.
        if (f.ageDays >= days) out.push_back(f.name);
    }
    return out;
}

void CopyRect(CLxBitmap& to, const CLxBitmap& from, const RECT& rect) {
    if (to.GetBitCount() != 32 || from.GetBitCount() != 32) return;
    // Clipped against both bitmaps, so every row and column copied exists in each.
    const RECT r =
        ClipToSize(ClipToSize(rect, to.GetWidth(), to.GetHeight()), from.GetWidth(), from.GetHeight());
    if (IsEmptyRect(r)) return;
    const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * 4;
    // Bottom row first: rows are stored bottom-up, so memory is walked in rising address order.
    for (int y = r.bottom - 1; y >= r.top; --y)
        std::memcpy(to.GetRow(y) + static_cast<std::size_t>(r.left) * 4,
                    from.GetRow(y) + static_cast<std::size_t>(r.left) * 4, bytes);
}

namespace {

// The first pixel in [from, to) with a non-zero alpha, or to. Eight pixels per step: most rows
// of an annotation are empty.
int FirstInked(const tagARGB32_UNION* row, int from, int to) {
    // Each 64-bit word holds two pixels, and the mask keeps the top byte, the alpha, of both.
    constexpr std::uint64_t kAlphas = 0xFF000000FF000000ull;
    int x = from;
    for (; x + 8 <= to; x += 8) {
        std::uint64_t q[4];
        std::memcpy(q, row + x, sizeof q);
        // x stays at the start of this group; the single-pixel loop then finds the exact column,
        // and also handles a tail shorter than eight.
        if (((q[0] | q[1] | q[2] | q[3]) & kAlphas) != 0) break;
    }
    while (x < to && (row[x].argb & 0xFF000000u) == 0) ++x;
    return x;
}

}  // namespace

void CLayerComposer::RefreshFromScreen(const RECT& rect) { CopyRect(m_merged, m_screen, rect); }

void CLayerComposer::ComposeAnnotation(const RECT& rect) {
    RECT r = ClipToSize(rect, m_merged.GetWidth(), m_merged.GetHeight());
    if (IsEmptyRect(r)) return;
    // If either source does not cover the area, the annotation is left out and the copy does its
    // own clipping.
    if (m_annotation.GetBitCount() != 32 || m_annotation.GetWidth() < r.right ||
        m_annotation.GetHeight() < r.bottom || m_screen.GetBitCount() != 32 ||
        m_screen.GetWidth() < r.right || m_screen.GetHeight() < r.bottom) {
        RefreshFromScreen(r);
        return;
    }
    // Set once before the bands start, because they all share this merger.
    m_merger.InitDst(&m_merged);
    // Row by row: the frozen picture's row is copied and the annotation's row composed over it
    // while both are still in the cache. Only the span between a row's first and last inked
    // pixel is merged: an annotation is mostly empty, and an empty pixel (alpha 0) changes nothing.
    // Each band bottom row first, so that memory is walked in rising address order (rows are
    // stored bottom-up), as the hardware prefetcher follows best.
    const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * 4;
    ForRowBands(r.top, r.bottom, r.right - r.left, [&](long top, long bottom) {
        for (int y = static_cast<int>(bottom) - 1; y >= top; --y) {
            std::memcpy(m_merged.GetRow(y) + static_cast<std::size_t>(r.left) * 4,
                        m_screen.GetRow(y) + static_cast<std::size_t>(r.left) * 4, bytes);
            auto* row = reinterpret_cast<tagARGB32_UNION*>(m_annotation.GetRow(y));
            int first = FirstInked(row, r.left, r.right);
            if (first == r.right) continue;
            // Inclusive, hence the + 1 in the length: ink from column 100 to 140 merges 41 pixels.
            int last = r.right - 1;
            while (last > first && (row[last].argb & 0xFF000000u) == 0) --last;
            bci::CBmpMerger::SolidDst(row + first, last - first + 1, first, y, &m_merger);
        }
    });
}

void CLayerComposer::ComposeLive(bci::IStroke& stroke, const RECT& rect) {
    RECT r = ClipToSize(rect, m_merged.GetWidth(), m_merged.GetHeight());
    if (IsEmptyRect(r)) return;
    // Without this, the stroke would be blended over the pixels of the previous update.
    RefreshFromScreen(r);
    m_merger.InitDst(&m_merged);
    stroke.Draw(r, &bci::CBmpMerger::SolidDst, &m_merger);
}

void CLayerComposer::ComposeFinal(bci::IStroke& stroke, const RECT& rect) {
    RECT r = ClipToSize(rect, m_merged.GetWidth(), m_merged.GetHeight());
    if (IsEmptyRect(r)) return;
    RefreshFromScreen(r);
    m_merger.InitDst(&m_merged);
    // A stroke with a bitmap of its own is merged through that one, otherwise through the
    // annotation.
    m_merger.InitSrc(stroke.GetBitmap() ? stroke.GetBitmap() : &m_annotation);
    stroke.Draw(r, &bci::CBmpMerger::AlphaSrcSolidDst, &m_merger);
}

void CLayerComposer::ComposeDrawable(bci::IDrawable& drawable, const RECT& rect, bool final) {
    RECT r = ClipToSize(rect, m_merged.GetWidth(), m_merged.GetHeight());
    if (IsEmptyRect(r)) return;
    RefreshFromScreen(r);
    m_merger.InitDst(&m_merged);
    m_merger.InitSrc(&m_annotation);
    drawable.Draw(static_cast<unsigned>(-2), &r, &m_annotation,
                  final ? &bci::CBmpMerger::AlphaSrcSolidDst : &bci::CBmpMerger::SolidDst, &m_merger, 0);
}

}  // namespace ScreenLayer
