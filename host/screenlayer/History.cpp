/*
 * Keeps recent annotated screens in memory and writes pictures of them to disk as JPEG files. The
 * memory side copies the bitmaps it is given, so an entry does not depend on the caller's. The
 * disk side works in a fixed order: make the folder, delete old pictures, encode into memory, then
 * create a new file and fill it. The two sides share no state, and a failure on disk shows only as
 * an empty path.
 */
#include "History.h"

#include <objidl.h>
#include <shlobj.h>

#include <cstring>

#include <LxBoard/BoardContents.h>
#include <LxBoard/LxGdiplusUtil.h>

#include "LayerRules.h"
#include "lxcom/ptr.h"
#include "lxw/handles.h"

namespace ScreenLayer {

namespace bci = BoardContentsInterface;

// An entry is added even when a bitmap is missing or cannot be created; that member then stays
// uncreated, so readers must check IsCreated.
void CHostHistory::Add(CLxBitmap* annotation, CLxBitmap* background, int value) {
    auto entry = std::make_unique<CHistoryEntry>();
    if (annotation && annotation->IsCreated() &&
        entry->annotation.Create(annotation->GetWidth(), annotation->GetHeight(), 32)) {
        RECT all{0, 0, annotation->GetWidth(), annotation->GetHeight()};
        entry->annotation.FillAlphaBitmap(all, *annotation, POINT{0, 0}, 255, TRUE);  // keeps the alpha
    }
    if (background && background->IsCreated() &&
        entry->background.Create(background->GetWidth(), background->GetHeight(),
                                 background->GetBitCount())) {
        // One block copy is enough because both bitmaps have the same width, height and bit count,
        // and so the same stride.
        std::memcpy(entry->background.GetBits(), background->GetBits(),
                    static_cast<std::size_t>(background->GetStride()) * background->GetHeight());
    }
    entry->value = value;
    // The thumbnail is composed in a 32-bit scratch copy, which leaves the stored background free
    // of strokes. Backgrounds of other depths get no thumbnail.
    if (entry->background.IsCreated() && entry->background.GetBitCount() == 32) {
        const int w = entry->background.GetWidth(), h = entry->background.GetHeight();
        CLxBitmap composed;
        if (composed.Create(w, h, 32)) {
            std::memcpy(composed.GetBits(), entry->background.GetBits(),
                        static_cast<std::size_t>(composed.GetStride()) * h);
            if (entry->annotation.IsCreated()) {
                bci::CBmpMerger merger;
                merger.InitDst(&composed);
                RECT all{0, 0, w, h};
                bci::Stroke::CStrokeDoNothing::Drawable copier(nullptr);
                copier.Draw(0, &all, &entry->annotation, &bci::CBmpMerger::SolidDst, &merger, 0);
            }
            const SIZE t = ThumbnailSize(w, h);
            if (t.cx > 0 && t.cy > 0 && entry->thumbnail.Create(t.cx, t.cy, 32)) {
                entry->thumbnail.DrawDC(RECT{0, 0, t.cx, t.cy}, composed.GetDC(), RECT{0, 0, w, h},
                                        0xFFFFFFFF, 255, FALSE);
            }
        }
    }
    // Newest goes to index 0, so every older index shifts by one and an eleventh entry pushes out
    // the oldest. The entries themselves do not move: a pointer from Get holds until its entry is
    // dropped or removed.
    m_entries.insert(m_entries.begin(), std::move(entry));
    if (m_entries.size() > static_cast<std::size_t>(kMaxEntries)) m_entries.resize(kMaxEntries);
}

void CHostHistory::Remove(int index) {
    if (index >= 0 && index < GetCount()) m_entries.erase(m_entries.begin() + index);
}

CHistoryEntry* CHostHistory::Get(int index) const noexcept {
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].get() : nullptr;
}

