/*
 * Builds and reads the instant-mode command text and derives ids and object names from device
 * paths. The functions keep no state between calls. The number fields of the command and the
 * hexadecimal ids go through ReadDigits, which stops at the first character that is not a digit of
 * its base, so a malformed number gives 0 or the part read so far rather than an error. Building
 * and parsing share one letter table, in which the position is the mask bit.
 */
#include "kv7_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace kv7_hid_library {
namespace {

int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Digits of `base` from `s` up to `end`; saturates instead of overflowing.
uint64_t ReadDigits(const char* s, const char* end, int base, const char** stop) {
    uint64_t v = 0;
    for (; s < end; ++s) {
        int c = Lower(*s), d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        if (d >= base) break;
        // Once v reaches 2^40, further digits are read but not added. That keeps v below 2^44, so
        // nothing overflows, and still above the 32-bit limits the callers clamp to.
        if (v < (uint64_t{1} << 40)) v = v * base + d;
    }
    if (stop) *stop = s;
    return v;
}

// Number as a C reader takes it with base 0: "0x" hexadecimal, leading 0 octal, else decimal,
// optional sign; clamped to 0..INT32_MAX (an expiration below 0 means nothing to the device).
int ReadExpiration(const char* s, const char* end) {
    while (s < end && std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    uint64_t v;
    if (end - s >= 2 && s[0] == '0' && Lower(s[1]) == 'x')
        v = ReadDigits(s + 2, end, 16, nullptr);
    else if (s < end && s[0] == '0')
        v = ReadDigits(s, end, 8, nullptr);
    else
        v = ReadDigits(s, end, 10, nullptr);
    if (negative) return 0;
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(v);
}

int ReadHexMask(const char* s, const char* end) {
    while (s < end && std::isspace(static_cast<unsigned char>(*s))) ++s;
    if (end - s >= 2 && s[0] == '0' && Lower(s[1]) == 'x') s += 2;
    uint64_t v = ReadDigits(s, end, 16, nullptr);
    // Wider values become 0xFFFFFFFF, which as an int is -1, the same value that means no gesture
    // mask.
    return static_cast<int>(static_cast<uint32_t>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v));
}

const char* FindNoCase(const char* text, const char* word) {
    size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && Lower(p[i]) == Lower(word[i])) ++i;
        if (i == n) return p;
    }
    return nullptr;
}

}  // namespace

std::string Kv7InstantModeLetters(int mask) {
    std::string letters;
    for (int bit = 0; bit < 10; ++bit) {
        // Mask 0x85 has bits 0, 2 and 7 and gives MVD; bit 3 has no letter and is passed over, and
        // bits above 9 are not looked at.
        if ((mask & (1 << bit)) && kInstantModeLetters[bit]) letters += kInstantModeLetters[bit];
    }
    return letters;
}

std::string Kv7BuildInstantModeText(int mergedMask, int expiration, int gestureMaskToSend) {
    char text[96];
    const std::string letters = Kv7InstantModeLetters(mergedMask);
    if (gestureMaskToSend != -1) {
        std::snprintf(text, sizeof(text), "%s=%s,%d,0x%08x", "instant_mode", letters.c_str(), expiration,
                      static_cast<unsigned>(gestureMaskToSend));
    } else {
        std::snprintf(text, sizeof(text), "%s=%s,%d", "instant_mode", letters.c_str(), expiration);
    }
    return text;
}

int Kv7RefreshCount(int expiration) {
    if (expiration <= 0) return 0;
    // 5000 ms give 3500 and then 35 ticks; whole-number division makes anything under 143 ms 0
    // ticks. The 64-bit product keeps large expirations from overflowing.
    return static_cast<int>((static_cast<int64_t>(expiration) * 70 / 100) / 100);
}

