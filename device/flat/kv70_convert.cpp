/*
 * Turns decoded device reports into the records of a flat callback table and calls the matching
 * callback, if one is set, with UserData last. On the way it scales coordinates to the target
 * monitor, joins chunks and rows, and widens ranges. State is kept between reports: touch
 * contacts, rows of the side-view image, data blocks per camera and range buffers. These buffers
 * stay the converter's own and a later report of the same kind may overwrite them, so a callback
 * must copy what it wants to keep. The code takes no lock of its own.
 */
#include "kv70_convert.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace kv7_hid_library;

namespace kv70flat {
namespace {

constexpr int kMaxDataBlock = 2048;

// Gray bytes to pixels with blue, green and red equal and alpha 0, sixteen at a time where the
// processor has SSE2 (every x86-64 one).
void GrayToPixels(const uint8_t* gray, uint32_t* pixels, int count) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= count; j += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + j));
        // Interleaving the pairs g,g with the pairs g,0 gives the bytes g,g,g,0, one pixel in
        // memory order: gray 0x80 becomes 0x00808080.
        const __m128i gg0 = _mm_unpacklo_epi8(g, g), gg1 = _mm_unpackhi_epi8(g, g);
        const __m128i g00 = _mm_unpacklo_epi8(g, zero), g01 = _mm_unpackhi_epi8(g, zero);
        auto* out = reinterpret_cast<__m128i*>(pixels + j);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(gg0, g00));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(gg0, g00));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(gg1, g01));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(gg1, g01));
    }
#endif
    for (; j < count; ++j) {
        const uint32_t v = gray[j];
        pixels[j] = v | (v << 8) | (v << 16);
    }
}

}  // namespace

