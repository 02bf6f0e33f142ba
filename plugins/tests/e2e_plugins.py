"""Both plug-ins in the real host with real X input, started from tool-bar items.

SnapShot: a region dragged near the corners of a test pattern, the pattern's window, and the one
monitor each reach the clipboard and the file typed into Save As equal to the pattern in pixels
and size; No at the overwrite question opens the dialog again. Spotlight: black outside, the pattern
in the hole, a blue ring; a drag on the dark moves the hole, one inside it resizes; the torch menu's
Rectangle and Exit. A profile without the items at the end unloads both modules, so both plug-ins
gave their module references back."""

import shutil
import subprocess
import sys
import time

from scribora_e2e import Session, check, win_path

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
SNAPSHOT = "ScriboraSnapShot"
OVERLAY = "ScriboraSnapShotOverlay"
SPOTLIGHT = "ScriboraSpotlight"
TARGET = "ScriboraClickTarget"
DIALOG = "#32770"
WM_COMMAND, IDCANCEL, IDNO = 0x111, 2, 7
FILE_NAME = 1148  # the file dialog's file-name box
ITEMS = 2
INPUT_DELAY = 0.6  # the overlay drops input for its first 500 ms
BLACK, RING = (0, 0, 0), (0, 0, 180)


def pattern_pixel(x, y):
    """clicktarget's pattern at client (x, y)."""
    return (40 + (5 * x + y) % 200, 40 + (3 * y + 2 * x) % 200, 40 + (7 * (x ^ y)) % 200)


