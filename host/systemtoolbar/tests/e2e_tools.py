"""The tool items with the real host, its installed profile without the skin (so the host's own tool
bar shows them), and real X input:
the icons show and Print is greyed until the screen is frozen (Ctrl+F5); the pen's drop-down shows
its four presets' waves in their colours; its second cell and then a drag leave red ink; a palette,
a width and an opacity click change the next stroke; the undo half of the undo-redo button takes
the last stroke away and the redo half brings it back; the eraser's erase-all cell clears the page
and the next drag draws with the last pen; the shade item opens and closes the shade."""

import shutil
import sys
import time

from scribora_e2e import Session, check, installed_profile_text, region, win_path

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
LAYER = "LxFullscreenWnd"
# The installed profile's tool bar after its indicator (a cell of width 10), left to right.
ITEMS = ["select", "pen", "marker", "brush", "polygon", "eraser", "colour", "width", "opacity", "newpage", "undoredo",
         "shader", "print", "tools"]
CLIENT_W, CLIENT_H = 10 + 42 * len(ITEMS) + 10, 52


def near(p, colour, tolerance=60):
    return sum(abs(a - b) for a, b in zip(p, colour)) <= tolerance


def run_with_installed_profile(name, run):
    """Runs run(s, profile) in a session with the installed profile, without its skin line (the host's
    own tool bar then shows), written to a fresh folder of Documents that goes afterwards."""
    with Session() as s:
        folder = s.documents / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        profile = folder / f"{name}.brd"
        profile.write_text(installed_profile_text(skin=False), encoding="utf-8")
        try:
            run(s, profile)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


def start_with_tool_bar(s, profile):
    """Starts the host with profile and finds its tool bar: the bar's window, the top-left corner of
    its items (the client area) and the bar's height with no drop-down open."""
    s.start_host(win_path(profile))
    check(s.wait_window(MAIN, timeout=30), "the host did not start")
    bar = s.wait_window(TOOLBAR, timeout=30)
    border = (bar.right - bar.left - CLIENT_W) // 2
    check(border >= 0, f"tool bar narrower than its items: {bar}")
    left, top = bar.left + border, bar.bottom - border - CLIENT_H
    print(f"tool bar {bar}, client at ({left}, {top})")
    return bar, left, top, bar.bottom - bar.top


def main():
    return run_with_installed_profile("e2e-tools", run)