// Frees the old image before allocating, so after a failure the store is empty with size 0 by 0,
// never the old picture under a new size. Lack of memory ends in false, not in an exception.
bool CKv70HeapPixels::Create(int width, int height) {
    Destroy();
    if (width <= 0 || height <= 0) return false;
    try {
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (...) {
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CKv70HeapPixels::Destroy() {
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_width = m_height = 0;
}

// Maps 0..32768 onto the monitor and rounds down. On a monitor 1920 wide with left 100, x 16384
// becomes 960 + 100 = 1060, while a width of 16384 becomes 960, since sizes get no offset. In any
// other coordinate mode the values pass through unchanged.
Kv70Scaled Kv70ScaleToMonitor(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                              const Kv70MonitorArea& area, int32_t coordinateMode) {
    if (coordinateMode != Kv70ScreenCoordinate) return {x, y, width, height};
    // 64-bit products: a monitor wider than 32767 pixels would overflow 32 bits.
    auto scale = [](uint16_t v, int32_t size) { return static_cast<int32_t>(int64_t{v} * size / 32768); };
    return {scale(x, area.width) + area.left, scale(y, area.height) + area.top, scale(width, area.width),
            scale(height, area.height)};
}

// The fourth character is a digit counted from 1, so 1 gives index 0. A character below 1 wraps to
// a large number, and partId must be readable up to there.
uint8_t Kv70PartIndex(const char* partId) { return static_cast<uint8_t>(partId[3] - '1'); }

int Kv70SideViewCameraOf(const char* partId) {
    const int camera = Kv70PartIndex(partId);
    // The sub camera's suffix follows the digit: a sub camera's rows never join its main camera's.
    const bool sub = partId[3] && partId[4] == '-' && partId[5] == '1';
    // A 2 as fourth character gives camera 1, and with -1 behind it camera 3. The tests above run
    // in order, so a NUL in the fourth or fifth place ends them before anything behind it is read.
    return sub ? camera + 2 : camera;
}

CKv70ReportConverter::CKv70ReportConverter(std::unique_ptr<IKv70PixelStore> image, TargetMonitor target)
    : m_image(std::move(image)), m_target(std::move(target)) {}

void CKv70ReportConverter::SelectSideViewCamera(int camera) {
    m_sideViewCamera = camera;
    // Rows counted so far belong to the camera selected before; without this, one picture could
    // mix rows of two cameras.
    DropRowMarks();
}

void CKv70ReportConverter::OnOpen(const char* path) {
    if (m_callbacks.OnOpen) m_callbacks.OnOpen(path, m_callbacks.UserData);
}

void CKv70ReportConverter::OnClose(const char* path) {
    if (m_callbacks.OnClose) m_callbacks.OnClose(path, m_callbacks.UserData);
}

void CKv70ReportConverter::OnFirmwareDownload(const char* path, bool downloading) {
    if (m_callbacks.OnFirmwareDownload)
        m_callbacks.OnFirmwareDownload(path, downloading ? 1 : 0, m_callbacks.UserData);
}

void CKv70ReportConverter::OnMSG(const char* path, uint16_t tick, const char* partId, const char* text) {
    if (m_callbacks.OnMSG) m_callbacks.OnMSG(path, tick, partId, text, m_callbacks.UserData);
}

void CKv70ReportConverter::OnCMD(const char* path, uint16_t tick, const char* partId, uint16_t id,
                                 const char* text) {
    if (m_callbacks.OnCMD) m_callbacks.OnCMD(path, tick, partId, id, text, m_callbacks.UserData);
}

void CKv70ReportConverter::OnRSP(const char* path, uint16_t tick, const char* partId, uint16_t id,
                                 uint8_t isFinal, const char* text) {
    if (m_callbacks.OnRSP) m_callbacks.OnRSP(path, tick, partId, id, isFinal, text, m_callbacks.UserData);
}

void CKv70ReportConverter::OnDVC(const char* path, uint16_t tick, const char* partId,
                                 const Kv70DevicePacket* packet) {
    if (!m_callbacks.OnDVC) return;
    const Kv70DevicePacket copy = *packet;
    m_callbacks.OnDVC(path, tick, partId, copy.Flag, &copy, m_callbacks.UserData);
}

void CKv70ReportConverter::OnVER(const char* path, uint16_t tick, const char* partId, const int16_t* words) {
    if (!m_callbacks.OnVER) return;
    // The two middle words change places: words 1, 2, 3, 4 fill the record as 1, 3, 2, 4.
    const Kv70VersionInfo version{words[0], words[2], words[1], words[3]};
    m_callbacks.OnVER(path, tick, partId, &version, m_callbacks.UserData);
}

// ---- touch points and gestures ----------------------------------------------------------------

void CKv70ReportConverter::OnTPT(const char* path, uint16_t tick, int16_t count, int16_t guessObjCount,
                                 const uint8_t* points) {
    if (count <= 0) return;
    const Kv70MonitorArea area = m_target ? m_target() : Kv70MonitorArea{};
    const size_t n = static_cast<size_t>(count);
    auto word = [points](size_t record, size_t field) {
        // Each point is a record of 10 bytes holding five words, low byte first: x, y, width,
        // height and state. The caller must supply 10 bytes for every counted point.
        const uint8_t* p = points + 10 * record + 2 * field;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    };
    // Point 0 carries the highest state of the others (none: 0).
    uint16_t highest = 0;
    for (size_t i = 1; i < n; ++i) highest = std::max(highest, word(i, 4));
    // Only grows: a contact beyond the count of a shorter report keeps its state for the next
    // report that includes it.
    if (m_contacts.size() < n) m_contacts.resize(n);
    m_points.resize(n);
    bool changed = false;
    for (size_t i = 0; i < n; ++i) {
        const int32_t s = i == 0 ? highest : word(i, 4);
        uint16_t x = word(i, 0), y = word(i, 1), w = word(i, 2), h = word(i, 3);
        Contact& c = m_contacts[i];
        int32_t flag = Kv70TouchUp;
        auto remember = [&] {
            c.x = x;
            c.y = y;
            c.width = w;
            c.height = h;
        };
        // The flag comes from comparing with the last state: 0, 2, 2, 0 gives up, down, move, up.
        // A change to a nonzero state other than 2 is stored without setting changed.
        if (s != c.state) {
            c.state = s;
            if (s == 0) {
                // Lifted: reported where the contact was last seen.
                x = static_cast<uint16_t>(c.x);
                y = static_cast<uint16_t>(c.y);
                w = static_cast<uint16_t>(c.width);
                h = static_cast<uint16_t>(c.height);
                changed = true;
            } else if (s == 2) {
                flag = Kv70TouchDown;
                remember();
                changed = true;
            }
        } else if (s != 0) {
            flag = Kv70TouchMove;
            remember();
            changed = true;
        }
        const Kv70Scaled v = Kv70ScaleToMonitor(x, y, w, h, area, m_coordinateMode);
        m_points[i] = Kv70TouchPoint{v.x, v.y, v.width, v.height, flag};
    }
    // Idle points alone make no callback. The test comes after the loop so that contacts are
    // followed even while no callback is set.
    if (!changed || !m_callbacks.OnTPT) return;
    const Kv70TouchPoints record{static_cast<uint16_t>(n), m_points.data()};
    m_callbacks.OnTPT(path, tick, guessObjCount, &record, m_callbacks.UserData);
}

void CKv70ReportConverter::OnGST(const char* path, uint16_t tick, const Kv7GstPayload& g) {
    if (!m_callbacks.OnGST) return;
    const Kv70MonitorArea area = m_target ? m_target() : Kv70MonitorArea{};
    const Kv70Scaled v = Kv70ScaleToMonitor(g.x, g.y, g.width, g.height, area, m_coordinateMode);
    Kv70Gesture out{};
    out.GroupId = g.groupId;
    // One field carries two things: 0x85 gives gesture 5 here and, through bit 7, IsZoom 1 below.
    out.Gesture = g.gesture & 0x3F;
    out.FeasibleGestureMask = g.feasibleGestureMask;
    out.X = v.x;
    out.Y = v.y;
    out.Width = v.width;
    out.Height = v.height;
    out.Zoom = g.zoom;
    // The record holds 99 characters and the NUL; a longer message is cut there.
    size_t length = 0;
    while (length < sizeof(g.message) && g.message[length]) ++length;
    length = std::min(length, sizeof(out.Message) - 1);
    std::memcpy(out.Message, g.message, length);
    out.Message[length] = 0;
    out.IsZoom = (g.gesture & 0x80) ? 1 : 0;
    m_callbacks.OnGST(path, tick, &out, m_callbacks.UserData);
}

// ---- side-view image ----------------------------------------------------------------------------

void CKv70ReportConverter::OnPRV(const char* path, uint16_t tick, const char* partId, int16_t rowCount,
                                 int16_t rowIndex, const uint8_t* row, int16_t rowLength) {
    if (Kv70SideViewCameraOf(partId) != m_sideViewCamera || !m_image) return;
    // A new size starts a new image. The marks are cleared before Create, so a failure cannot
    // leave rows of the old size counted.
    if (!m_image->Bits() || m_image->Width() != rowLength || m_image->Height() != rowCount) {
        m_rowMarks.clear();
        if (!m_image->Create(rowLength, rowCount)) return;
    }
    if (m_rowMarks.empty()) {
        m_rowMarks.assign(static_cast<size_t>(rowCount), 0);
        m_rowsMarked = 0;
    }
    // rowIndex counts from the middle: with 480 rows, index 239 goes to memory row 0 and -240 to
    // row 479. Anything outside is dropped before it can index the marks or the pixels.
    const int memoryRow = (rowCount - 1) / 2 - rowIndex;
    if (memoryRow < 0 || memoryRow >= rowCount) return;
    uint8_t& mark = m_rowMarks[static_cast<size_t>(memoryRow)];
    // A row sent twice overwrites its pixels but counts once, so the picture is complete only when
    // every row has come.
    if (!mark) ++m_rowsMarked;
    mark = 1;
    GrayToPixels(row, m_image->Bits() + static_cast<size_t>(memoryRow) * static_cast<size_t>(rowLength),
                 rowLength);
    if (m_rowsMarked < m_rowMarks.size() || !m_callbacks.OnPRV) return;
    std::fill(m_rowMarks.begin(), m_rowMarks.end(), 0);
    m_rowsMarked = 0;
    m_callbacks.OnPRV(path, tick, partId, m_image->Width(), m_image->Height(), 32, m_image->Bits(),
                      m_callbacks.UserData);
}

// ---- image data ---------------------------------------------------------------------------------

void CKv70ReportConverter::Assemble(DataSlots& slots, bool ird, const char* path, uint16_t tick,
                                    const char* partId, int16_t totalLength, int16_t offset,
                                    const uint8_t* chunk, int16_t chunkLength) {
    if (chunkLength <= 0 || totalLength <= 0 || totalLength > kMaxDataBlock) return;
    if (static_cast<unsigned char>(partId[3]) < '1') return;  // no camera digit
    const uint8_t slot = Kv70PartIndex(partId);
    if (slots.blocks.size() < static_cast<size_t>(slot) + 1)
        slots.blocks.resize(static_cast<size_t>(slot) + 1);
    std::vector<uint8_t>& block = slots.blocks[slot];
    // A change of length starts the block again from zeros; with the same length the bytes of the
    // previous block stay until chunks cover them.
    if (block.size() != static_cast<size_t>(totalLength)) block.assign(static_cast<size_t>(totalLength), 0);
    if (offset < 0 || offset + chunkLength > totalLength) return;
    std::memcpy(block.data() + offset, chunk, static_cast<size_t>(chunkLength));
    // The chunk that reaches the end triggers the callback, without a count of the others: for
    // 1000 bytes in two halves, 500 + 500 = 1000 does it at the second. The end chunk therefore
    // has to come last.
    if (offset + chunkLength != totalLength) return;
    auto callback = ird ? m_callbacks.OnIRD : m_callbacks.OnITD;
    if (callback)
        callback(path, tick, partId, slot, static_cast<uint16_t>(totalLength), block.data(),
                 m_callbacks.UserData);
}

void CKv70ReportConverter::OnIRD(const char* path, uint16_t tick, const char* partId, int16_t totalLength,
                                 int16_t offset, const uint8_t* chunk, int16_t chunkLength) {
    // IRD and ITD keep separate slots, so chunks of the two kinds may alternate for one camera
    // without mixing.
    Assemble(m_ird, true, path, tick, partId, totalLength, offset, chunk, chunkLength);
}

void CKv70ReportConverter::OnITD(const char* path, uint16_t tick, const char* partId, int16_t totalLength,
                                 int16_t offset, const uint8_t* chunk, int16_t chunkLength) {
    Assemble(m_itd, false, path, tick, partId, totalLength, offset, chunk, chunkLength);
}

// ---- ranges -------------------------------------------------------------------------------------

template <class Range, class Value>
const Range* CKv70ReportConverter::Widen(RangeBuffer<Range>& buffer, size_t minimum, Value unset,
                                         const Value* starts, const Value* ends, uint16_t count, int held) {
    // New entries come zeroed; only a larger count grows the buffer.
    if (buffer.entries.empty())
        buffer.entries.resize(std::max<size_t>(count, minimum));
    else if (count > buffer.entries.size())
        buffer.entries.resize(count);
    // Every entry is marked unset first, so ranges from an earlier, longer report do not show up
    // as current; their end values stay as they were.
    for (Range& r : buffer.entries) r.start = unset;
    // The arrays may carry fewer values than the report counts: with count 6 and held 4, entries 4
    // and 5 keep the unset start.
    const size_t n = std::min({static_cast<size_t>(count), buffer.entries.size(), static_cast<size_t>(held)});
    for (size_t i = 0; i < n; ++i) {
        buffer.entries[i].start = starts[i];
        buffer.entries[i].end = ends[i];
    }
    return buffer.entries.data();
}

void CKv70ReportConverter::OnOBJ(const char* path, uint16_t tick, const char* partId, const float* starts,
                                 const float* ends, uint16_t count, int held) {
    if (!partId[0]) return;
    const Kv70RangeF* ranges = Widen(m_obj, 4, -1.0f, starts, ends, count, held);
    // The report's own count is passed, not the buffer size; Widen makes sure that at least that
    // many entries exist.
    if (m_callbacks.OnOBJ)
        m_callbacks.OnOBJ(path, tick, partId, Kv70PartIndex(partId), ranges, count, m_callbacks.UserData);
}

void CKv70ReportConverter::OnOBC(const char* path, uint16_t tick, const char* partId, const float* starts,
                                 const float* ends, uint16_t count, int held) {
    if (!partId[0]) return;
    const Kv70RangeF* ranges = Widen(m_obc, 4, -1.0f, starts, ends, count, held);
    if (m_callbacks.OnOBC)
        m_callbacks.OnOBC(path, tick, partId, Kv70PartIndex(partId), ranges, count, m_callbacks.UserData);
}

void CKv70ReportConverter::OnDTC(const char* path, uint16_t tick, const char* partId, const int32_t* starts,
                                 const int32_t* ends, uint16_t count, int held) {
    if (!partId[0]) return;
    const Kv70RangeI* ranges = Widen(m_dtc, 3, int32_t{-1}, starts, ends, count, held);
    if (m_callbacks.OnDTC)
        m_callbacks.OnDTC(path, tick, partId, Kv70PartIndex(partId), ranges, count, m_callbacks.UserData);
}

}  // namespace kv70flat