def read_rgb(path):
    """(width, height, bytes of RGB rows) of an image file, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                          stdout=subprocess.PIPE).stdout.decode().split()
    w, h = int(size[0]), int(size[1])
    data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    return w, h, data


def pattern_mismatch(image, left, top, pw, ph):
    """The first pixel of the pattern (pw x ph) placed at (left, top) of the image that differs."""
    w, _, data = image
    for y in range(ph):
        row = (top + y) * w
        for x in range(pw):
            i = 3 * (row + left + x)
            got = tuple(data[i:i + 3])
            if got != pattern_pixel(x, y):
                return f"pixel ({x}, {y}) of the pattern is {got}, not {pattern_pixel(x, y)}"
    return None


def profile_text(with_items=True):
    if not with_items:
        return "description = none\n[SystemTool]\n"
    return ("description = plugins\n[SystemTool]\nitem = Snap\nitem = Spot\n"
            "[Snap]\naction = SnapShot.bcn\nmethod = systoollayer\naction_type = run/stop\nposition = 8,860\n"
            "[Spot]\naction = Spotlight.bcn\nmethod = systoollayer\naction_type = run/stop\n")


def main():
    with Session() as s:
        boards = s.documents / "e2e-plugins"
        shutil.rmtree(boards, ignore_errors=True)
        boards.mkdir(parents=True)
        first = boards / "plugins.brd"
        first.write_text(profile_text(), encoding="utf-8")
        try:
            s.start_host(win_path(first))
            main_window = s.wait_window(MAIN, timeout=30)
            bar = s.wait_window(TOOLBAR, timeout=20)
            width = ITEMS * 42 + 10
            border = (bar.right - bar.left - width) // 2
            client_left, client_top = bar.left + border, bar.bottom - border - 52

            def cell(i):
                return client_left + 26 + 42 * i, client_top + 26

            # The pattern: away from the tool bar, covering the spotlight's first hole.
            P = (300, 200, 1100, 840) if bar.top > 840 or bar.bottom < 200 or bar.left > 1100 else None
            check(P is not None, f"the tool bar lies where the pattern goes: {bar}")
            pw, ph = P[2] - P[0], P[3] - P[1]
            s.start("clicktarget.exe", f"/pattern:{P[0]},{P[1]},{pw},{ph}")
            s.wait_for(lambda: (w := s.find_window(TARGET, 5)) and w.visible and w, what="the pattern shown")
            s.wait_for(lambda: s.pixel(s.screenshot("e2e_plugins_pattern.png"), P[0] + 10, P[1] + 10) ==
                       pattern_pixel(10, 10), what="the pattern painted")

            # ---- SnapShot ----
            s.click(*cell(0))
            snap = s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.visible and w, what="SnapShot shown")
            check((snap.left, snap.top) == (8, 860), f"SnapShot not at its position: {snap}")

            def press_button(control_id):
                b = s.item(snap, control_id)
                check(b is not None and b.visible, f"button {control_id} missing")
                s.click(*b.center)

            def menu_open():
                s.wait_for(lambda: (m := s.find_window("#32768", 1)) and m.visible, what="the torch's menu")

            def save_as(path):
                dialog = s.wait_window(DIALOG, timeout=30)
                s.wait_for(lambda: (w := s.find_window(DIALOG, 2)) and w.visible, what="Save As shown")
                s.wait_keyboard(dialog, what="Save As in front")
                s.key("End")
                s.key("shift+Home")
                s.type_text(win_path(path))
                s.wait_for(lambda: s.item_text(dialog, FILE_NAME) == win_path(path), what="the typed file name")
                s.key("Return")
                return dialog

            def clipboard():
                dump = boards / "clipboard.bmp"
                dump.unlink(missing_ok=True)
                check(s.clipboard_bitmap(dump), "no bitmap on the clipboard")
                return read_rgb(dump)

            def expect_pattern(image, left, top, size, what):
                check((image[0], image[1]) == size, f"{what}: size {image[:2]}, not {size}")
                bad = pattern_mismatch(image, left, top, pw, ph)
                check(bad is None, f"{what}: {bad}")

            # Region: dragged from near the pattern's top-left to near its bottom-right corner; both
            # ends snap to the window's edges.
            press_button(32773)
            s.wait_for(lambda: (w := s.find_window(OVERLAY, 5)) and w.visible, what="the region overlay")
            time.sleep(INPUT_DELAY)
            s.drag([(P[0] + 4, P[1] + 5), (P[0] + 200, P[1] + 150), (P[2] - 6, P[3] - 4)], step_delay=0.1)
            region_file = boards / "region.png"
            save_as(region_file)
            s.wait_for(lambda: region_file.exists() and region_file.stat().st_size > 0, what="region.png written")
            expect_pattern(clipboard(), 0, 0, (pw, ph), "region on the clipboard")
            expect_pattern(read_rgb(region_file), 0, 0, (pw, ph), "region.png")
            s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.visible, what="SnapShot back")

            # Window: a click on the pattern's window.
            press_button(32772)
            s.wait_for(lambda: (w := s.find_window(OVERLAY, 5)) and w.visible, what="the window overlay")
            time.sleep(INPUT_DELAY)
            s.click(P[0] + 100, P[1] + 100)
            window_file = boards / "window.bmp"
            save_as(window_file)
            s.wait_for(lambda: window_file.exists() and window_file.stat().st_size > 0, what="window.bmp written")
            expect_pattern(clipboard(), 0, 0, (pw, ph), "window on the clipboard")
            expect_pattern(read_rgb(window_file), 0, 0, (pw, ph), "window.bmp")

            # Screen: one monitor is taken at once.
            s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.visible, what="SnapShot back")
            press_button(32771)
            screen_file = boards / "screen.png"
            save_as(screen_file)
            s.wait_for(lambda: screen_file.exists() and screen_file.stat().st_size > 0, what="screen.png written")
            screen = clipboard()
            expect_pattern(screen, P[0], P[1], (screen[0], screen[1]), "screen on the clipboard")
            check((screen[0], screen[1]) == (1280, 1024), f"screen size {screen[:2]}")
            expect_pattern(read_rgb(screen_file), P[0], P[1], (1280, 1024), "screen.png")

            # The same name again: No at the question opens the dialog again; Cancel there ends it.
            s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.visible, what="SnapShot back")
            before = region_file.read_bytes()
            press_button(32771)
            save_as(region_file)
            question = s.find_window_text(DIALOG, "Snapshot", timeout=30)
            check(question is not None, "no question before replacing region.png")
            s.post(question, WM_COMMAND, IDNO, 0)
            s.wait_for(lambda: s.find_window_text(DIALOG, "Snapshot", timeout=0) is None, what="the question closed")
            reopened = s.wait_window(DIALOG, timeout=30)
            s.post(reopened, WM_COMMAND, IDCANCEL, 0)
            s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.visible, what="SnapShot back after Cancel")
            check(region_file.read_bytes() == before, "region.png changed after No")

            # The item's second click closes it.
            s.click(*cell(0))
            check(s.wait_gone(SNAPSHOT, timeout=15), "the second click did not close SnapShot")

            # ---- Spotlight ----
            s.click(*cell(1))
            s.wait_window(SPOTLIGHT, timeout=15)
            # The first hole: the circle in (384, 256)-(896, 768) of the 1280 x 1024 monitor.
            cx, cy, r = 640, 512, 256

            def shot_pixel(shot, x, y):
                return s.pixel(shot, x, y)

            def pattern_at(x, y):
                return pattern_pixel(x - P[0], y - P[1])

            def shows(what, probes):
                """Waits until every (x, y, colour) holds in one screenshot."""
                def ok():
                    shot = s.screenshot("e2e_plugins_spotlight.png")
                    return all(shot_pixel(shot, x, y) == c for x, y, c in probes)
                s.wait_for(ok, timeout=20, what=what)

            shows("the first hole", [(cx, cy, pattern_at(cx, cy)), (cx - r + 30, cy, pattern_at(cx - r + 30, cy)),
                                     (cx + r, cy, RING), (1250, 1000, BLACK), (cx - r - 40, cy, BLACK),
                                     (cx + 200, cy + 200, BLACK)])
            # A drag on the dark moves the hole 100 pixels right.
            s.drag([(150, 950), (180, 950), (220, 950), (250, 950)], step_delay=0.1)
            cx += 100
            shows("the moved hole", [(cx, cy, pattern_at(cx, cy)), (cx + r, cy, RING),
                                     (cx - r - 40, cy, BLACK), (400, cy, BLACK)])
            # A drag inside the hole's edge, below and right of its centre, pulls its bottom-right
            # corner. (The clear middle of the hole lets presses through to the window below, as
            # every fully transparent pixel of a layered window does.)
            d = int((r - 8) * 0.7071)
            s.drag([(cx + d, cy + d), (cx + d + 40, cy + d + 40), (cx + d + 100, cy + d + 100)], step_delay=0.1)
            left, top, right, bottom = cx - r, cy - r, cx + r + 100, cy + r + 100
            ncx, ncy, nr = (left + right) // 2, (top + bottom) // 2, (right - left) // 2
            probe = (ncx + nr - 40, ncy)
            shows("the grown hole", [(probe[0], probe[1], pattern_at(*probe)), (ncx + nr, ncy, RING)])
            # The torch beside the hole opens the menu: Rectangle.
            torch = (ncx + nr + 20 + 35, ncy + nr + 20 + 40)
            corner = (left + 30, top + 30)
            shows("the circle's dark corner", [(corner[0], corner[1], BLACK)])
            s.click(*torch)
            menu_open()
            s.key("r")
            shows("the rectangular hole", [(corner[0], corner[1], pattern_at(*corner)), (left, ncy, RING)])
            # Exit.
            s.click(*torch)
            menu_open()
            s.key("x")
            check(s.wait_gone(SPOTLIGHT, timeout=15), "Exit did not close the spotlight")

            # A profile without the items: the items' references go, and with the contents'
            # references given back, both modules leave the host.
            second = boards / "none.brd"
            second.write_text(profile_text(False), encoding="utf-8")
            code, _ = s.run("Scribora.exe", win_path(second), timeout=60)
            check(code == 0, "the second start failed")

            def unloaded():
                loaded = s.modules(main_window)
                return "lxboard.dll" in loaded and "snapshot.bcn" not in loaded and "spotlight.bcn" not in loaded

            s.wait_for(unloaded, timeout=20, what="both plug-in modules unloaded")
            s.screenshot("e2e_plugins_end.png")
        finally:
            s.stop_all()
            shutil.rmtree(boards, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
