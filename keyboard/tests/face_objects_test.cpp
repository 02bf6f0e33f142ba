// The GDI+ objects the keyboard face makes: every path and font ends with the window object (the
// program's GDI+ session ends right after it), and zooming keeps only the current size's fonts.
//
// This program counts the live paths and fonts by standing in for GDI+'s own create and delete
// functions: the face's calls reach these first, and they hand each call on to gdiplus.dll.

#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <lxdraw/DrawingHelpers.h>

#include "VKeyWnd2.h"

namespace {

int g_livePaths = 0;
int g_liveFonts = 0;

template <typename Fn>
Fn Real(const char* name) {
    static const HMODULE gdiplus = ::GetModuleHandleW(L"gdiplus.dll");
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(gdiplus, name)));
}

// Counts one more live object when the call made one.
Gdiplus::GpStatus Made(Gdiplus::GpStatus status, int& live) {
    if (status == Gdiplus::Ok) ++live;
    return status;
}

}  // namespace

namespace Gdiplus::DllExports {
extern "C" {

GpStatus WINGDIPAPI GdipCreatePath(GpFillMode mode, GpPath** path) {
    return Made(Real<decltype(&GdipCreatePath)>("GdipCreatePath")(mode, path), g_livePaths);
}
GpStatus WINGDIPAPI GdipCreatePath2(GDIPCONST GpPointF* points, GDIPCONST BYTE* types, INT count,
                                    GpFillMode mode, GpPath** path) {
    return Made(Real<decltype(&GdipCreatePath2)>("GdipCreatePath2")(points, types, count, mode, path),
                g_livePaths);
}
GpStatus WINGDIPAPI GdipClonePath(GpPath* path, GpPath** clone) {
    return Made(Real<decltype(&GdipClonePath)>("GdipClonePath")(path, clone), g_livePaths);
}
GpStatus WINGDIPAPI GdipDeletePath(GpPath* path) {
    if (path) --g_livePaths;
    return Real<decltype(&GdipDeletePath)>("GdipDeletePath")(path);
}
GpStatus WINGDIPAPI GdipCreateFont(GDIPCONST GpFontFamily* family, REAL size, INT style, Unit unit,
                                   GpFont** font) {
    return Made(Real<decltype(&GdipCreateFont)>("GdipCreateFont")(family, size, style, unit, font),
                g_liveFonts);
}
GpStatus WINGDIPAPI GdipCloneFont(GpFont* font, GpFont** clone) {
    return Made(Real<decltype(&GdipCloneFont)>("GdipCloneFont")(font, clone), g_liveFonts);
}
GpStatus WINGDIPAPI GdipDeleteFont(GpFont* font) {
    if (font) --g_liveFonts;
    return Real<decltype(&GdipDeleteFont)>("GdipDeleteFont")(font);
}

}  // extern "C"
}  // namespace Gdiplus::DllExports

namespace {

// The slider's track in reach.
class ZoomProbe : public CVKeyWnd2 {
public:
    using CVKeyWnd2::m_zoom;
    // Zoom by a press on the slider, a share of the way along its track.
    void SlideTo(float share) {
        SetZoomFromSlider(Gdiplus::PointF(m_sliderTrack.X + share * m_sliderTrack.Width, 25));
    }
};

TEST(KeyboardFaceObjects, EveryPathAndFontEndsWithTheWindowObject) {
    // As in the program: the session outlives the keyboard, and nothing of GDI+ outlives the session.
    CGdiplusSession session;
    const int paths = g_livePaths, fonts = g_liveFonts;
    {
        CVKeyWnd2 face;
        face.Relayout(TRUE, TRUE);  // the full face: title buttons with their glyphs, and the keys
        // The window object holds both kinds while it lives: a count that sees none proves nothing.
        ASSERT_GT(g_livePaths, paths) << "the count sees no path";
        ASSERT_GT(g_liveFonts, fonts) << "the count sees no font";
    }
    EXPECT_EQ(g_livePaths, paths) << "a path outlived the keyboard";
    EXPECT_EQ(g_liveFonts, fonts) << "a font outlived the keyboard";
}

TEST(KeyboardFaceObjects, ZoomingKeepsOnlyTheCurrentSizesFonts) {
    CGdiplusSession session;
    const int fonts = g_liveFonts;
    ZoomProbe face;
    face.Relayout(TRUE, TRUE);
    const int oneSize = g_liveFonts - fonts;
    ASSERT_GT(oneSize, 0);
    // Along the slider, a new zoom at every step.
    for (int step = 1; step <= 45; ++step) face.SlideTo(step / 45.0f);
    EXPECT_FLOAT_EQ(face.m_zoom, 1.5f);
    EXPECT_LE(g_liveFonts - fonts, oneSize);
}

}  // namespace
