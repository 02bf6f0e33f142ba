/*
 * Works out the snapshot tool's decisions as plain functions on points, rectangles and text, with
 * no window calls and no state kept between them. Placement turns stored text into an offset and
 * then into a screen position inside an area. The picking functions look through rectangle lists
 * in the order given, so the caller's order decides which of several overlapping ones wins. The
 * rest compares two pictures tile by tile and maps file endings to image formats.
 */
#include "SnapShotRules.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>

namespace bcn {
namespace {

// The number at the start of text as strtol reads it in base 0 (leading blanks, a sign, "0x"
// hexadecimal, a leading 0 octal), saturated to the int range as a 32-bit long saturates; 0 when
// nothing converts.
int NumberAtStart(std::wstring_view text) {
    // The conversion needs a terminating zero, which a view does not promise.
    const std::wstring copy(text);
    const long long v = std::wcstoll(copy.c_str(), nullptr, 0);
    // "3000000000" becomes 2147483647 instead of wrapping to a negative number.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Changes A to Z only, so the result does not depend on the locale.
wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring Lower(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = LowerAscii(c);
    return out;
}

bool EndsWith(std::wstring_view text, std::wstring_view end) {
    // The strict comparison refuses a text that is nothing but the ending: ".png" alone does not
    // match.
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

POINT ParsePosition(std::wstring_view text) {
    const size_t comma = text.find(L',');
    // ",5" and "10" both give the default (-158, -55).
    if (comma == std::wstring_view::npos || comma == 0)
        return POINT{-kSnapShotClientWidth, -kSnapShotClientHeight};
    std::wstring_view rest = text.substr(comma + 1);
    while (!rest.empty() && (rest.front() == L' ' || rest.front() == L'\t')) rest.remove_prefix(1);
    // The first number is read from the whole text, as the conversion stops at the comma: "0x10,
    // 20" gives (16, 20).
    return POINT{NumberAtStart(text), NumberAtStart(rest)};
}

std::wstring FormatPosition(POINT offset) {
    wchar_t text[32];
    // The longest result, two times -2147483648 with the comma, is 23 characters and fits with its
    // zero.
    std::swprintf(text, 32, L"%d,%d", static_cast<int>(offset.x), static_cast<int>(offset.y));
    return text;
}

// With a 158-pixel window in a 1920-pixel area, centred is 881 and last is 1762. A value of -79 is
// pulled to 0, but -80 is centred; 1841 is pulled back to 1762, but 1842 is centred.
int PlaceAxis(int value, int windowSize, int areaSize) {
    const int centred = (areaSize - windowSize) / 2;
    if (value < (-windowSize) / 2) {
        value = centred;
    } else if (value < 0) {
        value = 0;
    }
    const int last = areaSize - windowSize;
    if (value > windowSize / 2 + last) {
        value = centred;
    } else if (value > last) {
        value = last;
    }
    return value;
}

POINT PlaceWindow(POINT requested, SIZE window, const RECT& area) {
    // The offset is relative to the area: 10 on a monitor starting at 1920 puts the window at
    // 1930.
    const int x = PlaceAxis(requested.x, window.cx, area.right - area.left);
    const int y = PlaceAxis(requested.y, window.cy, area.bottom - area.top);
    return POINT{area.left + x, area.top + y};
}

UINT StartCommandFor(const wchar_t* parameters) {
    // Null becomes an empty text, which matches no command. The whole text is compared, so a
    // trailing blank also gives 0.
    const std::wstring text = Lower(parameters ? parameters : L"");
    if (text == L"/screen") return kCmdCaptureScreen;
    if (text == L"/window") return kCmdCaptureWindow;
    if (text == L"/region") return kCmdCaptureRegion;
    return 0;
}

RECT Normalized(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

RECT UnionOf(const std::vector<RECT>& rects) {
    RECT u{0, 0, 0, 0};
    // The first rectangle with an area replaces the zero start value. Merging with it instead
    // would stretch the union to the origin, for example when the only monitor starts at 1920.
    bool first = true;
    for (const RECT& r : rects) {
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (first) {
            u = r;
            first = false;
            continue;
        }
        u.left = std::min(u.left, r.left);
        u.top = std::min(u.top, r.top);
        u.right = std::max(u.right, r.right);
        u.bottom = std::max(u.bottom, r.bottom);
    }
    // Still all zero when no rectangle had an area, which callers can detect by its missing width.
    return u;
}

POINT SnapToRect(POINT p, const RECT& r) {
    auto axis = [](LONG v, LONG lo, LONG hi) -> LONG {
        // The differences are taken in 64 bits so that distant coordinates cannot overflow.
        const long long toFirst = static_cast<long long>(v) - lo;
        const long long toLast = static_cast<long long>(hi) - 1 - v;
        // For edges 0 and 1920, 15 snaps to 0, 1905 to 1919, and 1899 stays, being exactly 20 from
        // the last pixel. On a tie in a narrow rectangle the last pixel wins: 15 between 0 and 31
        // goes to 30.
        if (toFirst < kSnapDistance && toFirst < toLast) return lo;
        if (toLast < kSnapDistance) return hi - 1;
        return v;
    };
    return POINT{axis(p.x, r.left, r.right), axis(p.y, r.top, r.bottom)};
}

POINT SnapPoint(POINT p, const std::vector<RECT>& monitors, const std::vector<RECT>& windows) {
    POINT result = p;
    for (const RECT& m : monitors) {
        if (Contains(m, p)) {
            result = SnapToRect(p, m);
            break;
        }
    }
    for (const RECT& w : windows) {
        if (Contains(w, p)) {
            // Starts again from p, so a window discards the monitor's snap even when it does not
            // snap itself. With a monitor from 0 and a window from -100 to 500, x = 5 stays 5
            // instead of going to 0.
            result = SnapToRect(p, w);
            break;
        }
    }
    return result;
}

RECT RegionRect(POINT anchor, POINT point) {
    RECT r = Normalized(RECT{anchor.x, anchor.y, point.x, point.y});
    // Right and bottom are exclusive, so an anchor and point on the same pixel give a 1 x 1
    // rectangle.
    r.right += 1;
    r.bottom += 1;
    return r;
}

bool IsRegionLargeEnough(const RECT& region) {
    // A drag from 0 to 32 is 33 pixels wide and passes; one from 0 to 31 is 32 wide and does not.
    return region.right - region.left > kMinRegionSide && region.bottom - region.top > kMinRegionSide;
}

RECT MonitorRectAt(POINT p, const std::vector<RECT>& monitors) {
    for (const RECT& m : monitors)
        if (Contains(m, p)) return m;
    return RECT{p.x, p.y, p.x, p.y};
}

RECT WindowRectAt(POINT p, const std::vector<RECT>& monitors, const std::vector<RECT>& windows) {
    for (const RECT& w : windows)
        if (Contains(w, p)) return w;
    return MonitorRectAt(p, monitors);
}

RECT Intersect(const RECT& rect, const RECT& bounds) {
    RECT r{std::max(rect.left, bounds.left), std::max(rect.top, bounds.top),
           std::min(rect.right, bounds.right), std::min(rect.bottom, bounds.bottom)};
    // Rectangles that merely touch, or lie apart, give the zero rectangle and never a negative
    // size.
    if (r.right <= r.left || r.bottom <= r.top) return RECT{0, 0, 0, 0};
    return r;
}

bool FaceGoneEverywhere(const PixelView& face, const PixelView& now, const FacePlace& where) {
    if (face.width != now.width || face.height != now.height) return true;
    // Whether the pixel at picture (x, y) showed the window: on a monitor, under no window above.
    const auto showed = [&where](int x, int y) {
        const POINT p{where.place.left + x, where.place.top + y};
        const auto holds = [p](const RECT& r) { return Contains(r, p); };
        return std::any_of(where.monitors.begin(), where.monitors.end(), holds) &&
               std::none_of(where.above.begin(), where.above.end(), holds);
    };
    // The tiles at the right and bottom may be smaller: a face 40 pixels wide has columns at 0, 16
    // and 32, the last 8 wide.
    for (int ty = 0; ty < face.height; ty += kFaceTile) {
        for (int tx = 0; tx < face.width; tx += kFaceTile) {
            bool takesPart = false;
            bool changed = false;
            // One differing pixel settles a tile, so the flag ends this loop as well as the inner
            // one.
            for (int y = ty; !changed && y < std::min(ty + kFaceTile, face.height); ++y) {
                const std::uint32_t* a = face.first + y * face.pitch;
                const std::uint32_t* b = now.first + y * now.pitch;
                for (int x = tx; x < std::min(tx + kFaceTile, face.width); ++x) {
                    if (!showed(x, y)) continue;
                    takesPart = true;
                    if (((a[x] ^ b[x]) & 0xFFFFFFu) != 0) {
                        changed = true;
                        break;
                    }
                }
            }
            // A single tile that still matches in all its compared pixels is enough to say the
            // face is still there.
            if (takesPart && !changed) return false;
        }
    }
    return true;
}

ImageFormat FormatForPath(std::wstring_view path) {
    // Only the last ending counts: "photo.JPG" gives Jpeg, "a.png.txt" gives None.
    const std::wstring lower = Lower(path);
    if (EndsWith(lower, L".bmp")) return ImageFormat::Bmp;
    if (EndsWith(lower, L".jpg") || EndsWith(lower, L".jpeg")) return ImageFormat::Jpeg;
    if (EndsWith(lower, L".gif")) return ImageFormat::Gif;
    if (EndsWith(lower, L".tif") || EndsWith(lower, L".tiff")) return ImageFormat::Tiff;
    if (EndsWith(lower, L".png")) return ImageFormat::Png;
    return ImageFormat::None;
}

const FilterEntry kSaveFilter[7] = {
    {L"All Image", L"*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.tif;*.tiff"},
    {L"JPEG (*.jpg, *.jpeg)", L"*.jpg;*.jpeg"},
    {L"BMP (*.bmp)", L"*.bmp"},
    {L"PNG (*.png)", L"*.png"},
    {L"GIF (*.gif)", L"*.gif"},
    {L"TIFF (*.tif, *.tiff)", L"*.tif;*.tiff"},
    {L"All Files(*.*)", L"*.*"},
};

std::wstring SaveFilterString() {
    std::wstring out;
    for (const FilterEntry& e : kSaveFilter) {
        out += e.text;
        // Appended as a character, because appending a string literal would stop at its first zero
        // and add nothing.
        out += L'\0';
        out += e.patterns;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

}  // namespace bcn
