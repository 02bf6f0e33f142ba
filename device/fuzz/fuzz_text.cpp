// Instant-mode texts and device paths as callers and the system hand them in.
#include <cstdint>
#include <string>

#include "kv7_text.h"

using namespace kv7_hid_library;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();
    Kv7InstantModeRequest r;
    // A text that parses as a mode is written out again and parsed a second time, so the builder
    // may not produce anything the parser refuses or reads differently.
    if (Kv7ParseInstantModeText(s, &r) && !r.query) {
        if (r.expiration < 0) __builtin_trap();
        std::string built = Kv7BuildInstantModeText(r.mask, r.expiration, r.gestureMask);
        Kv7InstantModeRequest again;
        if (!Kv7ParseInstantModeText(built.c_str(), &again)) __builtin_trap();
        // 0x3F7 has neither bit 3 nor anything above bit 9, and the comparison expects those bits
        // to be lost on the way: a mask of 0x409 has to come back as 0x001.
        if (again.mask != (r.mask & 0x3F7) || again.expiration != r.expiration ||
            again.gestureMask != r.gestureMask)
            __builtin_trap();
        (void)Kv7RefreshCount(r.expiration);
    }
    // Arbitrary bytes seldom begin with the prefix, so it is put in front to take the parser on to
    // the mode letters and numbers.
    std::string prefixed = std::string(kInstantModePrefix) + text;
    (void)Kv7ParseInstantModeText(prefixed.c_str(), &r);
    int mi = Kv7InterfaceNumberFromPath(s);
    if (mi < 0 || mi > 99) __builtin_trap();
    uint16_t vid, pid, iface;
    Kv7ParseDevPathIds(s, &vid, &pid, &iface);
    if (iface > 0xFF) __builtin_trap();  // two characters at most
    Kv7TableNames names = Kv7ClientTableNames(false, s);
    if (names.mapping.size() > kMaxObjectName || names.semaphore.size() > kMaxObjectName) __builtin_trap();
    return 0;
}
