/*
 * Plays the device end of the report protocol in memory. Host reports enter through
 * OnOutputReport, which joins their payloads into a packet for OnPacket to log and answer. On the
 * way out a body is wrapped by DevicePacket, cut up by DeviceFrames and passed by Emit to the
 * sink, on the caller's thread. One mutex guards the sink, the assembly buffer, the logs and the
 * feature reports, and it is released before the sink runs. Without a sink the output is dropped.
 */
#include "sim_device.h"

#include <algorithm>
#include <cstring>

#include "kv7_protocol.h"

using namespace kv7_hid_library;

namespace kv7sim {
namespace {
// Low byte first on any host: 0x1007 becomes 07 10, the order in which OnPacket reads words.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

Bytes DevicePacket(uint16_t code, uint16_t tick, const Bytes& body, bool withCrc) {
    Bytes p;
    Put16(p, code);
    Put16(p, tick);
    p.insert(p.end(), body.begin(), body.end());
    if (withCrc) {
        // The two CRC bytes are added first so that AppendCrc16 has room for them; the length
        // passed leaves them out. An empty body with a CRC makes 6 bytes, the shortest packet
        // OnPacket accepts.
        p.resize(p.size() + 2);
        AppendCrc16(p.data(), p.size() - 2);
    }
    return p;
}

std::vector<Bytes> DeviceFrames(const Bytes& packet, bool binary) {
    std::vector<Bytes> frames;
    size_t at = 0;
    // The loop runs once even for an empty packet, which gives one frame with length 0 and the
    // last flag set. A packet that fills its frames exactly has the flag on the final full frame,
    // with no empty one after it.
    do {
        const size_t n = std::min<size_t>(kFramePayload, packet.size() - at);
        const bool last = at + n == packet.size();
        Bytes r(kReportLength, 0);
        r[0] = 1;
        r[1] = static_cast<uint8_t>((binary ? 0x80 : 0x00) | (last ? 1 : 0));
        r[2] = static_cast<uint8_t>(n);
        if (n) std::memcpy(r.data() + 3, packet.data() + at, n);
        frames.push_back(std::move(r));
        at += n;
    } while (at < packet.size());
    return frames;
}

void SimDevice::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

void SimDevice::Emit(const std::vector<Bytes>& frames) {
    Sink sink;
    {
        // The sink is copied under the lock and called without it: it may lead back into this
        // device, and locking m_mutex twice on one thread would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    if (!sink) return;
    for (const Bytes& f : frames) sink(f.data(), static_cast<int>(f.size()));
}

void SimDevice::OnOutputReport(const uint8_t* report, int length) {
    if (length < kReportLength) return;
    const uint8_t n = report[2];
    if (n > kFramePayload) return;
    Bytes packet;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_assembly.insert(m_assembly.end(), report + 3, report + 3 + n);
        // Any other frame type leaves the payload waiting for more. On the last frame the swap
        // takes the whole packet and leaves an empty buffer for the next one.
        if (report[1] != FRAME_TEXT_LAST) return;
        packet.swap(m_assembly);
    }
    OnPacket(packet);
}

void SimDevice::OnPacket(const Bytes& p) {
    if (p.size() < 6 || !Kv7CrcMatches(p.data(), p.size())) return;
    const uint16_t code = static_cast<uint16_t>(p[0] | (p[1] << 8));
    const uint16_t part = code & 0xF000;
    const uint16_t kind = code & 0x0FFF;
    // Eight bytes stand before the text and three after it. The stated length is capped by what
    // arrived: in a 17-byte packet a length field of 20 still gives 6 characters. A command packet
    // shorter than 11 bytes falls through and is logged as a raw code.
    if (code == kCommandCode && p.size() >= 11) {
        const uint8_t id = p[5];
        const size_t len = std::min<size_t>(static_cast<size_t>(p[6] | (p[7] << 8)), p.size() - 11);
        std::string text(reinterpret_cast<const char*>(p.data() + 8), len);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back({id, text});
            if (text.rfind("instant_mode=", 0) == 0) {
                m_lastInstantMode = text;
                ++m_instantModeCount;
            }
        }
        if (text.rfind("quiet", 0) == 0) return;
        Bytes echo{0, id};
        Put16(echo, static_cast<uint16_t>(text.size()));
        echo.insert(echo.end(), text.begin(), text.end());
        Emit(DeviceFrames(DevicePacket(0x1007, 1, echo), false));
        if (text.rfind("echo", 0) == 0) return;
        const std::string answer = "OK";
        Bytes rsp{static_cast<uint8_t>(text.rfind("flagged", 0) == 0 ? 1 : 0), id};
        Put16(rsp, static_cast<uint16_t>(answer.size()));
        rsp.insert(rsp.end(), answer.begin(), answer.end());
        Emit(DeviceFrames(DevicePacket(0x1008, 2, rsp), false));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rawCodes.push_back(code);
    }
    if (kind == PKT_VERSION_PROBE) {
        // The answer value travels in the tick field and the body stays empty; the code goes back
        // unchanged, part bits included.
        Emit(DeviceFrames(DevicePacket(code, m_probeAnswer, {}), false));
    } else if (kind == PKT_VERSION_ANSWER) {
        Emit(DeviceFrames(DevicePacket(code, m_modelNumber, {}), false));
    } else if (kind == PKT_VER) {
        Bytes body;
        // Four words fill 8 bytes and the resize pads the body to 27, so the packet has 33 bytes
        // with code, tick and CRC.
        for (uint16_t v : {uint16_t{7}, uint16_t{2}, uint16_t{1}, m_modelNumber}) Put16(body, v);
        body.resize(27, 0);
        Emit(DeviceFrames(DevicePacket(static_cast<uint16_t>(part | PKT_VER), 3, body), false));
    }
}

void SimDevice::SendTouch(uint16_t partBits, uint16_t tick,
                          const std::vector<std::array<uint16_t, 5>>& points) {
    Bytes body;
    Put16(body, static_cast<uint16_t>(points.size()));
    Put16(body, static_cast<uint16_t>(points.size()));
    for (const auto& pt : points) {
        for (uint16_t v : pt) Put16(body, v);
    }
    Emit(DeviceFrames(DevicePacket(static_cast<uint16_t>(partBits | PKT_TPT), tick, body), false));
}

void SimDevice::SendTextMessage(const std::string& sender, const std::string& text) {
    // The sender field is four bytes wide: "AB" is padded with two zeros and a longer name is cut.
    Bytes body(4, 0);
    std::memcpy(body.data(), sender.data(), std::min<size_t>(4, sender.size()));
    Put16(body, static_cast<uint16_t>(text.size()));
    body.insert(body.end(), text.begin(), text.end());
    Emit(DeviceFrames(DevicePacket(0x1006, 5, body), false));
}

void SimDevice::SendImageChunk(uint16_t code, uint16_t total, uint16_t offset, const Bytes& chunk,
                               uint16_t ranges, float firstStart, float firstEnd) {
    Bytes h;
    Put16(h, static_cast<uint16_t>(chunk.size()));
    Put16(h, total);
    Put16(h, offset);
    Put16(h, ranges);
    for (float f : {firstStart, firstEnd}) {
        uint8_t raw[4];
        std::memcpy(raw, &f, 4);
        h.insert(h.end(), raw, raw + 4);
    }
    // The number of pairs is clamped to 1 to 10, while the ranges word above carries the caller's
    // value: 0 still sends one pair, 12 sends ten. The pair for i = 2 is (120, 220).
    for (uint16_t i = 0; i < std::clamp<uint16_t>(ranges, 1, 10); ++i) {
        Put16(h, static_cast<uint16_t>(100 + 10 * i));
        Put16(h, static_cast<uint16_t>(200 + 10 * i));
    }
    Emit(DeviceFrames(DevicePacket(code, 6, h), true));
    // The chunk is a frame sequence of its own, without code, tick or CRC. Nothing in it names its
    // header, so the order of these two calls is what ties them together.
    Emit(DeviceFrames(chunk, true));
}

void SimDevice::SendObjects(uint16_t partBits, uint16_t tick,
                            const std::vector<std::array<float, 2>>& ranges) {
    Bytes body;
    Put16(body, static_cast<uint16_t>(ranges.size()));
    Put16(body, 0);
    for (const auto& r : ranges) {
        uint8_t raw[8];
        std::memcpy(raw, r.data(), 8);
        body.insert(body.end(), raw, raw + 8);
    }
    Emit(DeviceFrames(DevicePacket(static_cast<uint16_t>(partBits | PKT_OBJ), tick, body), false));
}

void SimDevice::SendDeviceState(uint16_t tick, const Bytes& state) {
    Emit(DeviceFrames(DevicePacket(kUncheckedDvcCode, tick, state, /*withCrc=*/false), false));
}

void SimDevice::SendRaw(const Bytes& report) { Emit({report}); }

void SimDevice::SendGesture(uint8_t groupId, uint8_t gesture, uint16_t x, uint16_t y,
                            const std::string& message) {
    Bytes body{groupId, gesture};
    // The list needs a single element type, hence uint16_t{} around the constants. With the zeros,
    // the float and the message length, 22 bytes stand before the text.
    for (uint16_t v : {uint16_t{0xFFFF}, x, y, uint16_t{0x200}, uint16_t{0x100}}) Put16(body, v);
    body.resize(body.size() + 4, 0);
    const float zoom = 1.5f;
    uint8_t raw[4];
    std::memcpy(raw, &zoom, 4);
    body.insert(body.end(), raw, raw + 4);
    Put16(body, static_cast<uint16_t>(message.size()));
    body.insert(body.end(), message.begin(), message.end());
    Emit(DeviceFrames(DevicePacket(static_cast<uint16_t>(uint16_t{PART_MAIN} | uint16_t{PKT_GST}), 8, body),
                      false));
}

void SimDevice::SendPreviewRow(uint16_t partBits, int16_t rows, int16_t row, const Bytes& gray) {
    Bytes h;
    Put16(h, static_cast<uint16_t>(gray.size()));
    // The casts keep the bit pattern, so row -3 travels as 0xFFFD.
    Put16(h, static_cast<uint16_t>(rows));
    Put16(h, static_cast<uint16_t>(row));
    Emit(DeviceFrames(DevicePacket(static_cast<uint16_t>(partBits | PKT_PRV), 9, h), true));
    Emit(DeviceFrames(gray, true));
}

std::vector<SimDevice::Command> SimDevice::Commands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}
std::vector<uint16_t> SimDevice::RawCodes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rawCodes;
}
std::string SimDevice::LastInstantMode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastInstantMode;
}
int SimDevice::InstantModeCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_instantModeCount;
}
void SimDevice::SetFeatureReport(uint8_t id, const Bytes& contents) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_features[id] = contents;
}

