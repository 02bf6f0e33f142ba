// Shows every engine at work: one scribble drawn as a live stroke with each engine onto a page
// with some ink on it, written as PNG files (folder from SCRIBORA_SCRIBBLE_DIR, else the working
// folder) for a person to look at.

#include "ManualRuntime.h"
#include "PngWriter.h"
#include "StrokeTestKit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace stroketest;

namespace {

const EnvironmentInfo kEnv(-1, 0);
constexpr int kW = 480;
constexpr int kH = 320;

// A stroke layer as the host keeps it: transparent, with earlier ink: a half-transparent blue
// band and an opaque black bar.
void Paper(CLxBitmap& b) {
    Fill(b, 0);
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<DWORD*>(b.GetRow(y));
        for (int x = 0; x < kW; ++x) {
            if (y >= 120 && y < 180) {
                row[x] = 0x80000080;  // 50 % blue, premultiplied
            }
            if (x >= 300 && x < 330) {
                row[x] = 0xFF000000;
            }
        }
    }
}

struct Composer : IStroke::INotify {
    CLxBitmap* page;
    bool ended = false;
    void OnStrokeUpdate(IStroke*, RECT, int) override {}
    void OnStrokeDetach(IStroke*) override {}
    void OnStrokeEnd(IStroke* s, RECT dirty) override {
        // The host's last update: the stroke's rows replace the page's under its dirty box.
        s->Draw(dirty, &Composer::Put, page);
        ended = true;
    }
    static void Put(tagARGB32_UNION* px, int count, int x, int y, void* user) {
        auto* page = static_cast<CLxBitmap*>(user);
        auto* row = reinterpret_cast<tagARGB32_UNION*>(page->GetRow(y));
        for (int i = 0; i < count; ++i) {
            row[x + i] = px[i];
        }
    }
};

std::vector<std::uint8_t> Straight(const CLxBitmap& b) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < kH; ++y) {
        const auto* row = reinterpret_cast<const tagARGB32_UNION*>(b.GetRow(y));
        for (int x = 0; x < kW; ++x) {
            // The layer over white paper, as the screen shows it.
            const tagARGB32_UNION p = row[x];
            auto on = [&p](unsigned c) { return static_cast<std::uint8_t>(c + 255u - p.a); };
            out.insert(out.end(), {on(p.r), on(p.g), on(p.b), 255});
        }
    }
    return out;
}

}  // namespace

TEST(Scribble, EveryEngineDrawsOnePage) {
    LineInfo line(9, 0xC0D02020, 0);
    SurfaceInfo fill(0x6020C020);
    NormalPenToolInfo pen(500, 1);
    MarkerPenToolInfo marker(500, 2);
    EraserToolInfo eraser(12);
    WritingBrushToolInfo brush(10, 40, 120, 2, 500, 1);
    RegularPolygonToolInfo star(5, 1, 0, 0, 500, 0);
    struct Case {
        const char* name;
        const ToolInfo* tool;
    };
    const Case cases[] = {
        {"pen", &pen}, {"marker", &marker}, {"eraser", &eraser}, {"brush", &brush}, {"polygon", &star}};
    const char* dir = std::getenv("SCRIBORA_SCRIBBLE_DIR");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ManualRuntime rt;
        CLxBitmap page;
        ASSERT_TRUE(page.Create(kW, kH, 32));
        Paper(page);
        CLxBitmap before;
        ASSERT_TRUE(page.Clone(before));
        Composer c;
        c.page = &page;
        IStroke* s = CreateStroke(page, nullptr, nullptr, &c, &kEnv, k.tool, &line, &fill);
        ASSERT_NE(s, nullptr);
        // A looping scribble across the band and the bar, slow at first and then faster.
        s->PenDown(40, 160);
        for (int i = 1; i <= 120; ++i) {
            const double t = i / 120.0;
            const int x = static_cast<int>(40 + 400 * t + 30 * std::sin(t * 25));
            const int y = static_cast<int>(160 + 110 * std::sin(t * 7) * (1 - t / 2));
            rt.Skip(i < 40 ? 16 : 6);
            s->PenMove(x, y);
        }
        s->PenUp(440, 200);
        s->End(TRUE);
        rt.WaitAllExited();
        ASSERT_TRUE(c.ended);
        int changed = 0;
        for (int y = 0; y < kH; ++y) {
            changed += std::memcmp(page.GetRow(y), before.GetRow(y), kW * 4) != 0;
        }
        EXPECT_GT(changed, 40) << "the stroke reached the page";
        const std::string path = std::string(dir ? dir : ".") + "/scribble-" + k.name + ".png";
        EXPECT_TRUE(WritePng(path, kW, kH, Straight(page))) << path;
        before.Destroy();
        page.Destroy();
    }
}
