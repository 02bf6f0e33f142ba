/*
 * Checks both directions of the kv7 HID protocol without a device. For the outgoing side, the
 * library's builders make packets that are split into 64-byte reports and compared byte for byte.
 * For the incoming side, Packet and Frames build input by hand, Feed pushes it through a CMmPkt,
 * and a Recorder stores what the callbacks deliver. A CMmPkt keeps its assembly buffers between
 * reports, so in tests that reuse one the order of the feeds matters, and each step relies on what
 * the one before it left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kv7_protocol.h"

using namespace kv7_hid_library;

namespace {

using Bytes = std::vector<uint8_t>;

// Bit-by-bit CRC-16/X-25, independent of the library's table.
uint16_t ReferenceCrc(const Bytes& data) {
    // The register starts at all ones and shifts right, so 0x8408 is the polynomial in
    // bit-reversed form.
    uint16_t r = 0xFFFF;
    for (uint8_t b : data) {
        r ^= b;
        for (int i = 0; i < 8; ++i) r = (r & 1) ? (r >> 1) ^ 0x8408 : r >> 1;
    }
    // The complement belongs to the value sent on the wire. Crc16X25 returns the register before
    // this step, which is why the check vector test inverts its result.
    return static_cast<uint16_t>(~r);
}

// Low byte first, the order of 16-bit fields on the wire: 0x1007 becomes 07 10.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
// Copies the float's bytes in the host's order, so the packets match the wire only on a
// little-endian machine.
void PutF(Bytes& b, float f) {
    uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    b.insert(b.end(), raw, raw + 4);
}

// Lays out a packet as code, tick, body and CRC, giving body size + 6 bytes, or + 4 without the
// CRC.
Bytes Packet(uint16_t code, uint16_t tick, const Bytes& body, bool withCrc = true) {
    Bytes p;
    Put16(p, code);
    Put16(p, tick);
    p.insert(p.end(), body.begin(), body.end());
    // The CRC argument is computed before Put16 appends anything, so it covers the code, tick and
    // body but not itself.
    if (withCrc) Put16(p, ReferenceCrc(p));
    return p;
}

// Splits a packet as the device would: report id 1, a type byte, a length byte and up to 61 packet
// bytes, zero-filled to 64. The loop body runs before its test, so an empty packet still gives one
// report with length 0. Passing last = false leaves the packet open even after its final piece.
std::vector<Bytes> Frames(const Bytes& packet, bool binary, bool last = true) {
    std::vector<Bytes> reports;
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(61, packet.size() - at);
        bool end = at + n == packet.size();
        Bytes r(64, 0);
        r[0] = 1;
        // Bit 7 marks the binary stream and bit 0 the closing report, so the type is 0x00 or 0x01
        // for text and 0x80 or 0x81 for binary.
        r[1] = static_cast<uint8_t>((binary ? 0x80 : 0x00) | (end && last ? 1 : 0));
        r[2] = static_cast<uint8_t>(n);
        std::memcpy(r.data() + 3, packet.data() + at, n);
        reports.push_back(r);
        at += n;
    } while (at < packet.size());
    return reports;
}

// Body of a text packet. Behind the four bytes of code and tick, b4 lands at packet byte 4, the id
// at 5, the length at 6 and the text at 8. No closing zero is added here, unlike in
// Kv7BuildTextPacket, so the parser has to terminate the text itself.
Bytes TextBody(uint8_t b4, uint8_t id, const std::string& text) {
    Bytes b{b4, id};
    Put16(b, static_cast<uint16_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Stores the callbacks in order of arrival, one list per kind. reports and waitedFlags grow
// together, so the same index in both belongs to one report.
struct Recorder : CMmPkt::IMmPktNotify {
    std::vector<Bytes> reports;
    std::vector<bool> waitedFlags;
    std::vector<uint16_t> codes;
    std::vector<uint8_t> asked, answered;
    std::vector<std::pair<uint16_t, uint16_t>> probes;
    uint8_t waitFor = 0;

    // Logs every question, including those answered with no. While waitFor is left at 0, id 0
    // counts as waited for.
    bool IsWaitedId(uint8_t id) override {
        asked.push_back(id);
        return id == waitFor;
    }
    void OnWaitedId(uint8_t id) override { answered.push_back(id); }
    void OnPacketCode(uint16_t code) override { codes.push_back(code); }
    void OnReport(const Kv7Report* r, bool waited) override {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(r);
        // size counts the whole record, header included, so this copies all of it and the tests
        // can look at it after the callback has returned.
        reports.emplace_back(b, b + r->size);
        waitedFlags.push_back(waited);
    }
    void OnVersionProbeAnswer(uint16_t part, uint16_t value) override { probes.emplace_back(part, value); }

    // Points into the recorded copy, so it is usable as long as the recorder lives. A missing
    // index throws from at() and fails the test instead of reading past the list.
    const Kv7Report* Report(size_t i) const {
        return reinterpret_cast<const Kv7Report*>(reports.at(i).data());
    }
    std::string PartId(size_t i) const { return Report(i)->partId; }
};

// Delivers the reports in order and does not reset the assembler. An unfinished packet stays in
// pkt and is continued by the next call.
void Feed(CMmPkt& pkt, const std::vector<Bytes>& frames) {
    for (const Bytes& f : frames) pkt.OnInputReport(f.data(), static_cast<int>(f.size()));
}

TEST(Kv7Crc, CheckVectorAndResidue) {
    const char* check = "123456789";
    uint16_t reg = Crc16X25(reinterpret_cast<const uint8_t*>(check), 9);
    EXPECT_EQ(static_cast<uint16_t>(~reg), 0x906E);
    uint8_t buf[11];
    std::memcpy(buf, check, 9);
    // Returns the new length, 9 + 2, and the buffer must have room for those two bytes.
    EXPECT_EQ(AppendCrc16(buf, 9), 11u);
    EXPECT_EQ(buf[9], 0x6E);
    EXPECT_EQ(buf[10], 0x90);
    // Running the CRC over data followed by its own CRC ends in a fixed value whatever the data
    // is. This lets a receiver check a packet without separating the CRC from it.
    EXPECT_EQ(Crc16X25(buf, 11), kCrcResidue);
    buf[3] ^= 1;
    EXPECT_FALSE(Kv7CrcMatches(buf, 11));
}

// The length field holds 0x0E, the 14 characters without the closing zero, while the zero is
// covered by the CRC. The packet is therefore 8 + 14 + 1 + 2 = 25 bytes, the text size plus 11.
TEST(Kv7TextPacket, CommandPacketByteForByte) {
    const std::string text = "touch_enable=1";
    uint8_t out[kOutgoingBuffer];
    uint16_t length = 0;
    ASSERT_TRUE(Kv7BuildTextPacket(text.c_str(), text.size(), 5, out, &length));
    Bytes expected{0x07, 0x10, 0x00, 0x00, 0x00, 0x05, 0x0E, 0x00};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    Put16(expected, ReferenceCrc(expected));
    ASSERT_EQ(length, text.size() + 11);
    EXPECT_EQ(Bytes(out, out + length), expected);

    std::vector<Bytes> sent;
    EXPECT_TRUE(Kv7FramePacket(out, length, [&](const uint8_t* r) {
        sent.emplace_back(r, r + 64);
        return true;
    }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 1);
    EXPECT_EQ(sent[0][1], FRAME_TEXT_LAST);
    EXPECT_EQ(sent[0][2], expected.size());
    EXPECT_EQ(Bytes(sent[0].begin() + 3, sent[0].begin() + 3 + expected.size()), expected);
    // Unused bytes of the report are zeroed: 3 + 25 leaves 36 of them here.
    EXPECT_TRUE(
        std::all_of(sent[0].begin() + 3 + expected.size(), sent[0].end(), [](uint8_t b) { return b == 0; }));

    // The outgoing buffer holds 505 text bytes and no more.
    std::string longest(kMaxCommandText, 'a');
    // The 11 bytes around the text count against the buffer too, so the longest text fills it
    // exactly and one more character makes the builder return false.
    EXPECT_TRUE(Kv7BuildTextPacket(longest.c_str(), longest.size(), 1, out, &length));
    EXPECT_EQ(length, kOutgoingBuffer);
    EXPECT_FALSE(Kv7BuildTextPacket(longest.c_str(), longest.size() + 1, 1, out, &length));
}

// An exact multiple of 61 must not be followed by an empty report: 122 bytes give two full ones,
// the second marked last. An empty packet still needs one report to carry the last mark.
TEST(Kv7Framing, SplitsAtSixtyOneBytes) {
    struct Case {
        size_t length;
        std::vector<int> lengths;  // length byte of each report; the last is FRAME_TEXT_LAST
    } cases[] = {{0, {0}}, {1, {1}}, {61, {61}}, {62, {61, 1}}, {122, {61, 61}}, {123, {61, 61, 1}}};
    for (const Case& c : cases) {
        Bytes packet(c.length);
        // Since 7 and 256 share no factor, the bytes of the longest case, 123, all differ. A piece
        // that is swapped, lost or repeated shows up in joined.
        for (size_t i = 0; i < c.length; ++i) packet[i] = static_cast<uint8_t>(i * 7 + 1);
        std::vector<Bytes> sent;
        EXPECT_TRUE(Kv7FramePacket(packet.data(), packet.size(), [&](const uint8_t* r) {
            sent.emplace_back(r, r + 64);
            return true;
        }));
        ASSERT_EQ(sent.size(), c.lengths.size()) << c.length;
        Bytes joined;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i][1], i + 1 == sent.size() ? FRAME_TEXT_LAST : FRAME_TEXT_MORE) << c.length;
            EXPECT_EQ(sent[i][2], c.lengths[i]) << c.length;
            joined.insert(joined.end(), sent[i].begin() + 3, sent[i].begin() + 3 + sent[i][2]);
        }
        EXPECT_EQ(joined, packet);
    }
    // A failed write stops the packet there.
    Bytes big(200, 0x55);
    int writes = 0;
    // The callback accepts the first report and refuses the second. 200 bytes need four reports,
    // so a count of 2 proves that nothing was sent after the refusal.
    EXPECT_FALSE(Kv7FramePacket(big.data(), big.size(), [&](const uint8_t*) { return ++writes < 2; }));
    EXPECT_EQ(writes, 2);
}

// Feeds the library's own framing back into its assembler. The 400-character text makes a packet
// of 411 bytes, which takes seven reports.
TEST(Kv7Assembler, CommandTextsRoundTripAtFrameBoundaries) {
    // Packet lengths 61, 62 and 122 bytes: texts of 50, 51 and 111 characters.
    for (size_t textLength : {0, 50, 51, 111, 400}) {
        std::string text(textLength, 'x');
        for (size_t i = 0; i < textLength; ++i) text[i] = static_cast<char>('a' + i % 26);
        uint8_t out[kOutgoingBuffer];
        uint16_t length = 0;
        ASSERT_TRUE(Kv7BuildTextPacket(text.c_str(), text.size(), 9, out, &length));
        Recorder rec;
        CMmPkt pkt(&rec);
        Kv7FramePacket(out, length, [&](const uint8_t* r) {
            pkt.OnInputReport(r, 64);
            return true;
        });
        ASSERT_EQ(rec.reports.size(), 1u) << textLength;
        EXPECT_EQ(rec.Report(0)->type, REPORT_CMD);
        auto* cmd = Kv7Payload<Kv7CmdPayload>(rec.Report(0));
        EXPECT_EQ(cmd->id, 9);
        EXPECT_EQ(std::string(cmd->text), text);
        // The id is looked up exactly once per packet, and the report arrives although the answer
        // was no.
        EXPECT_EQ(rec.asked, std::vector<uint8_t>{9});
    }
}

TEST(Kv7Assembler, CrcGateAndUncheckedDeviceState) {
    Bytes dvcBody(24);
    for (size_t i = 0; i < dvcBody.size(); ++i) dvcBody[i] = static_cast<uint8_t>(i + 1);
    struct Case {
        const char* name;
        uint16_t code;
        bool corrupt;
        size_t reports;
    } cases[] = {
        {"good main DVC", 0x1302, false, 1},
        {"bad CRC, exempt code", 0x1302, true, 1},
        {"bad CRC, camera DVC", 0x2302, true, 0},
        {"bad CRC, status text", 0x100C, true, 0},
    };
    for (const Case& c : cases) {
        Bytes body = c.code == 0x100C ? TextBody(0, 0, "ok") : dvcBody;
        Bytes p = Packet(c.code, 77, body);
        // Only the CRC's last byte is changed. The body stays intact, so the exempt case can still
        // be compared with dvcBody.
        if (c.corrupt) p.back() ^= 0xFF;
        Recorder rec;
        CMmPkt pkt(&rec);
        Feed(pkt, Frames(p, false));
        EXPECT_EQ(rec.reports.size(), c.reports) << c.name;
        EXPECT_EQ(rec.codes.size(), c.reports) << c.name;
        if (c.reports && c.code == 0x1302) {
            EXPECT_EQ(rec.Report(0)->type, REPORT_DVC);
            // 14 bytes of record header and the 24 body bytes. The CRC is not handed on.
            EXPECT_EQ(rec.Report(0)->size, 38);
            EXPECT_EQ(Bytes(rec.reports[0].begin() + 14, rec.reports[0].end()), dvcBody);
            EXPECT_EQ(rec.codes[0], 0x1302);
        }
    }
}

// A response has two separate effects: OnWaitedId for an id that is waited for, and a report that
// carries the waited flag. Byte 4 of the packet suppresses the second without touching the first.
TEST(Kv7Assembler, ResponsesAnswerWaitedIds) {
    Recorder rec;
    rec.waitFor = 42;
    CMmPkt pkt(&rec);
    // A response with byte 4 set gives no report but still answers the wait.
    Feed(pkt, Frames(Packet(0x1008, 1, TextBody(1, 42, "done")), false));
    EXPECT_TRUE(rec.reports.empty());
    EXPECT_EQ(rec.answered, std::vector<uint8_t>{42});
    // Intermediate, final and error responses, one not waited for.
    Feed(pkt, Frames(Packet(0x1009, 2, TextBody(0, 42, std::string("part\0tail", 9))), false));
    Feed(pkt, Frames(Packet(0x100A, 3, TextBody(0, 7, std::string("err\0x", 5))), false));
    ASSERT_EQ(rec.reports.size(), 2u);
    auto* rsc = Kv7Payload<Kv7RspPayload>(rec.Report(0));
    EXPECT_EQ(rec.Report(0)->type, REPORT_RSP);
    EXPECT_EQ(rsc->final, 0);
    // The comparison stops at the first zero, so this says nothing about the bytes of "tail"
    // behind it.
    EXPECT_STREQ(rsc->text, "part");
    EXPECT_TRUE(rec.waitedFlags[0]);
    auto* rse = Kv7Payload<Kv7RspPayload>(rec.Report(1));
    EXPECT_EQ(rec.Report(1)->type, REPORT_RSE);
    EXPECT_EQ(rse->final, 1);
    // Five text bytes, with the zero in their middle kept, and then the terminator added by the
    // parser.
    EXPECT_EQ(std::memcmp(rse->text, "err\0x\0", 6), 0);  // error texts are copied whole
    EXPECT_FALSE(rec.waitedFlags[1]);
    EXPECT_EQ(rec.PartId(1), "RSE");
    EXPECT_TRUE(rec.codes.empty());  // answers never report their code
}

// The wire may declare more text than the field in the report can hold. The parser must then
// shorten it and still terminate it, not drop the packet.
TEST(Kv7Parser, TextsAreCutToTheirRoom) {
    struct Case {
        uint16_t code;
        Bytes body;
        size_t expectLength;
    };
    // 500 characters make a packet of 4 + 4 + 500 + 2 = 510 bytes, which still fits the 512-byte
    // assembly buffer, so the cut happens in the parser.
    std::string t300(300, 'm'), t500(500, 'c');
    Bytes msg{'A', 'B', 'C', 'D'};
    Put16(msg, 300);
    msg.insert(msg.end(), t300.begin(), t300.end());
    // Group, gesture and mask bytes, a zero byte, then four 16-bit values of which the last, 4, is
    // read as the height, and four more zero bytes. The zoom, text length and text follow.
    Bytes gst{3, 0x85, 0xFF, 0x00, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0};
    PutF(gst, 1.5f);
    Put16(gst, 300);
    gst.insert(gst.end(), t300.begin(), t300.end());
    Case cases[] = {{0x2006, msg, 253}, {0x1301, gst, 241}, {0x1007, TextBody(0, 3, t500), 439}};
    for (const Case& c : cases) {
        Recorder rec;
        CMmPkt pkt(&rec);
        Feed(pkt, Frames(Packet(c.code, 5, c.body), false));
        ASSERT_EQ(rec.reports.size(), 1u) << c.code;
        const Kv7Report* r = rec.Report(0);
        // The text sits at a different place in each payload, so the report type has to be checked
        // before the cast.
        const char* text = r->type == REPORT_MSG   ? Kv7Payload<Kv7MsgPayload>(r)->text
                           : r->type == REPORT_GST ? Kv7Payload<Kv7GstPayload>(r)->message
                                                   : Kv7Payload<Kv7CmdPayload>(r)->text;
        EXPECT_EQ(std::strlen(text), c.expectLength) << c.code;
    }
    Recorder rec;
    CMmPkt pkt(&rec);
    Feed(pkt, Frames(Packet(0x2006, 5, msg), false));
    EXPECT_EQ(rec.PartId(0), "ABCD1");
    Feed(pkt, Frames(Packet(0x1301, 5, gst), false));
    auto* g = Kv7Payload<Kv7GstPayload>(rec.Report(1));
    EXPECT_EQ(rec.PartId(1), "GST");
    EXPECT_EQ(g->groupId, 3);
    EXPECT_EQ(g->gesture, 0x85);
    EXPECT_EQ(g->feasibleGestureMask, 0xFF);
    EXPECT_EQ(g->height, 4);
    // The unary plus yields a temporary copy, so the macro binds its reference to that and not to
    // the field inside the record.
    EXPECT_EQ(+g->zoom, 1.5f);
}

TEST(Kv7Parser, RangesTouchPointsAndVersions) {
    Recorder rec;
    CMmPkt pkt(&rec);
    Bytes obj;
    Put16(obj, 12);
    Put16(obj, 0);
    // On the wire each start is followed by its end, while the payload keeps two arrays. Pair 10
    // is sent as 10.0, 10.5 and must arrive in start[10] and end[10].
    for (int i = 0; i < 12; ++i) {
        PutF(obj, i * 1.0f);
        PutF(obj, i * 1.0f + 0.5f);
    }
    Feed(pkt, Frames(Packet(0x4003, 1, obj), false));
    Bytes tpt;
    Put16(tpt, 2);  // count first on the wire
    Put16(tpt, 5);  // guessed objects
    // Five values per point, the first read as x and the last as state. Two points of 10 bytes
    // give the 20 in the expected size.
    for (uint16_t v : {100, 200, 10, 20, 2, 300, 400, 30, 40, 1}) Put16(tpt, v);
    Feed(pkt, Frames(Packet(0x4300, 2, tpt), false));
    Bytes ver;
    for (uint16_t v : {9, 2, 1, 0x3100}) Put16(ver, v);
    ver.resize(27, 'v');
    Feed(pkt, Frames(Packet(0xA000, 3, ver), false));
    // This short answer has no body. Its model number travels in the tick field, so 0x3500 must
    // come out as modelNumber while nv stays 0.
    Feed(pkt, Frames(Packet(0x2105, 0x3500, {}), false));
    // The probe answer also uses the tick field for its value, but goes to OnVersionProbeAnswer.
    // Five packets are fed and only four reports come out.
    Feed(pkt, Frames(Packet(0x4104, 3, {}), false));

    ASSERT_EQ(rec.reports.size(), 4u);
    auto* o = Kv7Payload<Kv7ObjPayload>(rec.Report(0));
    EXPECT_EQ(rec.PartId(0), "OBJ2");
    EXPECT_EQ(rec.Report(0)->size, 104);
    EXPECT_EQ(o->count, 12);
    EXPECT_EQ(o->start[10], 10.0f);
    EXPECT_EQ(o->end[10], 10.5f);

    auto* t = Kv7Payload<Kv7TptPayload>(rec.Report(1));
    EXPECT_EQ(rec.PartId(1), "TPT");  // no camera suffix for touch points
    EXPECT_EQ(rec.Report(1)->size, 18 + 20);
    EXPECT_EQ(t->guessObjCount, 5);
    EXPECT_EQ(t->count, 2);
    EXPECT_EQ(t->points[1].x, 300);
    EXPECT_EQ(t->points[1].state, 1);

    auto* v = Kv7Payload<Kv7VerPayload>(rec.Report(2));
    EXPECT_EQ(rec.PartId(2), "VER1-1");
    EXPECT_EQ(v->nv, 9);
    EXPECT_EQ(v->major, 1);
    EXPECT_EQ(v->modelNumber, 0x3100);
    auto* shortVer = Kv7Payload<Kv7VerPayload>(rec.Report(3));
    EXPECT_EQ(rec.PartId(3), "VER1");
    EXPECT_EQ(shortVer->modelNumber, 0x3500);
    EXPECT_EQ(shortVer->nv, 0);
    EXPECT_EQ(rec.probes, (std::vector<std::pair<uint16_t, uint16_t>>{{0x4000, 3}}));
}

// Builds only the header part of an image packet; the pixels follow as a packet of their own.
Bytes ImageHeader(uint16_t code, uint16_t chunk, uint16_t total, uint16_t offset, uint16_t n) {
    Bytes h;
    Put16(h, chunk);
    Put16(h, total);
    Put16(h, offset);
    Put16(h, n);
    PutF(h, 0.25f);
    PutF(h, 0.75f);
    // At least one range is written even when n is 0, and at most ten, while the n field itself is
    // sent unclamped. Range i runs from 10 * i to 10 * i + 5.
    for (int i = 0; i < std::clamp<int>(n, 1, 10); ++i) {
        Put16(h, static_cast<uint16_t>(10 * i));
        Put16(h, static_cast<uint16_t>(10 * i + 5));
    }
    return Packet(code, 4, h);
}

void FeedBinary(CMmPkt& pkt, const Bytes& packet) { Feed(pkt, Frames(packet, true)); }

TEST(Kv7Assembler, ImagePacketsWaitForTheirDataPart) {
    Recorder rec;
    CMmPkt pkt(&rec);
    Bytes data(70);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    FeedBinary(pkt, ImageHeader(0x2801, 70, 140, 70, 0));
    EXPECT_EQ(pkt.PendingDataLength(), 70);
    EXPECT_TRUE(rec.reports.empty());
    // The data part is raw bytes with no code or CRC. The assembler recognises it only by the
    // length it took from the header, here 70 bytes over two reports.
    FeedBinary(pkt, data);
    ASSERT_EQ(rec.reports.size(), 3u);
    EXPECT_EQ(rec.PartId(0), "IRD1");
    EXPECT_EQ(rec.PartId(1), "OBC1");
    EXPECT_EQ(rec.PartId(2), "DTC1");
    auto* img = Kv7Payload<Kv7ImagePayload>(rec.Report(0));
    EXPECT_EQ(img->total, 140);
    EXPECT_EQ(img->offset, 70);
    EXPECT_EQ(img->length, 70);
    EXPECT_EQ(Bytes(img->data, img->data + 70), data);  // n = 0 still skips one range: data at 24
    // The one range present on the wire is filler when n is 0, so it must not be counted.
    EXPECT_EQ(Kv7Payload<Kv7DtcPayload>(rec.Report(2))->count, 0);
    EXPECT_EQ(Kv7Payload<Kv7ObcPayload>(rec.Report(1))->end, 0.75f);

    // Three ranges, sub camera of camera 2, image kind ITD.
    FeedBinary(pkt, ImageHeader(0xC802, 4, 4, 0, 3));
    FeedBinary(pkt, Bytes{1, 2, 3, 4});
    ASSERT_EQ(rec.reports.size(), 6u);
    // The 0xC000 bits of the code give the suffix 2-1, and the low part 0x802 selects ITD where
    // 0x801 gave IRD.
    EXPECT_EQ(rec.PartId(3), "ITD2-1");
    auto* dtc = Kv7Payload<Kv7DtcPayload>(rec.Report(5));
    EXPECT_EQ(dtc->count, 3);
    EXPECT_EQ(dtc->start[2], 20u);
    EXPECT_EQ(dtc->end[2], 25u);

    // A preview row one byte short is dropped with its header; the next packet starts clean.
    Bytes prv;
    Put16(prv, 100);
    Put16(prv, 4);
    Put16(prv, 1);
    FeedBinary(pkt, Packet(0x1805, 9, prv));
    FeedBinary(pkt, Bytes(99, 0xEE));
    EXPECT_EQ(rec.reports.size(), 6u);
    EXPECT_EQ(pkt.BinaryFill(), 0);
    FeedBinary(pkt, Packet(0x1805, 9, prv));
    FeedBinary(pkt, Bytes(100, 0xEE));
    ASSERT_EQ(rec.reports.size(), 7u);
    // 20 bytes of the record come before the 100-byte row.
    EXPECT_EQ(rec.Report(6)->size, 120);
    EXPECT_EQ(Kv7Payload<Kv7PrvPayload>(rec.Report(6))->rowIndex, 1);

    // A declared length of 0 leaves the header waiting; the next packet fails the CRC with it.
    FeedBinary(pkt, ImageHeader(0x2801, 0, 0, 0, 1));
    // Sent as binary on purpose, so that it lands in the same buffer behind the waiting header.
    // Both are lost, and the buffer is empty again afterwards.
    FeedBinary(pkt, Packet(0x1003, 1, Bytes{0, 0, 0, 0}));
    EXPECT_EQ(rec.reports.size(), 7u);
    EXPECT_EQ(pkt.BinaryFill(), 0);
}

TEST(Kv7Assembler, BrokenInputIsDroppedWithinWhatWasReceived) {
    Recorder rec;
    CMmPkt pkt(&rec);
    Bytes tpt;
    Put16(tpt, 40);  // forty points declared, one present
    Put16(tpt, 1);
    for (int i = 0; i < 5; ++i) Put16(tpt, 1);
    Bytes ird;
    Put16(ird, 30);  // chunk longer than the packet
    Put16(ird, 30);
    Put16(ird, 0);
    Put16(ird, 1);
    ird.resize(24, 0);
    // Each of these carries a valid CRC, so it passes the gate and must be refused by the parser's
    // own length checks.
    std::vector<Bytes> cases = {
        Packet(0x1300, 0, tpt),
        Packet(0x1801, 0, ird),
        Packet(0x1006, 0, Bytes{'A', 'B', 'C', 'D', 50, 0, 'x'}),        // text length beyond
        Packet(0x1007, 0, Bytes{0}),                                     // too short for an id
        Packet(0x1000, 0, Bytes(10, 0)),                                 // version body cut
        Packet(0x1301, 0, Bytes(20, 0)),                                 // gesture body cut
        Packet(0x1003, 0, Bytes{200, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}),  // ranges beyond
    };
    for (const Bytes& p : cases) Feed(pkt, Frames(p, false));
    EXPECT_TRUE(rec.reports.empty());

    // A length byte above 61 or a report that is not 64 bytes long drops the partial packet.
    Bytes stt = Packet(0x100C, 0, TextBody(0, 0, std::string(70, 's')));
    auto frames = Frames(stt, false);
    // The 80-byte packet is split into 61 and 19. With the first report refused, the 19 bytes of
    // the second arrive alone as a complete packet and must not give a report.
    frames[0][2] = 62;
    Feed(pkt, frames);
    Bytes shortReport = Frames(stt, false)[0];
    pkt.OnInputReport(shortReport.data(), 63);
    EXPECT_EQ(pkt.TextFill(), 0);
    EXPECT_TRUE(rec.reports.empty());

    // An invalid frame type empties both buffers.
    Feed(pkt, {Frames(stt, false)[0]});
    // Both buffers now hold something: 61 bytes of an unfinished text, and an image header waiting
    // for 10 bytes.
    FeedBinary(pkt, ImageHeader(0x2801, 10, 10, 0, 1));
    Bytes bad(64, 0);
    bad[1] = 0x02;
    pkt.OnInputReport(bad.data(), 64);
    EXPECT_EQ(pkt.TextFill(), 0);
    EXPECT_EQ(pkt.BinaryFill(), 0);
    EXPECT_EQ(pkt.PendingDataLength(), 0);

    // Overflow of the 512-byte buffer loses the partial packet only.
    Bytes more(64, 0);
    more[1] = FRAME_TEXT_MORE;
    more[2] = 61;
    // 8 * 61 = 488 bytes still fit. The ninth report would make 549, so it is discarded together
    // with what was collected, and the tenth begins again from an empty buffer.
    for (int i = 0; i < 8; ++i) pkt.OnInputReport(more.data(), 64);
    EXPECT_EQ(pkt.TextFill(), 488);
    pkt.OnInputReport(more.data(), 64);
    EXPECT_EQ(pkt.TextFill(), 0);
    pkt.OnInputReport(more.data(), 64);
    Feed(pkt, Frames(Packet(0x100C, 0, TextBody(0, 0, "fine")), false));
    EXPECT_TRUE(rec.reports.empty());  // joined behind the leftovers: fails the CRC
    // The failed packet took the leftovers with it, so the same text now gets through.
    Feed(pkt, Frames(Packet(0x100C, 0, TextBody(0, 0, "fine")), false));
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_STREQ(Kv7Payload<Kv7SttPayload>(rec.Report(0))->text, "fine");
}

TEST(Kv7Parser, PacketsLongerThanTheAssemblyBufferAreDropped) {
    // An image chunk that fits its own packet but not a report record: the packet is longer than
    // any the assembler can produce, so nothing comes of it.
    Recorder rec;
    CMmPkt pkt(&rec);
    const uint16_t chunk = 1000;
    Bytes ird;
    Put16(ird, chunk);  // chunk length
    Put16(ird, chunk);  // image length
    Put16(ird, 0);      // offset
    Put16(ird, 1);      // one range
    ird.resize(24, 0);
    ird.resize(24 + chunk, 0x5A);
    Bytes packet = Packet(0x1801, 0, ird);
    // Calls the parser directly, because these 1030 bytes could never get through the 512-byte
    // assembly buffer. The CRC is valid, which leaves the length as the reason for refusal.
    pkt.ParsePacket(packet.data(), packet.size(), false);
    EXPECT_TRUE(rec.reports.empty());
    // The same image cut to fit is reported.
    const uint16_t small = 100;
    Bytes fits;
    Put16(fits, small);
    Put16(fits, small);
    Put16(fits, 0);
    Put16(fits, 1);
    fits.resize(24, 0);
    fits.resize(24 + small, 0x5A);
    Bytes okPacket = Packet(0x1801, 0, fits);
    pkt.ParsePacket(okPacket.data(), okPacket.size(), false);
    EXPECT_FALSE(rec.reports.empty());
}

// 0x2000 gives suffix 1 and 0x4000 gives 2; 0x8000 adds "-1", but only behind one of those. Both
// camera bits together, or neither, leave the name as it was, and 0x1000 has no effect.
TEST(Kv7Parser, PartSuffixes) {
    struct Case {
        const char* name;
        uint16_t part;
        const char* expect;
    } cases[] = {{"VER", 0x1000, "VER"},      {"IRD", 0x2000, "IRD1"}, {"PRV", 0xC000, "PRV2-1"},
                 {"ABCD", 0xA000, "ABCD1-1"}, {"AB", 0x4000, "AB2"},   {"OBJ", 0x0000, "OBJ"},
                 {"OBJ", 0x8000, "OBJ"},      {"X", 0x6000, "X"}};
    for (const Case& c : cases) {
        // Room for the longest result, the seven characters of "ABCD1-1" and its zero. The zero
        // fill also terminates the name, since memcpy copies only its letters.
        char area[8] = {};
        std::memcpy(area, c.name, std::strlen(c.name));
        AppendPartSuffix(area, c.part);
        EXPECT_STREQ(area, c.expect) << c.name << " " << c.part;
    }
}

// The part bits 0x2000 are combined with the code of each request. A length of 6 means code, tick
// and CRC alone; 33 leaves 27 zero body bytes.
TEST(Kv7VersionPackets, OneReportEach) {
    struct Case {
        void (*build)(uint16_t, uint8_t*);
        uint16_t code;
        int length;
    } cases[] = {{Kv7BuildVersionProbe, 0x2104, 6},
                 {Kv7BuildVersionRequest, 0x2000, 33},
                 {Kv7BuildShortVersionRequest, 0x2105, 6}};
    for (const Case& c : cases) {
        uint8_t r[64];
        c.build(0x2000, r);
        EXPECT_EQ(r[0], 1);
        EXPECT_EQ(r[1], FRAME_TEXT_LAST);
        EXPECT_EQ(r[2], c.length);
        EXPECT_EQ(r[3] | r[4] << 8, c.code);
        EXPECT_TRUE(Kv7CrcMatches(r + 3, c.length));
        // Covers the tick and the body, from behind the code up to the CRC.
        for (int i = 5; i < 3 + c.length - 2; ++i) EXPECT_EQ(r[i], 0);
        for (int i = 3 + c.length; i < 64; ++i) EXPECT_EQ(r[i], 0);
    }
}

// Packets the device really sends that the parser must keep.
TEST(Kv7Assembler, DeviceFormsThatStayWhole) {
    // Rows of a side-view image are counted from the middle: indexes 1, 0 and -1 of a 3-row image.
    for (int16_t row : {int16_t{1}, int16_t{0}, int16_t{-1}}) {
        Recorder rec;
        CMmPkt pkt(&rec);
        Bytes h;
        Put16(h, 4);  // row length
        Put16(h, 3);  // rows
        // -1 travels as 0xFFFF. The parser must not reject it as a row beyond the image's three.
        Put16(h, static_cast<uint16_t>(row));
        FeedBinary(pkt, Packet(0x2805, 1, h));
        FeedBinary(pkt, Bytes{9, 8, 7, 6});
        ASSERT_EQ(rec.reports.size(), 1u) << row;
        EXPECT_EQ(static_cast<int16_t>(Kv7Payload<Kv7PrvPayload>(rec.Report(0))->rowIndex), row);
    }
    {
        // A chunk reaching past its block's total is useless, but the ranges of its packet are not.
        Recorder rec;
        CMmPkt pkt(&rec);
        FeedBinary(pkt, ImageHeader(0x2801, 4, 30, 28, 2));
        FeedBinary(pkt, Bytes{1, 2, 3, 4});
        ASSERT_EQ(rec.reports.size(), 2u);
        EXPECT_EQ(rec.PartId(0), "OBC1");
        EXPECT_EQ(rec.PartId(1), "DTC1");
        EXPECT_EQ(Kv7Payload<Kv7DtcPayload>(rec.Report(1))->count, 2);
    }
    {
        // The main module's device state carries no CRC at all: 28 bytes.
        Bytes body(24);
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(0x40 + i);
        Recorder rec;
        CMmPkt pkt(&rec);
        // The parser must not cut two bytes off the end as a CRC here. The same 24 body bytes have
        // to come out of this 28-byte packet and of the 30-byte one in the CRC gate test.
        Feed(pkt, Frames(Packet(0x1302, 5, body, /*withCrc=*/false), false));
        ASSERT_EQ(rec.reports.size(), 1u);
        EXPECT_EQ(rec.Report(0)->type, REPORT_DVC);
        EXPECT_EQ(Bytes(rec.reports[0].begin() + 14, rec.reports[0].end()), body);
    }
}

TEST(Kv7TextPacket, QuestionMarkWithIdTwo) {
    uint8_t out[kOutgoingBuffer];
    uint16_t length = 0;
    ASSERT_TRUE(Kv7BuildTextPacket("?", 1, 2, out, &length));
    // Every byte is written out, the CRC included, so this check does not depend on ReferenceCrc.
    // One character plus 11 gives 12 bytes, and the CRC 0x6740 stands low byte first.
    const Bytes expected{0x07, 0x10, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x3f, 0x00, 0x40, 0x67};
    EXPECT_EQ(Bytes(out, out + length), expected);
}

}  // namespace
