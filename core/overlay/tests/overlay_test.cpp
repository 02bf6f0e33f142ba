/*
 * Runs the overlay and full-screen windows against the real window system. OverlayTest gives each
 * test a parent window that records contacts, an overlay and COM on the test's thread; tests that
 * need a stylus register the fake one. Tile painting is observed by putting RecordUpdate in place
 * of the layered-window call, which it still makes. Contacts come from the fake's threads, so a
 * test has to pump messages before it looks at them. The FullscreenWnd tests use windows of their
 * own and depend on which window is in front.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <thread>
#include <vector>

#include "LxBoard/LxBitmap.h"
#include "LxBoard/LxOverlay.h"
#include "LxBoard/RealTimeStylus.h"
#include "fake_stylus.h"
#include "lxw/handles.h"
#include "lxw/wnd.h"
#include "overlay_seams_p.h"

namespace {

constexpr wchar_t kParentClass[] = L"LxOverlayTestParent";
constexpr wchar_t kCoverClass[] = L"LxOverlayTestCover";

// Pumps messages for a while, or until done() holds.
template <typename Done>
bool PumpUntil(Done done, DWORD ms = 5000) {
    const DWORD start = ::GetTickCount();
    // The condition is tested before pumping, so one that already holds returns at once. Messages
    // sent from other threads are delivered inside PeekMessage, which is how contacts get in.
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps around.
        if (::GetTickCount() - start > ms) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The overlay's parent: records every UM_TILE_STYLUS it is sent.
class ParentWindow : public lxw::CLxWnd {
public:
    // The raw message parameters; the tests unpack them.
    struct Contact {
        WPARAM w;
        LPARAM l;
    };
    // Filled in the window procedure, which runs on the thread that created the window. The tests
    // read it on that thread, so it needs no lock.
    std::vector<Contact> contacts;

    bool Create() {
        lxw::CLxWnd::RegisterClass(kParentClass);
        return CreateEx(0, kParentClass, L"parent", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr);
    }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == UM_TILE_STYLUS) {
            contacts.push_back({w, l});
            return 0;
        }
        return CLxWnd::WindowProc(msg, w, l);
    }
};

// Shared setup: each test starts with fresh observations and a new parent, and with the fake
// unregistered until RegisterFake.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        fake::g_observed.hwnd = nullptr;
        // -1 stands for not set yet, which tells a missing call apart from one that passed FALSE.
        // The counts live and threadsRunning are not reset, as they fall back by themselves when
        // the fakes go.
        fake::g_observed.enabled = -1;
        fake::g_observed.flicks = -1;
        fake::g_observed.multiTouch = -1;
        fake::g_observed.pluginIndex = -1;
        fake::g_observed.dataInterest = 0;
        fake::g_observed.marshalerAnswered = false;
        fake::g_observed.calls = 0;
        fake::g_traffic = fake::Traffic::Stroke;
        ASSERT_TRUE(parent.Create());
    }
    void TearDown() override {
        // The overlay goes first, while the parent its contacts go to and COM, which its stylus
        // objects need, still exist. A test that has already destroyed it comes through here
        // again.
        overlay.Destroy();
        fake::Unregister(cookie);
        parent.DestroyWindow();
        ::CoUninitialize();
    }

    void RegisterFake() {
        cookie = fake::Register();
        ASSERT_NE(cookie, 0u);
    }

    // Gives 0 when the window does not have the property.
    static UINT_PTR PenProperty(HWND hwnd) {
        return reinterpret_cast<UINT_PTR>(::GetPropW(hwnd, L"MicrosoftTabletPenServiceProperty"));
    }

    ParentWindow parent;
    CLxTransparentWnd overlay;
    DWORD cookie = 0;
};

// A 32-bit top-down DIB of the overlay's size in a memory DC; pixel (x, y) holds a premultiplied
// value that names its position.
struct SourceBitmap {
    // Members are destroyed in reverse order, so the bitmap is deleted before its DC. That works
    // because the destructor has already put the old bitmap back.
    lxw::unique_hdc memory;
    lxw::unique_hbitmap bitmap;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* bits = nullptr;
    int width, height;

    SourceBitmap(int w, int h) : width(w), height(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        // A negative height puts the top row first, so pixel (x, y) is at y * w + x.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        memory.reset(::CreateCompatibleDC(nullptr));
        dc = memory.get();
        void* p = nullptr;
        bitmap.reset(::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
        bits = static_cast<DWORD*>(p);
        old = ::SelectObject(dc, bitmap.get());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bits[y * w + x] = Expected(x, y);
    }
    // The bitmap leaves the DC before its owner deletes it.
    ~SourceBitmap() { ::SelectObject(dc, old); }
    static DWORD Expected(int x, int y) {
        // The color bytes stay below the alpha of 0x80, as premultiplied pixels require. Pixel
        // (130, 5) becomes 0x80020510, since 130 % 128 is 2.
        const DWORD a = 0x80;
        return (a << 24) | ((static_cast<DWORD>(x) % 0x80) << 16) | ((static_cast<DWORD>(y) % 0x80) << 8) |
               0x10;
    }
};

// What UpdateLayeredWindow was handed, per tile window.
struct LayeredCall {
    POINT dst;
    SIZE size;
    POINT src;
    HDC source;
    BLENDFUNCTION blend;
    DWORD flags;
    DWORD firstPixel;
    BOOL result;
};
// Keeps the last call for each tile window, while g_order lists the calls in sequence, repeats
// included. Both must be cleared before a new measurement.
std::map<HWND, LayeredCall> g_calls;
std::vector<HWND> g_order;

// Notes the arguments, then makes the real call, so the tiles do get their pixels and size. The
// pointed-to values are copied because the caller's variables need not outlive the call.
BOOL WINAPI RecordUpdate(HWND hwnd, HDC dstDc, POINT* dst, SIZE* size, HDC src, POINT* srcPt, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags) {
    LayeredCall c{};
    c.dst = *dst;
    c.size = *size;
    c.src = *srcPt;
    c.source = src;
    c.blend = *blend;
    c.flags = flags;
    // The pixel the tile starts from, read out of the bitmap selected into the source DC (the
    // tests' sources are top-down).
    DIBSECTION ds{};
    HGDIOBJ bmp = ::GetCurrentObject(src, OBJ_BITMAP);
    // GetObject fills a whole DIBSECTION just for a DIB section; with another bitmap firstPixel
    // stays 0.
    if (::GetObjectW(bmp, sizeof(ds), &ds) == sizeof(ds) && ds.dsBm.bmBits) {
        // Counts in 32-bit pixels. For the source point (1024, 512) in a bitmap 1030 wide this is
        // 512 * 1030 + 1024 = 528384.
        c.firstPixel = static_cast<const DWORD*>(ds.dsBm.bmBits)[srcPt->y * ds.dsBm.bmWidth + srcPt->x];
    }
    c.result = ::UpdateLayeredWindow(hwnd, dstDc, dst, size, src, srcPt, key, blend, flags);
    g_calls[hwnd] = c;
    g_order.push_back(hwnd);
    return c.result;
}

TEST_F(OverlayTest, TilesAreNoActivateLayeredPopupsOwnedByTheParent) {
    ASSERT_TRUE(overlay.Create(parent, RECT{100, 50, 1130, 650}));
    ASSERT_EQ(overlay.GetColumns(), 3);
    ASSERT_EQ(overlay.GetRows(), 2);
    for (int i = 0; i < 6; ++i) {
        HWND tile = overlay.GetTileWindow(i);
        ASSERT_NE(tile, nullptr) << i;
        const LONG_PTR style = ::GetWindowLongPtrW(tile, GWL_STYLE);
        const LONG_PTR ex = ::GetWindowLongPtrW(tile, GWL_EXSTYLE);
        // The mask also holds WS_CHILD and WS_CAPTION, which are not expected: the test fails if a
        // tile has either.
        EXPECT_EQ(style & (WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_CHILD | WS_CAPTION),
                  static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
        EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
                  static_cast<LONG_PTR>(WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
        // For a popup this is the owner, which keeps the tiles above the parent and destroys them
        // with it.
        EXPECT_EQ(::GetWindow(tile, GW_OWNER), parent.GetSafeHwnd());
        RECT r{};
        ::GetWindowRect(tile, &r);
        EXPECT_EQ(r.right - r.left, 0) << "no size before the first update";
        EXPECT_EQ(::SendMessageW(tile, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(parent.GetSafeHwnd()), 0),
                  MA_NOACTIVATE);
    }
    EXPECT_EQ(overlay.GetTileWindow(6), nullptr);
    // Kept so that the window itself can be checked after Destroy, when the overlay no longer
    // knows its tiles.
    HWND first = overlay.GetTileWindow(0);

    // The pointer over a tile lets a derived overlay choose the cursor.
    struct CursorOverlay : CLxTransparentWnd {
        int calls = 0;
        void OnSetCursor() override { ++calls; }
    } cursorOverlay;
    ASSERT_TRUE(cursorOverlay.Create(parent, RECT{0, 0, 100, 100}));
    HWND tile = cursorOverlay.GetTileWindow(0);
    // TRUE tells the system that the cursor has been dealt with, so it does not set the class
    // cursor over the derived overlay's choice.
    EXPECT_EQ(::SendMessageW(tile, WM_SETCURSOR, reinterpret_cast<WPARAM>(tile),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(cursorOverlay.calls, 1);
    cursorOverlay.Destroy();

    EXPECT_TRUE(overlay.Destroy());
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(overlay.GetColumns(), 0);
    EXPECT_EQ(overlay.GetTileWindow(0), nullptr);
}

TEST_F(OverlayTest, DirtyRectanglesRepaintWholeTilesFromTheSource) {
    const RECT rect{100, 50, 1130, 650};
    ASSERT_TRUE(overlay.Create(parent, rect));
    SourceBitmap source(1030, 600);
    // The updater is shared by all overlays, so the previous one is kept and put back as soon as
    // the calls are recorded.
    auto previous = lxboard::overlay::SetLayeredWindowUpdater(&RecordUpdate);

    struct Case {
        RECT dirty;
        std::vector<int> tiles;
    };
    // The full rectangle must stay last: the records are cleared for each case, and the checks
    // further down need all six tiles from the final one.
    const Case cases[] = {
        {{100, 50, 612, 562}, {0, 1, 3, 4}},
        {{-400, 100, -300, 200}, {0}},
        {{2000, 600, 2100, 640}, {5}},
        {{700, 300, 700, 300}, {1}},
        {{100, 50, 1130, 650}, {0, 1, 2, 3, 4, 5}},
    };
    // Turns window handles back into tile indexes, so that the repaint order can be compared with
    // the table.
    std::map<HWND, int> indexOf;
    for (int i = 0; i < 6; ++i) indexOf[overlay.GetTileWindow(i)] = i;
    for (const Case& c : cases) {
        g_calls.clear();
        g_order.clear();
        overlay.UpdateWindowRect(source.dc, c.dirty);
        std::vector<int> got;
        for (HWND h : g_order) got.push_back(indexOf[h]);
        EXPECT_EQ(got, c.tiles) << "dirty " << c.dirty.left << "," << c.dirty.top;
    }
    lxboard::overlay::SetLayeredWindowUpdater(previous);

    // The last full update: every tile whole, at its place, from its part of the source.
    struct Tile {
        int index;
        POINT dst;
        SIZE size;
        POINT src;
    };
    // The last column is 1030 - 1024 = 6 pixels wide and the last row 600 - 512 = 88 high. Each
    // destination is the source point plus the overlay's corner (100, 50).
    const Tile tiles[] = {
        {0, {100, 50}, {512, 512}, {0, 0}},     {1, {612, 50}, {512, 512}, {512, 0}},
        {2, {1124, 50}, {6, 512}, {1024, 0}},   {3, {100, 562}, {512, 88}, {0, 512}},
        {4, {612, 562}, {512, 88}, {512, 512}}, {5, {1124, 562}, {6, 88}, {1024, 512}},
    };
    for (const Tile& t : tiles) {
        HWND hwnd = overlay.GetTileWindow(t.index);
        ASSERT_TRUE(g_calls.count(hwnd)) << t.index;
        const LayeredCall& c = g_calls[hwnd];
        EXPECT_EQ(c.dst.x, t.dst.x) << t.index;
        EXPECT_EQ(c.dst.y, t.dst.y) << t.index;
        EXPECT_EQ(c.size.cx, t.size.cx) << t.index;
        EXPECT_EQ(c.size.cy, t.size.cy) << t.index;
        EXPECT_EQ(c.src.x, t.src.x) << t.index;
        EXPECT_EQ(c.src.y, t.src.y) << t.index;
        EXPECT_EQ(c.source, source.dc);
        EXPECT_EQ(c.firstPixel, SourceBitmap::Expected(t.src.x, t.src.y)) << t.index;
        EXPECT_EQ(c.blend.BlendOp, AC_SRC_OVER);
        EXPECT_EQ(c.blend.SourceConstantAlpha, 255);
        EXPECT_EQ(c.blend.AlphaFormat, AC_SRC_ALPHA);
        EXPECT_EQ(c.flags, static_cast<DWORD>(ULW_ALPHA));
        // The recorder keeps the real call's result. The tiles had no size before, so the window
        // rectangles below show that the update itself placed and sized them.
        EXPECT_TRUE(c.result) << "the system took the tile's pixels";
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        EXPECT_EQ(r.left, t.dst.x);
        EXPECT_EQ(r.top, t.dst.y);
        EXPECT_EQ(r.right - r.left, t.size.cx);
        EXPECT_EQ(r.bottom - r.top, t.size.cy);
    }
}

TEST_F(OverlayTest, TilesShowTheLibrarysBitmap) {
    // The shade repaints from a CLxBitmap: its memory DC is the source the tiles are handed.
    const RECT rect{100, 50, 1130, 650};
    ASSERT_TRUE(overlay.Create(parent, rect));
    CLxBitmap frame;
    ASSERT_TRUE(frame.Create(1030, 600, 32));
    auto* px = reinterpret_cast<DWORD*>(frame.GetBits());
    // All pixels are alike, so the check does not depend on the order of the rows. The color bytes
    // stay below the alpha, as premultiplied data needs.
    for (int i = 0; i < 1030 * 600; ++i) px[i] = 0x80102030;
    auto previous = lxboard::overlay::SetLayeredWindowUpdater(&RecordUpdate);
    g_calls.clear();
    g_order.clear();
    // The dirty pixel lies 1025, 550 inside the overlay: column 2, row 1, which is tile 5. The
    // whole tile is repainted, not just that pixel.
    overlay.UpdateWindowRect(frame.GetDC(), RECT{1125, 600, 1126, 601});
    lxboard::overlay::SetLayeredWindowUpdater(previous);
    ASSERT_EQ(g_order, std::vector<HWND>{overlay.GetTileWindow(5)});
    const LayeredCall& c = g_calls[overlay.GetTileWindow(5)];
    EXPECT_EQ(c.source, frame.GetDC());
    EXPECT_EQ(c.src.x, 1024);
    EXPECT_EQ(c.src.y, 512);
    EXPECT_EQ(c.size.cx, 6);
    EXPECT_EQ(c.size.cy, 88);
    EXPECT_EQ(c.firstPixel, 0x80102030u);
    EXPECT_TRUE(c.result);
    frame.Destroy();
}

TEST_F(OverlayTest, WithoutAStylusTilesCarryThePenProperty) {
    // Under this system no real-time stylus class exists: the tiles fall back to the property.
    ASSERT_TRUE(IsWindows7OrLaterSystem());
    // 600 x 300 makes two tiles in one row, 512 and 88 pixels wide.
    ASSERT_TRUE(overlay.Create(parent, RECT{0, 0, 600, 300}));
    SourceBitmap source(600, 300);
    // Creating a tile does not set the property; its first update does.
    EXPECT_EQ(PenProperty(overlay.GetTileWindow(0)), 0u);
    overlay.UpdateWindowRect(source.dc, RECT{0, 0, 10, 10});
    EXPECT_FALSE(overlay.TileHasStylus(0));
    EXPECT_EQ(PenProperty(overlay.GetTileWindow(0)), 0x190019u);
    EXPECT_EQ(PenProperty(overlay.GetTileWindow(1)), 0u) << "tile 1 was not updated yet";

    CRTStylus stylus;
    // A null window is refused before anything else happens.
    EXPECT_FALSE(stylus.Create(nullptr, nullptr));
    // No stylus class is registered here, so this fails as well, but only after the property was
    // set on the parent, as the next check shows.
    EXPECT_FALSE(stylus.Create(parent, nullptr));
    EXPECT_EQ(PenProperty(parent), 0x190019u);

    SetTabletPenServiceProperty(parent, FALSE);
    // Turning the service off rewrites the property instead of removing it.
    EXPECT_EQ(PenProperty(parent), 0x190018u);
}

TEST_F(OverlayTest, TouchDeviceInUseKeepsTilesAwayFromTheStylus) {
    // With the fake available, a tile without a stylus can be put down to the touch flag and not
    // to a missing class.
    RegisterFake();
    SetTouchDeviceInUse(parent, TRUE);
    ASSERT_TRUE(overlay.Create(parent, RECT{0, 0, 600, 300}));
    SourceBitmap source(600, 300);
    overlay.UpdateWindowRect(source.dc, RECT{0, 0, 600, 300});
    EXPECT_FALSE(overlay.TileHasStylus(0));
    EXPECT_FALSE(overlay.TileHasStylus(1));
    // The fake stores the window in put_HWND, so null shows that no stylus got that far.
    EXPECT_EQ(fake::g_observed.hwnd.load(), nullptr) << "no stylus was even asked for";
    EXPECT_EQ(PenProperty(overlay.GetTileWindow(1)), 0x190019u);
    SetTouchDeviceInUse(parent, FALSE);
    EXPECT_FALSE(IsTouchDeviceInUse(parent));
}

TEST_F(OverlayTest, StylusContactsReachTheParentInScreenPixels) {
    RegisterFake();
    ASSERT_TRUE(overlay.Create(parent, RECT{100, 50, 1130, 650}));
    SourceBitmap source(1030, 600);
    // The expected pixels below hold for 96 dpi, so the test stops at another resolution.
    ASSERT_EQ(::GetDeviceCaps(lxw::WindowDC(nullptr).get(), LOGPIXELSX), 96);

    // Only tile 1 is updated, so only it attaches a stylus.
    overlay.UpdateWindowRect(source.dc, RECT{700, 100, 710, 110});
    ASSERT_TRUE(overlay.TileHasStylus(1));
    EXPECT_FALSE(overlay.TileHasStylus(0));
    EXPECT_EQ(fake::g_observed.hwnd.load(), overlay.GetTileWindow(1));
    EXPECT_EQ(fake::g_observed.pluginIndex.load(), 0);
    EXPECT_EQ(fake::g_observed.flicks.load(), FALSE);
    EXPECT_EQ(fake::g_observed.multiTouch.load(), TRUE);
    EXPECT_EQ(fake::g_observed.enabled.load(), TRUE);
    // The down, packet and up interests together, and no others.
    EXPECT_EQ(fake::g_observed.dataInterest.load(), 0x380);
    EXPECT_TRUE(fake::g_observed.marshalerAnswered.load());
    EXPECT_EQ(PenProperty(overlay.GetTileWindow(1)), 0x190019u);

    // One down, three packets and one up make five contacts.
    ASSERT_TRUE(PumpUntil([&] { return parent.contacts.size() >= 5; }));
    // Tile 1 lies at (612, 50); 2540 HIMETRIC are 96 pixels and 1000 are 38 at 96 dpi.
    struct Want {
        unsigned kind;
        int x, y;
    };
    // The tile's corner plus the converted point: the down at (96, 38) gives (708, 88). The third
    // packet has x -1000, which is -37 pixels, so 612 - 37 = 575, left of the tile. The up at (38,
    // 96) gives (650, 146).
    const Want want[] = {{0, 708, 88}, {1, 612, 50}, {1, 708, 146}, {1, 575, 88}, {2, 650, 146}};
    ASSERT_EQ(parent.contacts.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const auto& c = parent.contacts[i];
        // The fake's cursor id 0x10007 arrives as 7, because the high word carries the kind of
        // contact.
        EXPECT_EQ(LOWORD(c.w), 7u) << i;
        EXPECT_EQ(HIWORD(c.w), want[i].kind) << i;
        // The cast to short keeps the sign, which matters on screens left of or above the main
        // one.
        EXPECT_EQ(static_cast<short>(LOWORD(c.l)), want[i].x) << i;
        EXPECT_EQ(static_cast<short>(HIWORD(c.l)), want[i].y) << i;
    }
    overlay.Destroy();
    EXPECT_EQ(fake::g_observed.live.load(), 0) << "the tile let go of its stylus";
}

TEST_F(OverlayTest, TeardownUnderLiveStylusTraffic) {
    RegisterFake();
    // Must be set before the first update, which attaches the stylus and starts its thread.
    fake::g_traffic = fake::Traffic::Endless;
    ASSERT_TRUE(overlay.Create(parent, RECT{0, 0, 1030, 600}));
    SourceBitmap source(1030, 600);
    // Whoever hangs is caught: the process ends with a message instead of waiting for the harness.
    const lxw::unique_handle doneEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Takes the raw handle by value. The event outlives the thread because the test joins it
    // before returning. The event is manual-reset, so it stays set even if the watchdog gets to
    // its wait late.
    std::thread watchdog([done = doneEvent.get()] {
        if (::WaitForSingleObject(done, 30000) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "teardown under stylus traffic deadlocked\n");
            std::fflush(stderr);
            ::TerminateProcess(::GetCurrentProcess(), 3);
        }
    });

    // Each round updates, destroys and creates the overlay again, so the same object must be able
    // to attach new stylus objects after a teardown.
    for (int round = 0; round < 3; ++round) {
        overlay.UpdateWindowRect(source.dc, RECT{0, 0, 1030, 600});
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(overlay.TileHasStylus(i)) << i;
        const size_t before = parent.contacts.size();
        // Two hundred more contacts prove that the traffic is flowing before the teardown starts.
        ASSERT_TRUE(PumpUntil([&] { return parent.contacts.size() >= before + 200; }));
        // Destroy runs on the thread that owns the parent while stylus threads may be waiting in a
        // send to it. It can finish because Detach goes on handling sent messages. The higher
        // count below shows that calls went on during it.
        const int callsBefore = fake::g_observed.calls.load();
        // Destroyed while six stylus threads keep sending.
        EXPECT_TRUE(overlay.Destroy());
        EXPECT_GT(fake::g_observed.calls.load(), callsBefore);
        // Each fake joins its thread in its last Release, so both counts must be 0 as soon as
        // Destroy returns, without pumping.
        EXPECT_EQ(fake::g_observed.threadsRunning.load(), 0);
        EXPECT_EQ(fake::g_observed.live.load(), 0);
        const size_t after = parent.contacts.size();
        // The condition never holds, so this pumps for the full 200 ms and a late contact would
        // still be recorded.
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(parent.contacts.size(), after) << "no contact after the overlay went";
        ASSERT_TRUE(overlay.Create(parent, RECT{0, 0, 1030, 600}));
    }
    ::SetEvent(doneEvent.get());
    watchdog.join();
}

// A layer that routes WM_NCCALCSIZE, as a derived window may.
class InsetLayer : public CLxFullscreenWnd {
protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // wParam tells whether lParam points to NCCALCSIZE_PARAMS or to a bare RECT, so the
        // handler needs both.
        if (msg == WM_NCCALCSIZE)
            return OnNcCalcSize(static_cast<BOOL>(w), reinterpret_cast<NCCALCSIZE_PARAMS*>(l));
        return CLxFullscreenWnd::WindowProc(msg, w, l);
    }
};

TEST(FullscreenWnd, NoActivatePopupInEachMode) {
    const RECT rect{40, 30, 680, 510};
    struct Case {
        CLxFullscreenWnd::Mode mode;
        bool full;
        int insetX, insetY;
    };
    // The expected insets are built from the system's frame sizes. With 4 x 4 frames the client
    // area would shrink by 8 and 9, from 640 x 480 to 632 x 471. The mode value 7, which the table
    // casts to the enum, must behave like the inset mode.
    const int fx = ::GetSystemMetrics(SM_CXFRAME), fy = ::GetSystemMetrics(SM_CYFRAME);
    // With a frame width of 0 the horizontal inset could not be told from the full mode.
    ASSERT_GT(fx, 0);
    const Case cases[] = {
        {CLxFullscreenWnd::MODE_INSET, false, 2 * fx, 2 * fy + 1},
        {static_cast<CLxFullscreenWnd::Mode>(7), false, 2 * fx, 2 * fy + 1},
        {CLxFullscreenWnd::MODE_FULL, true, 0, 0},
    };
    for (const Case& c : cases) {
        InsetLayer layer;
        ASSERT_TRUE(layer.Create(c.mode, rect, nullptr));
        HWND hwnd = layer.GetSafeHwnd();
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        const LONG_PTR ex = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
        // WS_VISIBLE is in the mask but not expected: Create leaves the layer hidden.
        EXPECT_EQ(style & (WS_POPUP | WS_VISIBLE | WS_CHILD | WS_CAPTION), static_cast<LONG_PTR>(WS_POPUP));
        EXPECT_EQ(ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW),
                  static_cast<LONG_PTR>(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW));
        RECT wr{};
        ::GetWindowRect(hwnd, &wr);
        EXPECT_TRUE(::EqualRect(&wr, &rect));
        EXPECT_EQ(layer.IsFullMode(), c.full);
        EXPECT_EQ(layer.GetRestoreWindow(), nullptr);
        RECT cr{};
        // Creation asks without valid rectangles: the default handling keeps the whole window.
        ::GetClientRect(hwnd, &cr);
        // The rectangle's full size: 680 - 40 by 510 - 30.
        EXPECT_EQ(cr.right, 640);
        EXPECT_EQ(cr.bottom, 480);
        // A frame change asks with them: the inset applies where nothing is to be restored.
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetClientRect(hwnd, &cr);
        EXPECT_EQ(cr.right, 640 - c.insetX) << c.mode;
        EXPECT_EQ(cr.bottom, 480 - c.insetY) << c.mode;
        EXPECT_EQ(::SendMessageW(hwnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
        EXPECT_EQ(::SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0), 1);
        EXPECT_EQ(layer.OnNcHitTest(POINT{0, 0}), HTCLIENT);
        layer.DestroyWindow();
    }
}

class CoverWindow : public lxw::CLxWnd {
public:
    bool Create(const RECT& r, DWORD style) {
        lxw::CLxWnd::RegisterClass(kCoverClass);
        return CreateEx(0, kCoverClass, L"cover", style | WS_VISIBLE, r, nullptr, nullptr);
    }
};

TEST(FullscreenWnd, AutoModeGivesActivationBackToTheCoveringWindow) {
    CoverWindow cover;
    ASSERT_TRUE(cover.Create(RECT{0, 0, 900, 700}, WS_OVERLAPPEDWINDOW));
    ::SetForegroundWindow(cover);
    // The search depends on the foreground window, so the rest means nothing unless the cover
    // really got there.
    ASSERT_EQ(::GetForegroundWindow(), cover.GetSafeHwnd());
    RECT client{};
    ::GetClientRect(cover, &client);
    ::MapWindowPoints(cover, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Ten pixels inside the client area on each side, in screen coordinates, so the cover's client
    // area contains it completely.
    const RECT inside{client.left + 10, client.top + 10, client.right - 10, client.bottom - 10};
    EXPECT_EQ(CLxFullscreenWnd::FindCoveringForegroundWindow(inside), cover.GetSafeHwnd());
    // Larger than the client area: the captioned window ends the search.
    EXPECT_EQ(CLxFullscreenWnd::FindCoveringForegroundWindow(RECT{0, 0, 900, 700}), nullptr);

    {
        CLxFullscreenWnd layer;
        ASSERT_TRUE(layer.Create(CLxFullscreenWnd::MODE_AUTO, inside, nullptr));
        // The covering window is remembered at creation; what comes to the front later does not
        // change it.
        EXPECT_EQ(layer.GetRestoreWindow(), cover.GetSafeHwnd());
        CoverWindow other;
        // Starts at x = 950, to the right of the cover's edge at 900, so the two do not overlap.
        // Being in front with a caption is enough to end the search.
        ASSERT_TRUE(other.Create(RECT{950, 50, 1150, 250}, WS_OVERLAPPEDWINDOW));
        ::SetForegroundWindow(other);
        ASSERT_EQ(::GetForegroundWindow(), other.GetSafeHwnd());
        // A small captioned window on top hides the covering one below it.
        EXPECT_EQ(CLxFullscreenWnd::FindCoveringForegroundWindow(inside), nullptr);
        layer.DestroyWindow();
        // The other window was in front until now, so the cover can be there only because the
        // layer activated it on its way out.
        EXPECT_EQ(::GetForegroundWindow(), cover.GetSafeHwnd()) << "activation given back";
    }
    {
        // Nothing covers: nothing is activated when the layer goes.
        CoverWindow other;
        ASSERT_TRUE(other.Create(RECT{950, 50, 1150, 250}, WS_OVERLAPPEDWINDOW));
        ::SetForegroundWindow(other);
        CLxFullscreenWnd layer;
        ASSERT_TRUE(layer.Create(CLxFullscreenWnd::MODE_AUTO, inside, nullptr));
        // The captioned window in front does not cover the rectangle, so the layer has nothing to
        // restore and the foreground stays as it was.
        EXPECT_EQ(layer.GetRestoreWindow(), nullptr);
        layer.DestroyWindow();
        EXPECT_EQ(::GetForegroundWindow(), other.GetSafeHwnd());
    }
}

}  // namespace
