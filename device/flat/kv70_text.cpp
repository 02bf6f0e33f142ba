/*
 * Parses the text after the first equals sign as mode letters, then optionally a decimal
 * expiration and a hexadecimal gesture mask, separated by commas. The caller's request is written
 * only when the result is Mode; it is then replaced whole, so parts absent from the text take the
 * request type's defaults.
 */
#include "kv70_text.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace kv7_hid_library;

namespace kv70flat {
namespace {

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A letter's index in the table is its bit, in either case: those at indexes 0 and 3 give 9.
// Unknown letters are ignored.
int MaskOf(const std::string& letters) {
    int mask = 0;
    for (char c : letters) {
        for (int bit = 0; bit < 10; ++bit) {
            const char letter = kInstantModeLetters[bit];
            if (letter && (c == letter || c == letter - 'A' + 'a')) mask |= 1 << bit;
        }
    }
    return mask;
}

int Decimal(const std::string& s) { return static_cast<int>(std::strtol(Trim(s).c_str(), nullptr, 10)); }

int Hex(const std::string& s) {
    // Parsing unsigned keeps bit 31: strtol would clamp 80000000 where long has 32 bits.
    return static_cast<int>(static_cast<uint32_t>(std::strtoul(Trim(s).c_str(), nullptr, 16)));
}

}  // namespace

Kv70ModeText Kv70ParseModeText(const char* text, Kv7InstantModeRequest* request) {
    if (!text || !request || !std::strstr(text, "instant_mode")) return Kv70ModeText::NotAMode;
    const char* equals = std::strchr(text, '=');
    if (!equals) return Kv70ModeText::NotAMode;
    const std::string rest = equals + 1;
    Kv7InstantModeRequest r;
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) {
        const std::string letters = Trim(rest);
        if (!letters.empty() && (letters[0] == '?' || letters[0] == '!' || letters[0] == '*'))
            return Kv70ModeText::PassThrough;
        r.mask = MaskOf(letters);
    } else {
        r.mask = MaskOf(Trim(rest.substr(0, comma)));
        const std::string after = rest.substr(comma + 1);
        const size_t second = after.find(',');
        if (second == std::string::npos) {
            r.expiration = Decimal(after);
        } else {
            r.expiration = Decimal(after.substr(0, second));
            // For an "after" of "10,ff" the expiration is 10 and the gesture mask 255.
            r.gestureMask = Hex(after.substr(second + 1));
        }
    }
    *request = r;
    return Kv70ModeText::Mode;
}

}  // namespace kv70flat
