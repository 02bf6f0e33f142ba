#pragma once
// Size rules of CLxBitmap::Create shared by both storages (internal to the bitmap component).

#include <climits>

namespace lxboard::bitmap {

// Bytes per row as the bitmap records it: 8 bits -> width rounded up to 4, 32 bits -> width * 4,
// other depths 0 (no operation is defined on them).
inline long long RecordedStride(long long width, int bits) {
    if (bits == 8) return (width + 3) & ~3LL;
    if (bits == 32) return width * 4;
    return 0;
}

// Bytes per row of the real storage (DWORD-aligned rows, every depth the system knows).
inline long long StorageStride(long long width, int bits) { return (width * bits + 31) / 32 * 4; }

// Sizes the bitmap refuses: non-positive (a negative height would turn the rows top-down),
// unknown depths, and pixel memory that row arithmetic in int could not address.
inline bool AcceptableSize(int width, int height, int bits) {
    if (width <= 0 || height <= 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const long long stride = StorageStride(width, bits);
    return stride <= INT_MAX / height;
}

// Pictures read from files (dropped, or chosen as a page's background) are bounded: a few bytes
// of a compressed file can declare any size, and each picture costs its 32-bit pixels twice
// (the decoder's copy and the bitmap's backing file).
constexpr long long kMaxPictureSide = 16384;
constexpr long long kMaxPicturePixels = 256LL * 1000 * 1000;

inline bool AcceptablePictureSize(long long width, long long height) {
    if (width <= 0 || height <= 0) return false;
    if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
    return width * height <= kMaxPicturePixels;
}

}  // namespace lxboard::bitmap
