// The spotlight's layer bitmap itself (what Xvfb cannot show: blended edges): the full drawing at
// rest with its soft edge and blue ring, the drag frames without partial alpha, the first hole at
// 1080p, and queued moves merged into one.

#include <gtest/gtest.h>
#include <windows.h>

#include <lxdraw/DrawingHelpers.h>

#include <cstdint>

#include "SpotLight.h"

namespace {

struct Pixel {
    BYTE b, g, r, a;
};

Pixel At(const CLxBitmap& layer, int x, int y) {
    const BYTE* p = layer.GetRow(y) + 4 * x;
    return Pixel{p[0], p[1], p[2], p[3]};
}

class SpotlightLayer : public ::testing::Test {
protected:
    void SetUp() override {
        spotlight = new CSpotLight(nullptr);
        ASSERT_TRUE(spotlight->Create(nullptr, nullptr, RECT{0, 0, 1920, 1080}));
        window = spotlight->GetSafeHwnd();
    }
    void TearDown() override {
        if (::IsWindow(window)) spotlight->Close(nullptr);  // deletes the object
    }
    CGdiplusSession gdiplus;
    CSpotLight* spotlight = nullptr;
    HWND window = nullptr;
};

TEST_F(SpotlightLayer, AtRestTheRingIsBlueWithASoftEdgeInside) {
    const RECT& hole = spotlight->Hole();
    EXPECT_EQ(hole.left, 690);
    EXPECT_EQ(hole.top, 270);
    EXPECT_EQ(hole.right, 1230);
    EXPECT_EQ(hole.bottom, 810);
    const CLxBitmap& layer = spotlight->Layer();
    // Centre clear, far outside opaque black, on the outline the opaque blue ring.
    EXPECT_EQ(At(layer, 960, 540).a, 0);
    const Pixel dark = At(layer, 100, 100);
    EXPECT_EQ(dark.a, 255);
    EXPECT_EQ(dark.r + dark.g + dark.b, 0);
    const Pixel ring = At(layer, 960 + 270, 540);
    EXPECT_EQ(ring.a, 255);
    EXPECT_EQ(ring.b, 180);
    EXPECT_EQ(ring.r + ring.g, 0);
    // Between 15 and 19 pixels inside the outline, the soft edge: partly transparent black.
    int soft = 0;
    for (int d = 15; d <= 19; ++d) {
        const Pixel p = At(layer, 960 + 270 - d, 540);
        if (p.a > 0 && p.a < 255 && p.r == 0 && p.g == 0 && p.b == 0) ++soft;
    }
    EXPECT_GE(soft, 3);
    // Beyond the soft edge the hole is clear.
    EXPECT_EQ(At(layer, 960 + 270 - 22, 540).a, 0);
}

TEST_F(SpotlightLayer, DragFramesHaveNoPartialAlphaAndMergeQueuedMoves) {
    // A press on the dark starts a move: the ring turns black, the soft edge goes. (The pointer
    // stands at the press, and what the system queued for it is handled first: only the posted
    // moves below are queued.)
    auto dropMoves = [] {
        MSG pending;
        while (::PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) {
            if (pending.message != WM_MOUSEMOVE) ::DispatchMessageW(&pending);
        }
    };
    ::SetCursorPos(100, 100);
    dropMoves();
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    ASSERT_TRUE(spotlight->IsMoving());
    dropMoves();
    // Three moves queued, then one handled: the hole follows the last (100 + 30 right, 20 down).
    ::PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(110, 105));
    ::PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 110));
    ::PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 120));
    ::SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(105, 102));
    const RECT& hole = spotlight->Hole();
    EXPECT_EQ(hole.left, 720);
    EXPECT_EQ(hole.top, 290);
    MSG left;
    EXPECT_FALSE(::PeekMessageW(&left, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
    const CLxBitmap& layer = spotlight->Layer();
    int partial = 0;
    for (int y = 0; y < layer.GetHeight(); y += 3)
        for (int x = 0; x < layer.GetWidth(); x += 3) {
            const BYTE a = At(layer, x, y).a;
            partial += a != 0 && a != 255;
        }
    EXPECT_EQ(partial, 0);
    const Pixel ring = At(layer, 990 + 270, 560);
    EXPECT_EQ(ring.a, 255);
    EXPECT_EQ(ring.b, 0);
    EXPECT_EQ(At(layer, 990, 560).a, 0);
    // The release draws at rest again: the ring is blue.
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(105, 102));
    EXPECT_FALSE(spotlight->IsMoving());
    EXPECT_EQ(At(layer, 990 + 270, 560).b, 180);
}

TEST_F(SpotlightLayer, CommandsChangeTheShapeOnlyWhenItDiffers) {
    EXPECT_EQ(spotlight->Shape(), bcn::HoleShape::Circle);
    const CLxBitmap& layer = spotlight->Layer();
    // The hole's corner lies outside the circle: dark.
    EXPECT_EQ(At(layer, 690 + 30, 270 + 30).a, 255);
    ::SendMessageW(window, WM_COMMAND, ID_SPOTLIGHT_RECTANGLE, 0);
    EXPECT_EQ(spotlight->Shape(), bcn::HoleShape::Rectangle);
    EXPECT_EQ(At(layer, 690 + 30, 270 + 30).a, 0);
    ::SendMessageW(window, WM_COMMAND, ID_SPOTLIGHT_CIRCLE, 0);
    EXPECT_EQ(spotlight->Shape(), bcn::HoleShape::Circle);
    EXPECT_EQ(At(layer, 690 + 30, 270 + 30).a, 255);
}

}  // namespace
