#pragma once
// The encoder parameter that saving passes (internal to the bitmap component): only the JPEG
// encoder takes a quality, capped at 100; every other encoder gets no parameter.

#include <LxBoard/LxTypes.h>

#include <cstring>

namespace lxboard::bitmap {

// encoder and jpeg point at 16-byte encoder identifiers.
inline bool JpegQualityParameter(const void* encoder, const void* jpeg, DWORD quality, DWORD* value) {
    if (std::memcmp(encoder, jpeg, 16) != 0) return false;
    *value = quality > 100 ? 100 : quality;
    return true;
}

}  // namespace lxboard::bitmap
