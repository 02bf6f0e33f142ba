/*
 * Turns 64-byte device reports into typed report records and builds the packets that go the other
 * way. OnInputReport joins frames in separate text and binary buffers; a last frame hands its
 * buffer to CompleteText or CompleteBinary, which test the CRC and call ParsePacket. That checks
 * the lengths a packet declares, fills a ReportBuilder on its stack and passes it through Emit to
 * the notify target. The fill counters carry the assembly from one report to the next, so frames
 * must arrive in order.
 */
#include "kv7_protocol.h"

#include <algorithm>
#include <cstring>

namespace kv7_hid_library {
namespace {

// Holds one entry per byte value for the reflected polynomial 0x8408, computed at compile time.
// Entry 0x80 shows the loop: seven shifts bring the set bit down to 1, the eighth shifts it out
// and leaves 0x8408.
struct CrcTable {
    uint16_t v[256];
    constexpr CrcTable() : v() {
        for (int i = 0; i < 256; ++i) {
            uint16_t r = static_cast<uint16_t>(i);
            for (int b = 0; b < 8; ++b)
                r = (r & 1) ? static_cast<uint16_t>((r >> 1) ^ 0x8408) : static_cast<uint16_t>(r >> 1);
            v[i] = r;
        }
    }
};
constexpr CrcTable kCrcTable;

uint16_t Word(const uint8_t* p, size_t at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); }

void PutWord(uint8_t* p, size_t at, uint16_t v) {
    p[at] = static_cast<uint8_t>(v & 0xFF);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Copies up to `count` bytes (at most room - 1) and terminates; optionally stops at a NUL.
void CopyText(char* dst, size_t room, const uint8_t* src, size_t count, bool stopAtNul) {
    // room must be at least 1, since room - 1 would wrap for 0. Longer text is cut silently: room
    // 254 keeps 253 of 300 bytes.
    size_t n = std::min(count, room - 1);
    size_t i = 0;
    for (; i < n; ++i) {
        if (stopAtNul && src[i] == 0) break;
        dst[i] = static_cast<char>(src[i]);
    }
    dst[i] = 0;
}

// Report record under construction: header and the largest payload a 512-byte packet can give.
struct ReportBuilder {
    // Makes 14 + 8 + 512 = 534 bytes. The longest payload ParsePacket builds is a PRV row: 512 -
    // 10 leaves 502 data bytes, plus 6 in front makes 508. A new packet kind must stay within the
    // 520 bytes behind the header.
    alignas(8) uint8_t bytes[sizeof(Kv7Report) + 8 + kAssemblyBuffer] = {};
    Kv7Report* header() { return reinterpret_cast<Kv7Report*>(bytes); }
    uint8_t* payload() { return bytes + sizeof(Kv7Report); }
    template <class T>
    T* as() {
        return reinterpret_cast<T*>(payload());
    }
    // Clears the whole buffer, so fields a packet doesn't supply read as zero even when one
    // builder serves several records. The stored size counts the header too: an OBJ record has 14
    // + 90 = 104.
    void Start(uint16_t type, uint16_t tick, const char partId[8], size_t payloadSize) {
        std::memset(bytes, 0, sizeof(bytes));
        Kv7Report* h = header();
        h->type = type;
        h->tick = tick;
        std::memcpy(h->partId, partId, 8);
        h->size = static_cast<uint16_t>(sizeof(Kv7Report) + payloadSize);
    }
};

}  // namespace

uint16_t Crc16X25(const uint8_t* data, size_t length) {
    uint16_t r = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        r = static_cast<uint16_t>((r >> 8) ^ kCrcTable.v[(r ^ data[i]) & 0xFF]);
    return r;
}

// The buffer needs two writable bytes past length. The complement and the low-byte-first order
// make the register end at 0xF0B8 when Kv7CrcMatches runs over data and CRC together.
size_t AppendCrc16(uint8_t* data, size_t length) {
    uint16_t crc = static_cast<uint16_t>(~Crc16X25(data, length));
    PutWord(data, length, crc);
    return length + 2;
}

bool Kv7CrcMatches(const uint8_t* packet, size_t length) {
    return length >= 2 && Crc16X25(packet, length) == kCrcResidue;
}

bool Kv7BuildTextPacket(const char* text, size_t length, uint8_t packetId, uint8_t* out,
                        uint16_t* packetLength) {
    // Around the text go 8 header bytes, a NUL and 2 CRC bytes, so 505 characters exactly fill the
    // 516-byte buffer.
    if (!text || !out || length > static_cast<size_t>(kMaxCommandText)) return false;
    PutWord(out, 0, kCommandCode);
    PutWord(out, 2, 0);
    out[4] = 0;
    out[5] = packetId;
    // The length field leaves out the NUL, but the CRC covers it: a text of 3 characters declares
    // 3, has its CRC at byte 12 and makes a packet of 14 bytes.
    PutWord(out, 6, static_cast<uint16_t>(length));
    std::memcpy(out + 8, text, length);
    out[8 + length] = 0;
    size_t total = AppendCrc16(out, 9 + length);
    if (packetLength) *packetLength = static_cast<uint16_t>(total);
    return true;
}

namespace {
// packetLength includes the CRC and may not exceed the 61 bytes of one frame. The cleared report
// supplies everything between code and CRC; a length of 6 means code, zero tick and CRC.
void BuildVersionReport(uint16_t code, size_t packetLength, uint8_t report[kReportLength]) {
    std::memset(report, 0, kReportLength);
    report[0] = 1;
    report[1] = FRAME_TEXT_LAST;
    report[2] = static_cast<uint8_t>(packetLength);
    uint8_t* p = report + 3;
    PutWord(p, 0, code);
    AppendCrc16(p, packetLength - 2);
}
}  // namespace

void Kv7BuildVersionProbe(uint16_t partBits, uint8_t report[kReportLength]) {
    // The sum acts as an OR, because part bits fill the top four bits and kinds the lower twelve:
    // 0x2000 + 0x104 is 0x2104.
    BuildVersionReport(static_cast<uint16_t>(partBits + PKT_VERSION_PROBE), 6, report);
}
void Kv7BuildVersionRequest(uint16_t partBits, uint8_t report[kReportLength]) {
    BuildVersionReport(static_cast<uint16_t>(partBits + PKT_VER), 33, report);
}
void Kv7BuildShortVersionRequest(uint16_t partBits, uint8_t report[kReportLength]) {
    BuildVersionReport(static_cast<uint16_t>(partBits + PKT_VERSION_ANSWER), 6, report);
}

// The name must be zero-padded, as the digit goes to the first zero at index 1 to 4. VER with
// 0xA000 becomes VER1-1; a four-letter name grows to 7 characters and the NUL, which fills the 8
// bytes exactly. Bits outside the four cases, such as the main module's, leave the name unchanged.
void AppendPartSuffix(char name[8], uint16_t partBits) {
    char digit;
    switch (partBits & 0xF000) {
        case 0x2000:
        case 0xA000: digit = '1'; break;
        case 0x4000:
        case 0xC000: digit = '2'; break;
        default: return;
    }
    int pos = 4;
    for (int i = 1; i <= 4; ++i) {
        if (name[i] == 0) {
            pos = i;
            break;
        }
    }
    name[pos++] = digit;
    if (partBits & PART_SUB) {
        name[pos++] = '-';
        name[pos++] = '1';
    }
    name[pos] = 0;
}

void CMmPkt::OnInputReport(const uint8_t* report, int length) {
    if (!report || length != kReportLength) return;
    const uint8_t type = report[1];
    const uint8_t n = report[2];
    switch (type) {
        case FRAME_TEXT_MORE:
        case FRAME_TEXT_LAST:
            // A length byte beyond the report's payload is as broken as an overflow.
            if (n > kFramePayload || m_textFill + n > kAssemblyBuffer) {
                // The frames collected so far are lost too. Later frames of the same packet start
                // in an empty buffer, and the length and CRC tests in CompleteText have to reject
                // that remainder.
                m_textFill = 0;
                return;
            }
            std::memcpy(m_text + m_textFill, report + 3, n);
            m_textFill = static_cast<uint16_t>(m_textFill + n);
            if (type == FRAME_TEXT_LAST) CompleteText();
            return;
        case FRAME_BINARY_MORE:
        case FRAME_BINARY_LAST:
            if (n > kFramePayload || m_binFill + n > kAssemblyBuffer) {
                // All three are reset together: a pending length left behind would make the next
                // header pass for image data.
                m_binFill = 0;
                m_pendingLength = 0;
                m_headerEnd = 0;
                return;
            }
            std::memcpy(m_bin + m_binFill, report + 3, n);
            m_binFill = static_cast<uint16_t>(m_binFill + n);
            if (type == FRAME_BINARY_LAST) CompleteBinary();
            return;
        default:
            m_textFill = 0;
            m_binFill = 0;
            m_pendingLength = 0;
            m_headerEnd = 0;
            return;
    }
}

void CMmPkt::CompleteText() {
    const size_t len = m_textFill;
    // Cleared before any return, so the next frame starts a new packet whatever becomes of this
    // one; the bytes in m_text stay in place for parsing.
    m_textFill = 0;
    if (len < 6) return;  // cannot hold code, tick and CRC
    const uint16_t code = Word(m_text, 0);
    if (code != kUncheckedDvcCode && !Kv7CrcMatches(m_text, len)) return;
    const uint16_t kind = code & 0x0FFF;
    // These kinds carry a packet id. IsWaitedId is asked first because its answer travels with the
    // report; OnWaitedId comes last, so the report is out before the wait is answered. ParsePacket
    // returns nothing, so OnWaitedId follows even when it dropped the packet.
    if (kind >= PKT_CMD && kind <= PKT_RSE) {
        if (len < 8) return;  // the packet id at byte 5 would lie in the CRC
        const uint8_t id = m_text[5];
        const bool waited = m_notify ? m_notify->IsWaitedId(id) : false;
        ParsePacket(m_text, len - 2, waited);
        if (waited && m_notify) m_notify->OnWaitedId(id);
    } else {
        // The main module's device state carries no CRC: all of it is the packet.
        ParsePacket(m_text, code == kUncheckedDvcCode ? len : len - 2, false);
        if (m_notify) m_notify->OnPacketCode(code);
    }
}

// Image packets come in two parts, each closed by a last frame: a header with CRC, then bare data.
// A nonzero m_pendingLength means a header is held. An IRD header with one range is 24 bytes plus
// CRC; the fill goes back to 24, so data lands directly behind the header, and a declared length
// of 100 is met when the second part ends at 124.
void CMmPkt::CompleteBinary() {
    if (m_pendingLength == 0) {
        const size_t len = m_binFill;
        if (len < 6 || !Kv7CrcMatches(m_bin, len)) {
            m_binFill = 0;
            m_headerEnd = 0;
            return;
        }
        const uint16_t code = Word(m_bin, 0);
        if (code & kImagePacketBit) {
            // Keep the header (without its CRC) and wait for the data part it declares.
            m_binFill = static_cast<uint16_t>(len - 2);
            m_headerEnd = m_binFill;
            m_pendingLength = Word(m_bin, 4);
            return;
        }
        ParsePacket(m_bin, len - 2, false);
        m_binFill = 0;
        m_headerEnd = 0;
        return;
    }
    const size_t len = m_binFill;
    // The data part has no CRC, so its exact length is the only test; one byte more or less loses
    // the header as well.
    const bool complete = len - m_headerEnd == m_pendingLength;
    m_pendingLength = 0;
    m_binFill = 0;
    m_headerEnd = 0;
    if (complete) ParsePacket(m_bin, len, false);
}

// Relies on ParsePacket having returned early for a null m_notify. The record lives on
// ParsePacket's stack and may be overwritten by the next one, so the target must copy what it
// keeps before returning.
void CMmPkt::Emit(const Kv7Report* report, bool waited) { m_notify->OnReport(report, waited); }

void CMmPkt::ParsePacket(const uint8_t* p, size_t length, bool waited) {
    // No real packet is longer than the assembly buffer, and every report record is sized for
    // that: a longer one (only a caller outside the assembler can hand it in) is dropped whole.
    if (!m_notify || !p || length < 4 || length > static_cast<size_t>(kAssemblyBuffer)) return;
    const uint16_t code = Word(p, 0);
    const uint16_t kind = code & 0x0FFF;
    const uint16_t part = code & 0xF000;
    const uint16_t tick = Word(p, 2);
    char name[8] = {};
    auto named = [&](const char* text, bool suffix) {
        std::memset(name, 0, sizeof(name));
        std::memcpy(name, text, std::strlen(text));
        if (suffix) AppendPartSuffix(name, part);
    };
    ReportBuilder r;

    switch (kind) {
        case PKT_VER: {
            if (length < 31) return;
            named("VER", true);
            r.Start(REPORT_VER, tick, name, sizeof(Kv7VerPayload));
            std::memcpy(r.payload(), p + 4, sizeof(Kv7VerPayload));
            Emit(r.header(), waited);
            return;
        }
        case PKT_VERSION_ANSWER: {
            named("VER", true);
            r.Start(REPORT_VER, tick, name, sizeof(Kv7VerPayload));
            // This answer carries the model number in the tick position; the other payload fields
            // stay zero.
            r.as<Kv7VerPayload>()->modelNumber = tick;
            Emit(r.header(), waited);
            return;
        }
        case PKT_VERSION_PROBE: m_notify->OnVersionProbeAnswer(part, tick); return;
        case PKT_OBJ: {
            if (length < 8) return;
            const uint16_t count = Word(p, 4);
            // The record has room for 11 ranges, but count passes on the device's number: 12
            // arrives as count 12 with 11 ranges, so consumers must bound their own loops.
            const size_t ranges = std::min<size_t>(count, 11);
            if (8 + 8 * ranges > length) return;
            named("OBJ", true);
            r.Start(REPORT_OBJ, tick, name, sizeof(Kv7ObjPayload));
            auto* obj = r.as<Kv7ObjPayload>();
            obj->count = count;
            for (size_t i = 0; i < ranges; ++i) {
                float s, e;
                // In the packet, start and end alternate, 8 bytes a pair; the record keeps two
                // arrays. memcpy is needed because a byte buffer promises no float alignment.
                std::memcpy(&s, p + 8 + 8 * i, 4);
                std::memcpy(&e, p + 12 + 8 * i, 4);
                std::memcpy(reinterpret_cast<uint8_t*>(obj->start) + 4 * i, &s, 4);
                std::memcpy(reinterpret_cast<uint8_t*>(obj->end) + 4 * i, &e, 4);
            }
            Emit(r.header(), waited);
            return;
        }
        case PKT_MSG: {
            if (length < 10) return;
            const uint16_t textLength = Word(p, 8);
            if (10 + static_cast<size_t>(textLength) > length) return;
            std::memset(name, 0, sizeof(name));
            std::memcpy(name, p + 4, 4);
            AppendPartSuffix(name, part);
            r.Start(REPORT_MSG, tick, name, sizeof(Kv7MsgPayload));
            CopyText(r.as<Kv7MsgPayload>()->text, sizeof(Kv7MsgPayload::text), p + 10, textLength, false);
            Emit(r.header(), waited);
            return;
        }
        case PKT_CMD: {
            if (length < 8) return;
            const uint16_t textLength = Word(p, 6);
            if (8 + static_cast<size_t>(textLength) > length) return;
            named("CMD", true);
            r.Start(REPORT_CMD, tick, name, sizeof(Kv7CmdPayload));
            auto* cmd = r.as<Kv7CmdPayload>();
            cmd->id = p[5];
            CopyText(cmd->text, sizeof(cmd->text), p + 8, textLength, false);
            Emit(r.header(), waited);
            return;
        }
        case PKT_RSP:
        case PKT_RSC:
        case PKT_RSE: {
            if (length < 8 || p[4] != 0) return;
            const uint16_t textLength = Word(p, 6);
            if (8 + static_cast<size_t>(textLength) > length) return;
            named(kind == PKT_RSP ? "RSP" : kind == PKT_RSC ? "RSC" : "RSE", true);
            r.Start(kind == PKT_RSE ? REPORT_RSE : REPORT_RSP, tick, name, sizeof(Kv7RspPayload));
            auto* rsp = r.as<Kv7RspPayload>();
            rsp->id = p[5];
            // RSP and RSC share one report type, and this field tells them apart: 0 marks an RSC.
            rsp->final = kind == PKT_RSC ? 0 : 1;
            CopyText(rsp->text, sizeof(rsp->text), p + 8, textLength, kind != PKT_RSE);
            Emit(r.header(), waited);
            return;
        }
        case PKT_STT: {
            if (length < 8) return;
            const uint16_t textLength = Word(p, 6);
            if (8 + static_cast<size_t>(textLength) > length) return;
            named("STT", true);
            r.Start(REPORT_STT, tick, name, sizeof(Kv7SttPayload));
            CopyText(r.as<Kv7SttPayload>()->text, sizeof(Kv7SttPayload::text), p + 8, textLength, false);
            Emit(r.header(), waited);
            return;
        }
        case PKT_TPT: {
            if (length < 8) return;
            const uint16_t count = Word(p, 4);
            // The bytes present bound the count: 512 hold at most 50 points, a payload of 504.
            if (8 + 10 * static_cast<size_t>(count) > length) return;
            named("TPT", false);
            r.Start(REPORT_TPT, tick, name, 4 + 10 * static_cast<size_t>(count));
            uint8_t* out = r.payload();
            PutWord(out, 0, Word(p, 6));
            PutWord(out, 2, count);
            std::memcpy(out + 4, p + 8, 10 * static_cast<size_t>(count));
            Emit(r.header(), waited);
            return;
        }
        case PKT_GST: {
            if (length < 26) return;
            const uint16_t textLength = Word(p, 24);
            if (26 + static_cast<size_t>(textLength) > length) return;
            named("GST", false);
            r.Start(REPORT_GST, tick, name, sizeof(Kv7GstPayload));
            uint8_t* out = r.payload();
            out[0] = p[4];
            out[1] = p[5];
            // Packet bytes 16 to 19 are left out of the record, so zoom moves from 20 to 12.
            std::memcpy(out + 2, p + 6, 10);   // mask, X, Y, Width, Height
            std::memcpy(out + 12, p + 20, 4);  // zoom
            CopyText(reinterpret_cast<char*>(out + 16), 242, p + 26, textLength, false);
            Emit(r.header(), waited);
            return;
        }
        case PKT_DVC: {
            // 28 is code, tick and the 24-byte payload. If CompleteText took two bytes off a
            // 0x1302 packet of this size, it would be dropped here.
            if (length < 28) return;
            named("DVC", false);
            r.Start(REPORT_DVC, tick, name, sizeof(Kv7DvcPayload));
            std::memcpy(r.payload(), p + 4, sizeof(Kv7DvcPayload));
            Emit(r.header(), waited);
            return;
        }
        case PKT_IRD:
        case PKT_ITD: {
            if (length < 20) return;
            const uint16_t chunk = Word(p, 4);
            const uint16_t total = Word(p, 6);
            const uint16_t offset = Word(p, 8);
            const uint16_t n = Word(p, 10);
            // The range table occupies one to ten 4-byte entries whatever n says, and that places
            // the data: n = 0 gives 24, n = 3 gives 32, n = 12 gives 60.
            const size_t k = std::clamp<size_t>(n, 1, 10);
            const size_t dataAt = 20 + 4 * k;
            if (dataAt + chunk > length) return;
            // A chunk that would land outside the block it belongs to is useless to every
            // consumer: it alone is dropped, the ranges of the packet still go out.
            if (static_cast<size_t>(offset) + chunk <= total) {
                const bool ird = kind == PKT_IRD;
                named(ird ? "IRD" : "ITD", true);
                r.Start(ird ? REPORT_IRD : REPORT_ITD, tick, name, 6 + static_cast<size_t>(chunk));
                uint8_t* out = r.payload();
                PutWord(out, 0, total);
                PutWord(out, 2, offset);
                PutWord(out, 4, chunk);
                std::memcpy(out + 6, p + dataAt, chunk);
                Emit(r.header(), waited);
            }

            named("OBC", true);
            r.Start(REPORT_OBC, tick, name, sizeof(Kv7ObcPayload));
            uint8_t* out = r.payload();
            PutWord(out, 0, n);
            std::memcpy(out + 2, p + 12, 8);
            Emit(r.header(), waited);

            named("DTC", true);
            r.Start(REPORT_DTC, tick, name, sizeof(Kv7DtcPayload));
            auto* dtc = r.as<Kv7DtcPayload>();
            dtc->count = n;
            // With n = 0 no range is copied, although the table still takes one entry. Ten entries
            // end at byte 60, within the dataAt already checked, so these reads stay inside the
            // packet.
            const size_t ranges = std::min<size_t>(n, 10);
            for (size_t i = 0; i < ranges; ++i) {
                uint32_t s = Word(p, 20 + 4 * i), e = Word(p, 22 + 4 * i);
                std::memcpy(reinterpret_cast<uint8_t*>(dtc->start) + 4 * i, &s, 4);
                std::memcpy(reinterpret_cast<uint8_t*>(dtc->end) + 4 * i, &e, 4);
            }
            Emit(r.header(), waited);
            return;
        }
        case PKT_PRV: {
            if (length < 10) return;
            const uint16_t rowLength = Word(p, 4);
            const uint16_t rows = Word(p, 6);
            // The bits pass through unchanged: 0xFFFF is row -1 to a reader that takes them as
            // signed 16-bit.
            const uint16_t row = Word(p, 8);  // signed: rows are counted from the middle
            if (10 + static_cast<size_t>(rowLength) > length) return;
            named("PRV", true);
            r.Start(REPORT_PRV, tick, name, 6 + static_cast<size_t>(rowLength));
            uint8_t* out = r.payload();
            PutWord(out, 0, rows);
            PutWord(out, 2, row);
            PutWord(out, 4, rowLength);
            std::memcpy(out + 6, p + 10, rowLength);
            Emit(r.header(), waited);
            return;
        }
        default: return;
    }
}

}  // namespace kv7_hid_library