std::wstring HistoryFolder() {
    wchar_t documents[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
        return {};
    return std::wstring(documents) + L"\\Scribora\\History";
}

namespace {

// One day in FILETIME units of 100 ns: 86,400 seconds times 10,000,000.
constexpr ULONGLONG kDay100ns = 864000000000ull;

ULONGLONG ToUll(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void Prune(const std::wstring& folder, int days) {
    std::vector<HistoryFileFact> facts;
    WIN32_FIND_DATAW fd;
    const lxw::unique_find find(::FindFirstFileW((folder + L"\\*.jpg").c_str(), &fd));
    if (!find) return;
    FILETIME nowUtc;
    ::GetSystemTimeAsFileTime(&nowUtc);
    FILETIME nowLocal;
    ::FileTimeToLocalFileTime(&nowUtc, &nowLocal);
    do {
        // An age of -1 means unknown and remains for directories and for files whose creation time
        // cannot be read.
        HistoryFileFact fact{fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, -1};
        if (!fact.directory) {
            const lxw::unique_file f(::CreateFileW((folder + L"\\" + fd.cFileName).c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                   nullptr, OPEN_EXISTING, 0, nullptr));
            if (f) {
                FILETIME created, local;
                if (::GetFileTime(f.get(), &created, nullptr, nullptr) &&
                    ::FileTimeToLocalFileTime(&created, &local)) {
                    const ULONGLONG now = ToUll(nowLocal), then = ToUll(local);
                    // Whole days, rounded down: 47 hours count as 1. The comparison comes first
                    // because the subtraction is unsigned and a creation time in the future would
                    // wrap to a huge age; it gives 0 instead.
                    fact.ageDays = now > then ? static_cast<int>((now - then) / kDay100ns) : 0;
                }
            }
        }
        facts.push_back(std::move(fact));
    } while (::FindNextFileW(find.get(), &fd));
    // Deleting waits until the listing is finished and each file's handle is closed.
    for (const std::wstring& name : HistoryFilesToPrune(facts, days))
        ::DeleteFileW((folder + L"\\" + name).c_str());
}

}  // namespace

std::wstring WriteHistoryFile(CLxBitmap& picture, int days, const std::wstring& folder) {
    if (folder.empty() || !picture.IsCreated()) return {};
    // Missing parent folders are created too, and a folder that already exists is no failure.
    const int made = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return {};
    Prune(folder, days);

    // Encode first, into memory: the file is then created only when there is a picture to put
    // in it, and created exclusively, so an existing history picture is never overwritten.
    lxcom::ComPtr<IStream> memory;
    // TRUE makes the stream own its memory, so the handle taken from it below must not be freed
    // here and is good only while the stream lives.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, memory.put()))) return {};
    CLxGdiplusUtil util;
    const GUID& jpeg = CLxGdiplusUtil::CGdiplus::GetJpgCodecID();
    const bool encoded = util.Save(memory.get(), jpeg, picture, 100) != FALSE;
    HGLOBAL global = nullptr;
    STATSTG stat{};
    std::wstring written;
    if (encoded && SUCCEEDED(::GetHGlobalFromStream(memory.get(), &global)) &&
        SUCCEEDED(memory->Stat(&stat, STATFLAG_NONAME))) {
        // The length comes from the stream, as the memory block behind it can be larger than the
        // data written.
        const DWORD bytes = static_cast<DWORD>(stat.cbSize.QuadPart);
        SYSTEMTIME st;
        ::GetLocalTime(&st);
        const LocalTime t{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
        // The time is read once, so only the sequence number changes between tries. A taken name
        // moves on to the next; another error ends the loop, and after 99 taken names the result
        // is empty.
        for (int sequence = 1; sequence <= 99 && written.empty(); ++sequence) {
            const std::wstring path = folder + L"\\" + HistoryFileName(t, sequence);
            lxw::unique_file f(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!f) {
                if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)
                    continue;
                break;
            }
            const void* data = ::GlobalLock(global);
            DWORD done = 0;
            const bool ok = data && ::WriteFile(f.get(), data, bytes, &done, nullptr) && done == bytes;
            if (data) ::GlobalUnlock(global);
            // The file was opened without sharing, so it must be closed before a partly written
            // one can be deleted.
            f.reset();
            if (ok)
                written = path;
            else
                ::DeleteFileW(path.c_str());
            break;
        }
    }
    return written;
}

}  // namespace ScreenLayer
