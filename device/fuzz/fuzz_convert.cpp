// Arbitrary reports through the dispatch and the conversion into the flat callbacks, every
// callback set: once as records built by the parser from a device stream, once as report records
// taken as they come (as a queue copy would hold them). Nothing may read or write outside what
// was given, and every record handed to a callback must be whole.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kv70_convert.h"
#include "kv7_protocol.h"

using namespace kv7_hid_library;
using namespace kv70flat;

namespace {

volatile uint32_t g_sink;

void Touch(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += b[i];
    g_sink = s;
}
void Text(const char* t) { Touch(t, std::strlen(t)); }

Kv70DeviceCallbacks AllCallbacks() {
    Kv70DeviceCallbacks c{};
    c.OnOpen = [](const char*, void*) {};
    c.OnClose = [](const char*, void*) {};
    c.OnFirmwareDownload = [](const char*, uint8_t, void*) {};
    c.OnTPT = [](const char*, uint16_t, int32_t, const Kv70TouchPoints* p, void*) {
        const Kv70TouchPoint* points = p->points;  // read by value: the record is packed
        Touch(points, sizeof(Kv70TouchPoint) * p->count);
    };
    c.OnPRV = [](const char*, uint16_t, const char* part, int32_t w, int32_t h, uint16_t,
                 const uint32_t* bits, void*) {
        Text(part);
        Touch(bits, 4 * static_cast<size_t>(w) * static_cast<size_t>(h));
    };
    c.OnMSG = [](const char*, uint16_t, const char* part, const char* text, void*) {
        Text(part);
        Text(text);
    };
    c.OnRSP = [](const char*, uint16_t, const char*, int32_t, uint8_t, const char* text, void*) {
        Text(text);
    };
    c.OnCMD = [](const char*, uint16_t, const char*, int32_t, const char* text, void*) { Text(text); };
    c.OnIRD = [](const char*, uint16_t, const char*, uint8_t, uint16_t n, const uint8_t* d, void*) {
        Touch(d, n);
    };
    c.OnITD = c.OnIRD;
    c.OnDTC = [](const char*, uint16_t, const char*, uint8_t, const Kv70RangeI* r, uint16_t n, void*) {
        Touch(r, sizeof(*r) * n);
    };
    c.OnOBJ = [](const char*, uint16_t, const char*, uint8_t, const Kv70RangeF* r, uint16_t n, void*) {
        Touch(r, sizeof(*r) * n);
    };
    c.OnOBC = c.OnOBJ;
    c.OnGST = [](const char*, uint16_t, const Kv70Gesture* g, void*) {
        if (std::memchr(g->Message, 0, sizeof(g->Message)) == nullptr) __builtin_trap();
    };
    c.OnVER = [](const char*, uint16_t, const char*, const Kv70VersionInfo* v, void*) {
        Touch(v, sizeof(*v));
    };
    c.OnDVC = [](const char*, uint16_t, const char*, uint8_t, const Kv70DevicePacket* p, void*) {
        Touch(p, sizeof(*p));
    };
    return c;
}

struct Feed : CMmPkt::IMmPktNotify {
    CKv70ReportConverter* converter;
    bool IsWaitedId(uint8_t) override { return false; }
    void OnWaitedId(uint8_t) override {}
    void OnPacketCode(uint16_t) override {}
    void OnReport(const Kv7Report* r, bool) override { Kv70DispatchReport(r, r->size, "path", converter); }
    void OnVersionProbeAnswer(uint16_t, uint16_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    CKv70ReportConverter converter(std::make_unique<CKv70HeapPixels>(), [] {
        return Kv70MonitorArea{1920, 1080, -1920, 0};
    });
    converter.SetCallbacks(AllCallbacks());
    converter.SetCoordinateMode(data[0] & 1);
    converter.SelectSideViewCamera(data[1] % 3);
    data += 2;
    size -= 2;
    // As a device stream.
    Feed feed;
    feed.converter = &converter;
    CMmPkt pkt(&feed);
    for (size_t at = 0; at < size; at += 64) {
        std::vector<uint8_t> report(data + at, data + std::min(size, at + 64));
        pkt.OnInputReport(report.data(), static_cast<int>(report.size()));
    }
    // As report records one after another, each of exactly the bytes it has.
    size_t at = 0;
    while (at + sizeof(Kv7Report) <= size) {
        Kv7Report header;
        std::memcpy(&header, data + at, sizeof(header));
        const size_t take = std::max<size_t>(sizeof(Kv7Report), std::min<size_t>(header.size, size - at));
        std::vector<uint8_t> record(data + at, data + at + take);
        Kv70DispatchReport(reinterpret_cast<const Kv7Report*>(record.data()), record.size(), "path",
                           &converter);
        at += take;
    }
    return 0;
}
