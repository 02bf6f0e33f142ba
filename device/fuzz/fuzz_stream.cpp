// Arbitrary device input through the assembler and the parser: every report the parser builds
// must stay inside its record, and nothing may read past what was fed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "kv7_protocol.h"

using namespace kv7_hid_library;

namespace {
struct Sink : CMmPkt::IMmPktNotify {
    bool IsWaitedId(uint8_t id) override { return id & 1; }
    void OnWaitedId(uint8_t) override {}
    void OnPacketCode(uint16_t) override {}
    void OnReport(const Kv7Report* r, bool) override {
        if (r->size < sizeof(Kv7Report) || r->size > sizeof(Kv7Report) + 8 + kAssemblyBuffer)
            __builtin_trap();
        // Touch every byte the record claims, as a consumer that copies it would.
        std::vector<uint8_t> copy(r->size);
        std::memcpy(copy.data(), r, r->size);
        if (std::memchr(r->partId, 0, 8) == nullptr) __builtin_trap();
    }
    void OnVersionProbeAnswer(uint16_t, uint16_t) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sink sink;
    CMmPkt pkt(&sink);
    // First byte picks how the stream is cut: whole 64-byte reports or odd lengths too.
    if (size == 0) return 0;
    const bool odd = data[0] & 1;
    ++data;
    --size;
    // The parser on its own, with exactly the bytes given as one packet.
    {
        std::vector<uint8_t> packet(data, data + size);
        CMmPkt direct(&sink);
        direct.ParsePacket(packet.data(), packet.size(), false);
    }
    while (size > 0) {
        size_t n = odd ? std::min<size_t>(size, 1 + data[0] % 64) : std::min<size_t>(size, 64);
        std::vector<uint8_t> report(data, data + n);  // exact size so overreads are caught
        pkt.OnInputReport(report.data(), static_cast<int>(report.size()));
        data += n;
        size -= n;
    }
    return 0;
}
