// Fuzzes the skin's model: the picker's preset lists, and random item trees taken through the
// panel's layout, hit test, animations, composition and walk. Checks that every rectangle the walk
// stores in an item lies inside the window, and leaves the rest to the sanitizers.

#include <LxBoard/LxBitmap.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/Presets.h>
#include <lxskin/ToolBarPanel.h>
#include <lxskin/ToolBarPointer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SkinFakes.h"

using lxskin::testing::FakeHostSite;
using lxskin::testing::FakeMenuItem;
using lxskin::testing::FakeToolBarPort;

namespace {

// Hands out the fuzzer's bytes in order. Once they run out, Byte gives 0 and every draw falls to
// its low bound, so a short input still completes the step it is in and one input replays the same
// way.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    // Both ends are inclusive, so hi must not be below lo. For Range(0, 14) a byte of 200 gives
    // 200 % 15 = 5.
    int Range(int lo, int hi) { return lo + static_cast<int>(Byte() % static_cast<unsigned>(hi - lo + 1)); }
    // Two bytes cover spans that one cannot. For Wide(-4000, 4000) a value of 10000 gives 10000 %
    // 8001 = 1999, hence -2001.
    int Wide(int lo, int hi) {
        const int v = Byte() << 8 | Byte();
        return lo + v % (hi - lo + 1);
    }
    bool Done() const { return pos >= size; }
};

// Ids are drawn independently for each item, so a tree may hold several pickers or none. The last
// entries are near misses for the picker test: another text after the colon, one letter too many,
// and no colon at all.
const wchar_t* const kNames[] = {L"Sys.DrawNormalPen:",
                                 L"Sys.DrawMarkerPen:",
                                 L"Sys.DrawWritingBrush:",
                                 L"Sys.DrawEraser:",
                                 L"Sys.DrawRegularPolygon:",
                                 L"Sys.Indicator:LineInfoPicker",
                                 L"Sys.Indicator:Other",
                                 L"Sys.UndoRedo:",
                                 L"Sys.Group:",
                                 L"Sys.Plain:",
                                 L"Sys.Indicator:lineinfopickerX",
                                 L"Sys.Indicator"};

// Grows the tree depth first, with one budget shared by all levels. An item is charged only after
// its subtree is grown, so up to four uncharged ancestors can take the budget from 0 down to -4.
// The loop therefore tests for > 0, and a budget of 48 allows at most 52 items.
void Grow(FakeMenuItem& parent, Input& in, int depth, int& budget) {
    const int n = in.Range(0, depth == 0 ? 14 : 6);
    for (int i = 0; i < n && budget > 0; ++i, --budget) {
        const int kind = in.Range(0, static_cast<int>(std::size(kNames)) - 1);
        SIZE size{32, 32};
        // Shapes 0 and 3 keep 32 by 32. Shape 1 draws a size at any depth. Shape 2 sets the last
        // argument of Add and draws a size only at the root.
        const int shape = in.Range(0, 3);
        // Root buttons are 45 pixels square, so their cells are at most that; pop-up entries and
        // drop-down panels take any size.
        const int most = depth == 0 ? 45 : 200;
        if (shape == 1) size = SIZE{in.Range(0, most), in.Range(0, most)};
        if (shape == 2 && depth == 0) size = SIZE{in.Range(0, most), in.Range(0, most)};
        FakeMenuItem* child = parent.Add(kNames[kind], size, shape == 2);
        child->m_active = in.Byte() & 1;
        child->m_enabled = in.Byte() & 1;
        if (depth < 4 && in.Range(0, 2) == 0) Grow(*child, in, depth + 1, budget);
        if (child->GetItemCount() > 0) {
            // Drawn after the children exist, because the range depends on their count. Both -1
            // and the count itself lie outside the valid indexes, so selections past either end
            // occur too.
            int sel = in.Range(-1, child->GetItemCount());
            child->SelectItem(&sel);
        }
    }
}