void SimDevice::RemoveFeatureReport(uint8_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_features.erase(id);
}

bool SimDevice::GetFeature(uint8_t* buffer, int length) {
    if (!buffer || length < 1) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_featureReads[buffer[0]];
    auto it = m_features.find(buffer[0]);
    // The buffer needs room for the id and the whole report: 8 stored bytes need a length of at
    // least 9. With a length of 65, bytes 1 to 8 are filled and 9 to 64 zeroed. On failure the
    // buffer is left untouched.
    if (it == m_features.end() || static_cast<size_t>(length) < 1 + it->second.size()) return false;
    std::memset(buffer + 1, 0, static_cast<size_t>(length) - 1);
    if (!it->second.empty()) std::memcpy(buffer + 1, it->second.data(), it->second.size());
    return true;
}

bool SimDevice::SetFeature(const uint8_t* buffer, int length) {
    if (!buffer || length < 1) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_features.find(buffer[0]);
    if (it == m_features.end() || static_cast<size_t>(length) < 1 + it->second.size()) return false;
    // Takes as many bytes as the report already has and ignores the rest, so a write cannot change
    // its size; SetFeatureReport can.
    it->second.assign(buffer + 1, buffer + 1 + it->second.size());
    return true;
}

Bytes SimDevice::FeatureReport(uint8_t id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_features.find(id);
    return it == m_features.end() ? Bytes{} : it->second;
}

int SimDevice::FeatureReads(uint8_t id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_featureReads.find(id);
    return it == m_featureReads.end() ? 0 : it->second;
}

// The last instant mode text and the feature read counts are kept.
void SimDevice::ClearLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
    m_rawCodes.clear();
    m_instantModeCount = 0;
}

}  // namespace kv7sim
