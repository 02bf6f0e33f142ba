#pragma once
// A caller's "instant_mode=" text as the front ends read it before it reaches the engine.

#include "kv7_text.h"

namespace kv70flat {

enum class Kv70ModeText {
    NotAMode,     // any other text: sent as it is
    PassThrough,  // "?", "!" or "*": sent as it is
    Mode,         // parsed into the request
};

// The text holds "instant_mode" and an "=": what follows the first "=" is letters, then
// optionally "," and the expiration in decimal, then optionally "," and the gesture mask in
// hexadecimal ("0x" allowed). Without an expiration 5000, without a gesture mask -1.
Kv70ModeText Kv70ParseModeText(const char* text, kv7_hid_library::Kv7InstantModeRequest* request);

}  // namespace kv70flat
