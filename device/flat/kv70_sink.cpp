/*
 * Turns one raw report record into at most one call on the sink. The header is checked first, then
 * the body is decoded by type; a body too short for its type ends the dispatch silently, as does
 * an unknown type. Payload numbers are copied to locals or put together from bytes because the
 * packed record promises no alignment, while chunks, rows and touch points go on as pointers into
 * the record itself.
 */
#include "kv70_sink.h"

#include <cstddef>
#include <cstring>
#include <string>

using namespace kv7_hid_library;

namespace kv70flat {
namespace {

// Texts of the record are NUL-terminated within their room by the parser; a record from
// elsewhere is read only up to its end.
std::string TextAt(const uint8_t* at, size_t room) {
    size_t n = 0;
    while (n < room && at[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(at), n);
}

// Low byte first, read bytewise so that p may be odd: bytes 34 12 give 0x1234.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

void Kv70DispatchReport(const Kv7Report* report, size_t available, const char* path, IKv70ReportSink* sink) {
    if (!report || !sink || available < sizeof(Kv7Report)) return;
    const size_t size = report->size;
    // The declared size includes the header; a smaller value would make the subtraction for length
    // wrap around to a huge number.
    if (size < sizeof(Kv7Report) || size > available) return;
    // One zeroed byte beyond the field ends the part id even when it fills the field.
    char partId[sizeof(report->partId) + 1] = {};
    std::memcpy(partId, report->partId, sizeof(report->partId));
    const uint8_t* body = reinterpret_cast<const uint8_t*>(report) + sizeof(Kv7Report);
    const size_t length = size - sizeof(Kv7Report);
    const uint16_t tick = report->tick;
    switch (static_cast<int16_t>(report->type)) {
        // The temporary string lives until the call returns, so its c_str() holds for the sink's
        // whole operation.
        case REPORT_MSG: sink->OnMSG(path, tick, partId, TextAt(body, length).c_str()); return;
        case REPORT_OBJ: {
            if (length < sizeof(Kv7ObjPayload)) return;
            float starts[11], ends[11];  // aligned copies of the packed record's arrays
            std::memcpy(starts, body + offsetof(Kv7ObjPayload, start), sizeof(starts));
            std::memcpy(ends, body + offsetof(Kv7ObjPayload, end), sizeof(ends));
            sink->OnOBJ(path, tick, partId, starts, ends, Word(body), 11);
            return;
        }
        case REPORT_OBC: {
            if (length < sizeof(Kv7ObcPayload)) return;
            float start, end;
            std::memcpy(&start, body + offsetof(Kv7ObcPayload, start), sizeof(start));
            std::memcpy(&end, body + offsetof(Kv7ObcPayload, end), sizeof(end));
            sink->OnOBC(path, tick, partId, &start, &end, Word(body), 1);
            return;
        }
        case REPORT_DTC: {
            if (length < sizeof(Kv7DtcPayload)) return;
            int32_t starts[10], ends[10];
            std::memcpy(starts, body + offsetof(Kv7DtcPayload, start), sizeof(starts));
            std::memcpy(ends, body + offsetof(Kv7DtcPayload, end), sizeof(ends));
            sink->OnDTC(path, tick, partId, starts, ends, Word(body), 10);
            return;
        }
        case REPORT_IRD:
        case REPORT_ITD:
        case REPORT_PRV: {
            if (length < 6) return;
            const int16_t a = static_cast<int16_t>(Word(body)), b = static_cast<int16_t>(Word(body + 2));
            const int16_t n = static_cast<int16_t>(Word(body + 4));
            // A negative n must be refused before the cast turns it into a huge size. With a
            // length of 70, n may be at most 64.
            if (n < 0 || 6 + static_cast<size_t>(n) > length) return;
            if (report->type == REPORT_IRD) sink->OnIRD(path, tick, partId, a, b, body + 6, n);
            if (report->type == REPORT_ITD) sink->OnITD(path, tick, partId, a, b, body + 6, n);
            if (report->type == REPORT_PRV) sink->OnPRV(path, tick, partId, a, b, body + 6, n);
            return;
        }
        case REPORT_CMD: {
            if (length < 2) return;
            sink->OnCMD(path, tick, partId, Word(body), TextAt(body + 2, length - 2).c_str());
            return;
        }
        case REPORT_RSP:
        // Both types reach the same operation, so the sink cannot tell them apart.
        case REPORT_RSE: {
            if (length < 3) return;
            sink->OnRSP(path, tick, partId, Word(body), body[2], TextAt(body + 3, length - 3).c_str());
            return;
        }
        case REPORT_STT: sink->OnSTT(path, tick, partId, TextAt(body, length).c_str()); return;
        case REPORT_DVC: {
            if (length < sizeof(Kv70DevicePacket)) return;
            Kv70DevicePacket packet;
            std::memcpy(&packet, body, sizeof(packet));
            sink->OnDVC(path, tick, partId, &packet);
            return;
        }
        case REPORT_TPT: {
            if (length < 4) return;
            const int16_t guess = static_cast<int16_t>(Word(body));
            const int16_t count = static_cast<int16_t>(Word(body + 2));
            // Ten bytes a point after two leading words: three points need 34 bytes. A zero or
            // negative count passes unchecked to the sink, which must then read no points.
            if (count > 0 && 4 + 10 * static_cast<size_t>(count) > length) return;
            sink->OnTPT(path, tick, count, guess, body + 4);
            return;
        }
        case REPORT_GST: {
            if (length < sizeof(Kv7GstPayload)) return;
            Kv7GstPayload p;
            std::memcpy(&p, body, sizeof(p));
            // Ends the message within its array even when the record fills it without a NUL, at
            // the cost of the last character.
            p.message[sizeof(p.message) - 1] = 0;
            sink->OnGST(path, tick, p);
            return;
        }
        case REPORT_VER: {
            if (length < 8) return;
            int16_t words[4];
            std::memcpy(words, body, sizeof(words));
            sink->OnVER(path, tick, partId, words);
            return;
        }
        default: return;
    }
}

}  // namespace kv70flat