bool Kv7ParseInstantModeText(const char* text, Kv7InstantModeRequest* request) {
    if (!text || !request) return false;
    const size_t prefix = sizeof(kInstantModePrefix) - 1;
    if (std::strncmp(text, kInstantModePrefix, prefix) != 0) return false;
    // Filled locally and copied only on success, so the caller's request is untouched when the
    // text is refused.
    Kv7InstantModeRequest r;
    const char* rest = text + prefix;
    const char* end = rest + std::strlen(rest);
    if (std::strcmp(rest, "?") == 0) {
        r.query = true;
        *request = r;
        return true;
    }
    const char* comma = std::strchr(rest, ',');
    const char* lettersEnd = comma ? comma : end;
    r.mask = 0;
    for (const char* p = rest; p < lettersEnd; ++p) {
        for (int bit = 0; bit < 10; ++bit) {
            char letter = kInstantModeLetters[bit];
            // Letters count in either case and in any order; unknown ones are ignored. The text
            // instant_mode=mv,3000,0x10 gives mask 0x05, expiration 3000 and gesture mask 0x10.
            if (letter && std::toupper(static_cast<unsigned char>(*p)) == letter) r.mask |= 1 << bit;
        }
    }
    if (comma) {
        const char* field = comma + 1;
        const char* second = std::strchr(field, ',');
        // The default expiration holds only without a comma: an empty field after one reads as 0.
        r.expiration = ReadExpiration(field, second ? second : end);
        if (second && second + 1 < end) r.gestureMask = ReadHexMask(second + 1, end);
    }
    *request = r;
    return true;
}

int Kv7InterfaceNumberFromPath(const char* path) {
    if (!path) return 0;
    const char* mi = FindNoCase(path, "MI_");
    if (!mi) return 0;
    const char* digits = mi + 3;
    int value = 0;
    // Decimal, so MI_10 gives 10, while Kv7ParseDevPathIds reads the same digits as hexadecimal
    // and gives 16.
    for (int i = 0; i < 2 && digits[i] >= '0' && digits[i] <= '9'; ++i)
        value = value * 10 + (digits[i] - '0');
    return value;
}

void Kv7ParseDevPathIds(const char* path, uint16_t* vendorId, uint16_t* productId,
                        uint16_t* interfaceNumber) {
    auto hexAfter = [path](const char* key, size_t digits) -> uint16_t {
        const char* at = path ? FindNoCase(path, key) : nullptr;
        if (!at) return 0;
        const char* s = at + std::strlen(key);
        const char* end = s;
        while (end < s + digits && *end) ++end;
        return static_cast<uint16_t>(ReadDigits(s, end, 16, nullptr));
    };
    const uint16_t vid = hexAfter("vid_", 4), pid = hexAfter("pid_", 4), mi = hexAfter("mi_", 2);
    if (vendorId) *vendorId = vid;
    if (productId) *productId = pid;
    if (interfaceNumber) *interfaceNumber = mi;
}

Kv7TableNames Kv7ClientTableNames(bool preferredDevice, const char* devicePath) {
    Kv7TableNames names{kTableSemaphore, kTableMapping};
    if (preferredDevice || !devicePath) return names;
    std::string tail = devicePath;
    for (char& c : tail) {
        if (c == '\\') c = '%';
    }
    // The system refuses longer object names; a long path keeps its tail and a digest of the
    // whole, so two devices still get two tables.
    const size_t room = kMaxObjectName - sizeof(kTableMapping) - 1;
    // The mapping name is the longer one: its 24 characters, the @ and 234 of the path make 259,
    // and 260 with the NUL.
    if (tail.size() > room) {
        uint32_t h = 2166136261u;
        for (char c : tail) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        char digest[12];
        std::snprintf(digest, sizeof(digest), "#%08x", h);
        // Keeps the last 225 characters; with the 9 of the digest that makes 234 again. The digest
        // is taken before the cut, so a difference at the front of the path still counts.
        tail = tail.substr(tail.size() - (room - 9)) + digest;
    }
    names.semaphore += "@" + tail;
    names.mapping += "@" + tail;
    return names;
}

}  // namespace kv7_hid_library
