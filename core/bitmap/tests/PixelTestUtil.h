/*
 * Lets tests compare whole pixels as int values in memory order (b, g, r, a): Get and Put reach
 * them through GetRow, and operator<< makes a failed comparison readable.
 */
#pragma once
// Pixel helpers the bitmap tests share: read and write one 32-bit pixel, fill, a self-destroying
// bitmap.
#include <LxBoard/LxBitmap.h>

#include <gtest/gtest.h>

#include <ostream>

namespace pixel_test {

struct Px {
    int b, g, r, a;
    bool operator==(const Px& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};
inline std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

inline Px Get(const CLxBitmap& bmp, int x, int y) {
    const BYTE* p = bmp.GetRow(y) + 4 * x;
    return Px{p[0], p[1], p[2], p[3]};
}
// Values are cut to a byte, so 256 would be stored as 0.
inline void Put(CLxBitmap& bmp, int x, int y, Px v) {
    BYTE* p = bmp.GetRow(y) + 4 * x;
    p[0] = static_cast<BYTE>(v.b);
    p[1] = static_cast<BYTE>(v.g);
    p[2] = static_cast<BYTE>(v.r);
    p[3] = static_cast<BYTE>(v.a);
}
inline void FillAll(CLxBitmap& bmp, Px v) {
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x) Put(bmp, x, y, v);
}

struct Bitmap : CLxBitmap {
    // ASSERT_TRUE cannot be used in a constructor, so a failed Create is reported while the test
    // carries on.
    Bitmap(int w, int h, int bits = 32) { EXPECT_TRUE(Create(w, h, bits)); }
    ~Bitmap() { Destroy(); }
};

inline const Px kWhite{255, 255, 255, 255};

}  // namespace pixel_test