// Renders as the window side does: the walk of buttons and pop-ups, then checks its rectangles.
class WalkingPort : public FakeToolBarPort {
public:
    // Null until FuzzTree sets it: the panel's constructor takes this port, so the port has to
    // exist first. Until then RenderBody does no walk and no check.
    CToolBarPanel* panel = nullptr;
    bool rtl = false;
    void RenderBody(CLxBitmap& body) override {
        FakeToolBarPort::RenderBody(body);
        if (!panel || panel->IsCollapsed()) return;  // a collapsed bar draws only its grip
        lxskin::ButtonWalk walk;
        panel->WalkButtons(&walk, rtl);
        // Stored rectangles are in the hit frame; the window spans the drawing frame from -30.
        const LONG s = panel->GetLeftShift();
        const SIZE w = panel->GetWindowSize();
        auto& port = *this;
        // Adding the shift brings a hit-frame rectangle back to the drawing frame. Right and
        // bottom are exclusive and may equal the limit: with shift 50 and window width 400, a
        // stored right of 320 becomes 370 and passes, while 321 aborts.
        auto inside = [&](const RECT& r) {
            const RECT d = lxskin::RectOffset(r, s, 0);
            if (d.left < -30 || d.top < -30 || d.right > w.cx - 30 || d.bottom > w.cy - 30) {
                std::fprintf(stderr,
                             "stored (%ld,%ld,%ld,%ld) shift %ld outside the window %ldx%ld (grip %s, %s)\n",
                             static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                             static_cast<long>(r.bottom), static_cast<long>(s), static_cast<long>(w.cx),
                             static_cast<long>(w.cy), port.m_gripRight ? "right" : "left",
                             panel->IsCollapsed() ? "collapsed" : "expanded");
                const RECT a = panel->GetPopupArea(), m = panel->GetMonitorRect();
                std::fprintf(
                    stderr, "popup area (%ld,%ld,%ld,%ld) position (%ld,%ld) monitor (%ld,%ld,%ld,%ld)\n",
                    static_cast<long>(a.left), static_cast<long>(a.top), static_cast<long>(a.right),
                    static_cast<long>(a.bottom), static_cast<long>(panel->GetPosition().x),
                    static_cast<long>(panel->GetPosition().y), static_cast<long>(m.left),
                    static_cast<long>(m.top), static_cast<long>(m.right), static_cast<long>(m.bottom));
                std::abort();
            }
        };
        for (const auto& b : walk.buttons) inside(b.stored);
        // Entry cells are in the drawing frame already. Taking the shift off here cancels the one
        // that inside adds.
        for (const auto& p : walk.popups)
            for (const auto& e : p.entries) inside(lxskin::RectOffset(e.cell, -s, 0));
    }
};

void FuzzPresets(Input& in) {
    // Each byte becomes one character, so the text can hold any code from 0 to 255, embedded nulls
    // included.
    std::wstring text;
    while (!in.Done()) text.push_back(static_cast<wchar_t>(in.Byte()));
    DWORD colors[6] = {};
    // Must start within 1 to 60: a position the text does not set keeps its value, and a 0 left
    // here would fail the range check below.
    WORD widths[6] = {5, 9, 15, 17, 21, 25};
    lxskin::ParseColorPresets(text, colors);
    lxskin::ParseWidthPresets(text, widths);
    for (WORD w : widths)
        if (w == 0 || w > 60) std::abort();
    // What is written reads back the same.
    DWORD again[6] = {};
    lxskin::ParseColorPresets(lxskin::FormatColorPresets(colors), again);
    // Zero is no valid width after the check above, so a position lost in writing or reading shows
    // up as a difference.
    WORD againW[6] = {};
    lxskin::ParseWidthPresets(lxskin::FormatWidthPresets(widths), againW);
    if (std::memcmp(colors, again, sizeof colors) != 0 || std::memcmp(widths, againW, sizeof widths) != 0)
        std::abort();
}

// The pointer rules' surroundings: a timer flag and nothing else.
struct QuietPointerPort : lxskin::IPointerPort {
    void StartLongPressTimer(unsigned) override { timer = true; }
    void KillLongPressTimer() override { timer = false; }
    void ShowTooltip(const std::wstring&, int, int) override {}
    void HideTooltip() override {}
    void PlayClickSound() override {}
    std::wstring GetSkinText(const wchar_t*) override { return L"text"; }
    void SetMonitor(int index, const RECT&) override { monitor = index; }
    void StorePosition(POINT) override {}
    bool timer = false;
    // The last monitor index reported through SetMonitor. FuzzTree passes it back with the next
    // mouse event.
    int monitor = 0;
};