def run(s, profile):
    if True:
        bar, left, top, height0 = start_with_tool_bar(s, profile)

        def icon(name):
            """The top-left corner of an item's 32 x 32 icon on the screen."""
            return left + 20 + 42 * ITEMS.index(name), top + 10

        def drop_down(name):
            """The top-left corner of an item's open drop-down."""
            return left + 20 + 42 * ITEMS.index(name), top + 52

        def press(name, dx=16, dy=16):
            x, y = icon(name)
            s.click(x + dx, y + dy)

        def bar_height():
            w = s.find_window(TOOLBAR, 2)
            return w.bottom - w.top if w else 0

        def open_drop_down(name):
            press(name)
            s.wait_for(lambda: bar_height() > height0 + 100, timeout=15, what=f"the {name} drop-down")
            time.sleep(0.3)

        def closed():
            try:
                s.wait_for(lambda: bar_height() == height0, timeout=15, what="the drop-down closing")
            finally:
                s.screenshot("tools-closed.png")

        def count(png, x, y, w, h, pred):
            return sum(1 for p in region(png, x, y, w, h).values() if pred(p))

        # The icons show: the pen's blue, the marker's yellow, the eraser's pink.
        icons = (("pen", lambda p: p[2] > 120 and p[0] < 80),
                 ("marker", lambda p: p[0] > 180 and p[1] > 130 and p[2] < 80),
                 ("eraser", lambda p: p[0] > 200 and p[1] < 160 and p[2] < 160))

        def icons_shown():
            shot = s.screenshot("tools-bar.png")
            return all(count(shot, *icon(name), 32, 32, pred) > 20 for name, pred in icons) and shot

        shot = s.wait_for(icons_shown, timeout=20, what="the pen, marker and eraser icons")
        # Print is greyed while nothing is frozen: no dark pixel in its icon.
        check(count(shot, *icon("print"), 32, 32, lambda p: max(p) < 0x70) == 0, "print enabled before freezing")

        # Freeze.
        s.key("ctrl+F5")
        s.wait_window(LAYER, timeout=20)
        s.wait_for(lambda: s.find_window(LAYER).visible, what="captured screen shown")
        s.wait_in_front(LAYER, [(500, 560), (500, 800)])
        base = s.screenshot("tools-frozen.png")
        lanes = {"red": 560, "blue": 620, "wide": 700, "light": 800}
        xs = list(range(300, 701, 20))
        background = {k: region(base, 300, y - 20, 420, 41) for k, y in lanes.items()}

        def drag(lane):
            y = lanes[lane]
            s.drag([(x, y) for x in xs])

        def inked(lane, pred, minimum):
            y = lanes[lane]
            return lambda: (p := s.screenshot(f"tools-{lane}.png")) and \
                count(p, 300, y - 2, 420, 5, pred) >= minimum and p

        def clean(lane):
            y = lanes[lane]

            def same():
                p = s.screenshot(f"tools-{lane}-clean.png")
                now = region(p, 300, y - 20, 420, 41)
                return all(near(now[k], v, 30) for k, v in background[lane].items()) and p
            return same

        # The pen's drop-down: four waves in the presets' colours (black, red, blue, green).
        open_drop_down("pen")
        dx, dy = drop_down("pen")
        shot = s.screenshot("tools-pen-dropdown.png")
        for i, colour in enumerate([(0, 0, 0), (0xD0, 0x10, 0x10), (0x10, 0x30, 0xC0), (0x10, 0x80, 0x20)]):
            found = count(shot, dx + 15, dy + 5 + 60 * i + 15, 140, 30, lambda p, c=colour: near(p, c))
            check(found >= 10, f"the wave of pen preset {i + 1} in its colour")
        # Print is enabled on the frozen screen (the bar repainted with the drop-down).
        check(count(shot, *icon("print"), 32, 32, lambda p: max(p) < 0x70) > 0, "print greyed while frozen")

        # The second cell, then a drag: red ink.
        s.click(dx + 100, dy + 5 + 60 + 30)
        closed()
        drag("red")
        s.wait_for(inked("red", lambda p: p[0] > 150 and p[1] < 90 and p[2] < 90, 20), what="red ink")

        # The palette's blue (top row, seventh swatch), then a drag: blue ink.
        open_drop_down("colour")
        px, py = drop_down("colour")
        s.click(px + 11 + 18 * 6, py + 11)
        closed()
        drag("blue")
        s.wait_for(inked("blue", lambda p: p[2] > 150 and p[0] < 90 and p[1] < 90, 20), what="blue ink")

        # Width 30 (the panel's top band), then a drag: a stroke about 30 pixels wide.
        open_drop_down("width")
        wx, wy = drop_down("width")
        s.click(wx + 40, wy + 10)
        closed()
        drag("wide")
        y = lanes["wide"]

        def wide():
            p = s.screenshot("tools-wide.png")
            column = region(p, 500, y - 25, 1, 51)
            return sum(1 for c in column.values() if c[2] > 150 and c[0] < 90) >= 24 and p
        s.wait_for(wide, what="a 30-pixel stroke")

        # Opacity 51 (the last row), then a drag: light blue, not full blue.
        open_drop_down("opacity")
        ox, oy = drop_down("opacity")
        s.click(ox + 40, oy + 180)
        closed()
        drag("light")
        was = background["light"]

        def translucent(shot_name):
            y = lanes["light"]
            p = s.screenshot(shot_name)
            now = region(p, 300, y - 2, 420, 5)
            # Changed from the frozen picture towards blue, but not covered by full blue.
            hits = [k for k, v in now.items()
                    if v[2] > was[k][2] + 15 and not near(v, was[k], 30) and not (v[2] > 200 and v[0] < 40)]
            return len(hits) >= 20 and hits
        changed = s.wait_for(lambda: translucent("tools-light.png"), what="translucent ink")
        probe = changed[len(changed) // 2]

        # Undo half (upper left of the split cell): the last stroke goes; redo half: it is back.
        press("undoredo", 8, 8)
        s.wait_for(clean("light"), what="the last stroke undone")
        check(s.wait_for(inked("blue", lambda p: p[2] > 150 and p[0] < 90, 20)), "the blue stroke stays")
        press("undoredo", 26, 26)
        s.wait_for(lambda: (p := s.screenshot("tools-redo.png")) and
                   not near(region(p, probe[0], probe[1], 1, 1)[probe], was[probe], 30), what="the stroke redone")

        # The eraser's erase-all cell (its fourth preset) clears the page; the next drag draws with
        # the last pen (translucent, 30 wide).
        open_drop_down("eraser")
        ex, ey = drop_down("eraser")
        s.click(ex + 100, ey + 5 + 180 + 30)
        closed()
        for lane in ("red", "blue", "light"):
            s.wait_for(clean(lane), what=f"the {lane} lane erased")
        drag("light")
        s.wait_for(lambda: translucent("tools-last-pen.png"), what="the last pen after erase-all")

        # The shade: the captured screen gives way to the shade, and the item closes it again.
        press("shader")
        s.wait_for(lambda: (p := s.screenshot("tools-shade.png")) and
                   near(region(p, 640, 900, 1, 1)[(640, 900)], (0xC0, 0xC0, 0xC0), 40) and p, what="the shade")
        time.sleep(0.5)
        layers = s.count_windows(LAYER)
        press("shader")
        s.wait_for(lambda: s.count_windows(LAYER) < layers, what="the shade closed")


if __name__ == "__main__":
    sys.exit(main())
