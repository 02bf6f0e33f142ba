#pragma once
// The host's history of annotated screens (at most 10 in memory, newest first) and the history
// picture files under Documents\Scribora\History.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <LxBoard/LxBitmap.h>

namespace ScreenLayer {

// One annotated screen kept by the host.
struct CHistoryEntry {
    CLxBitmap annotation;  // 32 bits with alpha
    CLxBitmap background;  // byte-exact copy of the frozen picture
    CLxBitmap thumbnail;   // background with annotation, longer side at most 150
    int value = -1;        // the layer's fill value
};

class CHostHistory {
public:
    static constexpr int kMaxEntries = 10;
    void Add(CLxBitmap* annotation, CLxBitmap* background, int value);
    void Remove(int index);
    int GetCount() const noexcept { return static_cast<int>(m_entries.size()); }
    // Null for an index that names no entry.
    CHistoryEntry* Get(int index) const noexcept;

private:
    std::vector<std::unique_ptr<CHistoryEntry>> m_entries;
};

// Documents\Scribora\History (not created).
std::wstring HistoryFolder();
// Deletes history pictures at least `days` old from the folder, and writes the picture as JPEG
// (quality 100) under a name of the local time; a later picture of the same second gets a
// numbered name instead of being dropped. GDI+ must be started. The written path, or empty.
std::wstring WriteHistoryFile(CLxBitmap& picture, int days, const std::wstring& folder = HistoryFolder());

}  // namespace ScreenLayer