void FuzzTree(Input& in) {
    FakeMenuItem root(L"SystemTool");
    int budget = 48;
    Grow(root, in, 0, budget);
    if (root.GetItemCount() > 0) {
        int sel = in.Range(-1, root.GetItemCount() - 1);
        root.SelectItem(&sel);
    }
    FakeHostSite host;
    host.m_drawingActive = in.Byte() & 1;
    host.m_canUndo = in.Byte() & 1;
    host.m_canRedo = in.Byte() & 1;
    // The draw below uses 5 as the last index of this list, so the two must change together.
    static const WORD kTypes[] = {0, 100, 200, 300, 350, 400};
    host.SetTool(kTypes[in.Range(0, 5)], in.Byte(), static_cast<WORD>(in.Range(0, 80)));
    // The shift binds before the or: a byte of 0x80 gives 0xFF800000.
    host.SetLine(static_cast<WORD>(in.Range(0, 70)), 0xFF000000u | in.Byte() << 16,
                 static_cast<WORD>(in.Range(0, 1)));
    WalkingPort port;
    port.m_gripRight = in.Byte() & 1;
    port.rtl = in.Byte() & 1;
    // Picker and panel keep plain pointers to the objects passed to them. Declaring those first
    // makes them outlive both, as locals are destroyed in reverse order.
    CLineInfoPicker picker(&root, &host, &port);
    CToolBarPanel panel(&root, &host, &picker, &port);
    port.panel = &panel;
    QuietPointerPort pointerPort;
    CToolBarPointer pointer(&root, &panel, &picker, &host, &pointerPort);
    // Negative origins occur as well. The monitor built from them measures 640 to 2680 by 480 to
    // 1500.
    const int left = in.Wide(-4000, 4000), top = in.Wide(-4000, 4000);
    // Monitors of at least 640 by 480; pop-ups (at most six entries) then fit them.
    const RECT monitor{left, top, left + 640 + in.Range(0, 255) * 8, top + 480 + in.Range(0, 255) * 4};
    panel.SetMonitorRect(&monitor);
    panel.SetWindowReady();
    // The tool bar places and drags the bar through the clamp, as here.
    auto place = [&](int x, int y, BOOL relayout) {
        POINT p{x, y};
        panel.ClampPosition(&p);
        panel.MoveTo(p.x, p.y, relayout);
    };
    panel.UpdateBounds();  // the clamp needs the content size of a first layout
    place(in.Wide(-5000, 5000), in.Wide(-5000, 5000), TRUE);
    // Each round draws at least three bytes, so the loop ends with the input.
    while (!in.Done()) {
        // Read anew each round, since earlier steps may have moved the bar and the points are
        // drawn around it.
        const POINT o = panel.GetPosition();
        const int x = o.x + in.Range(-60, 400), y = o.y + in.Range(-60, 600);
        switch (in.Range(0, 15)) {
            case 0: panel.HitTest(POINT{x, y}); break;
            case 1: panel.ToggleCollapse(); break;
            case 2: panel.FlipSide(); break;
            case 3: place(x, y, in.Byte() & 1); break;
            case 4: panel.StartPressFeedback(in.Range(-60, 300), in.Range(-60, 600)); break;
            case 5:
                // Moves the fake clock on by 0 to 1020 milliseconds, so two ticks can also carry
                // the same time.
                port.m_now += static_cast<DWORD>(in.Range(0, 255)) * 4;
                panel.OnTick(port.m_now);
                break;
            case 6: panel.Update(in.Byte() & 1, in.Byte() & 1); break;
            case 7: panel.Collapse(in.Byte() & 1); break;
            case 8: {
                // The picker takes hit-frame points, so the origin including the left shift is
                // subtracted, not the bare position. With position 100 and shift 40, screen x 190
                // becomes 50.
                const POINT h = panel.GetOrigin();
                picker.OnPointerDown(x - h.x, y - h.y);
                picker.OpenPalette(x - h.x, y - h.y);
                break;
            }
            case 9: {
                // Steps are drawn independently, so a move and release can come without a press
                // before them.
                const POINT h = panel.GetOrigin();
                picker.OnPointerMove(x - h.x, y - h.y);
                picker.OnPointerUp(x - h.x, y - h.y);
                break;
            }
            case 10: panel.StartClose(); break;
            case 11: picker.NextColor(in.Byte() & 1), picker.NextWidth(in.Byte() & 1); break;
            case 12: {
                // Changes the selection behind the pointer rules' back, out-of-range values
                // included, then has the panel lay out and redraw for it.
                int sel = in.Range(-1, root.GetItemCount());
                root.SelectItem(&sel);
                panel.Update(TRUE, TRUE);
                break;
            }
            case 13: {
                // A routed pointer event of any kind, passed on or not (monitors as the fake
                // host has them: the bar's own or the second).
                const int kind = in.Range(0, 11) | ((in.Byte() & 1) ? 0x80 : 0);
                pointer.OnMouseEvent(kind, x, y, pointerPort.monitor);
                break;
            }
            case 14:
                // A long press fires only while its timer runs. The flag is cleared before the
                // call, so a timer started from within OnLongPress stays set.
                if (pointerPort.timer) {
                    pointerPort.KillLongPressTimer();
                    pointer.OnLongPress();
                }
                break;
            default: panel.SetUndoRedoPressed(in.Byte() & 1, in.Byte() & 1); break;
        }
    }
}

}  // namespace

// The low bit of the first byte picks the target and the rest is its input: 01 30 2C parses "0,"
// as presets. An empty input has no such byte, and size - 1 would wrap around. The state that
// changes is local to each call, so runs do not affect one another.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Input in{data + 1, size - 1};
    if (data[0] & 1)
        FuzzPresets(in);
    else
        FuzzTree(in);
    return 0;
}
