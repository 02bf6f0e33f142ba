#pragma once
// The captured screen's rules that need no window system: the undo snapshots, the dirty
// rectangle shared with the strokes' worker threads, the update throttle, the placement of a
// background picture, the history thumbnail size, the history file names and their pruning, and
// the composition of frozen picture, annotation and live stroke into the shown bitmap.

#include <LxBoard/BoardContents.h>
#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxTypes.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ScreenLayer {

// ---- undo snapshots ------------------------------------------------------------------------
// At most kMaxSnapshots states; the index points at the state the layer shows.
template <class T>
class CSnapshotList {
public:
    static constexpr int kMaxSnapshots = 10;

    int Count() const noexcept { return static_cast<int>(m_items.size()); }
    int Index() const noexcept { return m_index; }
    bool CanUndo() const noexcept { return m_index > 0; }
    bool CanRedo() const noexcept { return m_index < Count() - 1; }

    // A new state after the current one: the undone states go, and the oldest when full.
    void Take(std::unique_ptr<T> state) {
        if (!state) return;
        DiscardAfterCurrent();
        while (m_index > kMaxSnapshots - 2) {
            m_items.erase(m_items.begin());
            --m_index;
        }
        m_items.push_back(std::move(state));
        m_index = Count() - 1;
    }
    // A new stroke after an undo discards the undone states.
    void DiscardAfterCurrent() {
        if (m_index + 1 < Count()) m_items.resize(static_cast<std::size_t>(m_index + 1));
    }
    // The state to restore, with the index moved; null when there is none.
    const T* Undo() {
        if (m_index >= Count()) m_index = Count() - 1;
        if (!CanUndo()) return nullptr;
        --m_index;
        return m_items[static_cast<std::size_t>(m_index)].get();
    }
    const T* Redo() {
        if (!CanRedo()) return nullptr;
        ++m_index;
        return m_items[static_cast<std::size_t>(m_index)].get();
    }
    const T* Current() const noexcept {
        return m_index >= 0 && m_index < Count() ? m_items[static_cast<std::size_t>(m_index)].get() : nullptr;
    }
    void Clear() {
        m_items.clear();
        m_index = -1;
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
    int m_index = -1;
};

// ---- dirty rectangle -----------------------------------------------------------------------
// Grown by the strokes' worker threads, taken by the user-interface thread: one lock guards it.
class CDirtyRect {
public:
    void Add(const RECT& rect);
    // The rectangle so far, and empty again. Empty is EmptyUnionRect.
    RECT Take();
    RECT Peek() const;

private:
    mutable std::mutex m_lock;
    RECT m_rect = BoardContentsInterface::EmptyUnionRect;
};

bool IsEmptyRect(const RECT& r) noexcept;
// r clipped to (0, 0, width, height); may come back empty.
RECT ClipToSize(const RECT& r, int width, int height) noexcept;

// Whether an update reaches the window: one with pending points only when more than 300 ms
// (3,000,000 units of 100 ns) passed since the last one sent and the layer holds the capture.
bool ShouldSendStrokeUpdate(int pending, std::uint64_t now100ns, std::uint64_t lastSent100ns,
                            bool layerHoldsCapture) noexcept;

// ---- placement -----------------------------------------------------------------------------
// A picture drawn scaled (never enlarged) and centred into a target; left, top, right, bottom.
RECT FitCentred(int targetWidth, int targetHeight, int pictureWidth, int pictureHeight) noexcept;
// The thumbnail of a picture: longer side at most 150, never enlarged.
SIZE ThumbnailSize(int width, int height) noexcept;

// ---- history files -------------------------------------------------------------------------
struct LocalTime {
    int year, month, day, hour, minute, second;
};
// "YYYYMMDDhhmmss.jpg", and "YYYYMMDDhhmmss-N.jpg" (N from 2) for later pictures of the same second.
std::wstring HistoryFileName(const LocalTime& t, int sequence = 1);
// Whether a file name is one the history writes (so pruning may delete it).
bool IsHistoryFileName(const std::wstring& name);

struct HistoryFileFact {
    std::wstring name;
    bool directory;
    int ageDays;  // whole days since creation; -1 when the file could not be read
};
// The names to delete: history files at least `days` old. Every file is judged on its own; a
// young file does not end the pruning (listings are not sorted by age).
std::vector<std::wstring> HistoryFilesToPrune(const std::vector<HistoryFileFact>& files, int days);

// ---- composition ---------------------------------------------------------------------------
// The frozen picture (screen), the finished strokes (annotation, premultiplied with alpha) and
// the shown result (merged), all of one size, 32 bits.
class CLayerComposer {
public:
    CLayerComposer(CLxBitmap& screen, CLxBitmap& annotation, CLxBitmap& merged) noexcept
        : m_screen(screen), m_annotation(annotation), m_merged(merged) {}

    // The merged area over rect shows the frozen picture alone again (row copies).
    void RefreshFromScreen(const RECT& rect);
    // Merged = screen with the annotation over it, over rect.
    void ComposeAnnotation(const RECT& rect);
    // An intermediate update: the stroke's rows (annotation with the live stroke over it) go over
    // the freshly refreshed merged area; the annotation stays as it is.
    void ComposeLive(BoardContentsInterface::IStroke& stroke, const RECT& rect);
    // The final update: the stroke's rows go into the annotation and over the merged area.
    void ComposeFinal(BoardContentsInterface::IStroke& stroke, const RECT& rect);
    // The same with a drawable (benchmarks and replays).
    void ComposeDrawable(BoardContentsInterface::IDrawable& drawable, const RECT& rect, bool final);

    BoardContentsInterface::CBmpMerger& Merger() noexcept { return m_merger; }
    RECT Whole() const noexcept { return RECT{0, 0, m_merged.GetWidth(), m_merged.GetHeight()}; }

private:
    CLxBitmap& m_screen;
    CLxBitmap& m_annotation;
    CLxBitmap& m_merged;
    BoardContentsInterface::CBmpMerger m_merger;
};

// Copies rect of one 32-bit bitmap into another of the same size (row copies).
void CopyRect(CLxBitmap& to, const CLxBitmap& from, const RECT& rect);

}  // namespace ScreenLayer
