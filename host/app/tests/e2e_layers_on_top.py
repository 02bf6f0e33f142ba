"""The board's windows stay above the layers, with the real host, its own tool bar and real X input,
over a test pattern that fills the screen.

With the frozen screen open, SnapShot's window, a settings panel and the print dialog lie above it
after a stroke on it (which brings the layers forward) and take clicks there: SnapShot's Screen
button opens its Save As dialog, the panel's colour button its pad, the print dialog's Save to File
box is checked. The about box opens above the frozen screen and its OK closes it. Then a shade is
pulled over the screen and pressed: SnapShot, the settings panel with its colour pad still open
and the print dialog show as they did, above the curtain, and take clicks again: the panel's width
button swaps the colour pad for the width pad, drawn beside that button."""

import sys

from scribora_e2e import check, run_with_profiles, win_path

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
LAYER = "LxFullscreenWnd"
SNAPSHOT = "ScriboraSnapShot"
PANEL = "Bcn_SettingNormalPen"
PAD = "ScriboraPad"
TARGET = "ScriboraClickTarget"
DIALOG = "#32770"
WM_COMMAND, ID_APP_ABOUT = 0x111, 57664
CMD_SCREEN, CMD_COLOR, CMD_WIDTH, IDOK = 32771, 32793, 32794, 1
SAVE_TO_FILE, PRINT_CANCEL = 1010, 1008
PEN, PRINT, SHADER, SNAP = range(4)
AREA_H = 250  # the pen's preset panel in the drop-down
CAPTION = 30  # left out of pixel comparisons: its colour follows activation


def pattern_pixel(x, y):
    """clicktarget's pattern at client (x, y)."""
    return (40 + (5 * x + y) % 200, 40 + (3 * y + 2 * x) % 200, 40 + (7 * (x ^ y)) % 200)


def profile_text():
    return ("description = layers\n[SystemTool]\nitem = Sys.DrawNormalPen\nitem = Sys.Print\n"
            "item = Sys.Shader\nitem = Snap\n"
            "[Sys.DrawNormalPen]\nitem1 = 3:0xff000000:2:straight\n"
            "[Sys.Print]\n[Sys.Shader]\n"
            "[Snap]\naction = SnapShot.bcn\nmethod = systoollayer\naction_type = run/stop\nposition = 1000,90\n"
            "[HotKey]\nAcceleratorVirtualKey = 0x174:1:Sys.Cmd.ToggleMode\n")


def inside(p, w):
    return w.left <= p[0] < w.right and w.top <= p[1] < w.bottom


def main():
    return run_with_profiles("e2e-layers", {"layers.brd": profile_text()}, run)


def run(s, profile):
    screen_w, screen_h = s.screen_size()
    s.wait_window(TARGET, starting=s.start("clicktarget.exe", f"/pattern:0,0,{screen_w},{screen_h}"))
    s.wait_for(lambda: (w := s.find_window(TARGET, 5)) and w.visible, what="the pattern shown")
    s.wait_for(lambda: s.grab(600, 600, 1, 1).at(600, 600) == pattern_pixel(600, 600), what="the pattern painted")

    s.start_host(win_path(profile))
    s.wait_window(MAIN, timeout=30)
    bar = s.wait_window(TOOLBAR, timeout=20)
    border = (bar.right - bar.left - (4 * 42 + 10)) // 2
    client_left, client_top = bar.left + border, bar.bottom - border - 52

    def cell(i):
        return client_left + 26 + 42 * i, client_top + 26

    free = (screen_w - 300, screen_h - 120)  # below SnapShot, right of the centred dialogs

    def chain(x, y):
        """The handles of the window under a point and of its parents and owners."""
        _, out = s.wintool("under", str(x), str(y))
        return out.split()[0::2]

    def visible_points(window, others, step=6):
        """Points of a window's client side that none of the other windows covers."""
        return [(x, y) for y in range(window.top + CAPTION, window.bottom - 4, step)
                for x in range(window.left + 4, window.right - 4, step)
                if not any(inside((x, y), o) for o in others)]

    def grab_points(points):
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        picture = s.grab(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        return {p: picture.at(*p) for p in points}

    def on_top(name, window, others, looks_right):
        """Waits until the window is the one under its uncovered points and shows its own pixels
        there (not the layer's)."""
        points = visible_points(window, others)
        check(len(points) > 20, f"{name} {window} is covered by {others}")
        probes = points[::max(1, len(points) // 6)][:6]

        def shown():
            if not all(window.hwnd in chain(*p) for p in probes):
                return False
            pixels = grab_points(points)
            return looks_right(pixels) or None

        try:
            s.wait_for(shown, timeout=20, what=f"{name} above the layer at {probes}")
        except AssertionError:
            s.screenshot("layers-on-top-failed.png")  # to look at afterwards
            raise
        return points

    def not_pattern(pixels):
        return sum(1 for p, c in pixels.items() if c == pattern_pixel(*p)) < len(pixels) // 20

    def snapshot_window():
        return s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 2)) and w.visible and w, what="SnapShot shown")

    def snapshot_click():
        """Screen: the monitor goes to the clipboard and the Save As dialog asks for a file."""
        s.click(*s.item(snapshot_window(), CMD_SCREEN).center)
        box = s.wait_for(lambda: (w := s.find_window_text(DIALOG, "Save As", 2)) and w.visible and w,
                         what="SnapShot's Save As dialog")
        s.wait_keyboard(box, what="the Save As dialog in front")
        s.key("Escape")
        s.wait_for(lambda: s.find_window_text(DIALOG, "Save As", 1) is None, what="the Save As dialog closing")
        return snapshot_window()

    # SnapShot, then the frozen screen over the pattern.
    s.click(*cell(SNAP))
    snap = snapshot_window()
    s.key("ctrl+F5")
    s.wait_for(lambda: (w := s.find_window(LAYER, 2)) and w.visible, what="the frozen screen shown")
    s.wait_in_front(LAYER, [free])

    # The about box opens above it and takes its OK.
    main_window = s.find_window(MAIN, 5)
    s.post(main_window, WM_COMMAND, ID_APP_ABOUT, 0)
    about = s.wait_for(lambda: (w := s.find_window_text(DIALOG, "Scribora Information", 2)) and w.visible and w,
                       what="the about box")
    on_top("the about box", about, [snap], not_pattern)
    s.click(*s.item(about, IDOK).center)
    s.wait_for(lambda: s.find_window_text(DIALOG, "Scribora Information", 1) is None, what="the about box closing")

    # The pen's settings panel (the pen is already the tool: no second capture), moved aside.
    s.click(*cell(PEN))
    s.wait_for(lambda: (w := s.find_window(TOOLBAR, 2)) and w.bottom - w.top > bar.bottom - bar.top + 100,
               what="the pen's drop-down")
    s.click(cell(PEN)[0] - 16 + 100, client_top + 52 + AREA_H + 15)
    panel = s.wait_for(lambda: (w := s.find_window(PANEL, 2)) and w.visible and w, what="the settings panel")
    s.wait_for(lambda: (w := s.find_window(TOOLBAR, 2)) and w.bottom - w.top == bar.bottom - bar.top,
               what="the drop-down closing")
    grip = (panel.left + 40, panel.top + 8)
    dx, dy = 40 - panel.left, screen_h - 60 - panel.bottom
    s.drag([grip] + [(grip[0] + dx * i // 8, grip[1] + dy * i // 8) for i in range(1, 9)])
    panel = s.wait_for(lambda: (w := s.find_window(PANEL, 2)) and w.left < 200 and w, what="the panel moved aside")

    # The print dialog.
    s.click(*cell(PRINT))
    dialog = s.wait_for(lambda: (w := s.find_window_text(DIALOG, "Print", 2)) and w.visible and w,
                        what="the print dialog")

    # A stroke on the frozen screen brings the layers forward; the windows stay above them.
    s.drag([(x, free[1]) for x in range(free[0] - 200, free[0] + 1, 20)])
    s.wait_for(lambda: max(s.grab(free[0] - 100, free[1], 1, 1).at(free[0] - 100, free[1])) < 90, what="the ink")
    windows = {"SnapShot": snap, "the settings panel": panel, "the print dialog": dialog}
    for name, w in windows.items():
        on_top(name, w, [o for o in windows.values() if o is not w], not_pattern)

    # Each takes a click there.
    snap = snapshot_click()
    s.click(*s.item(panel, CMD_COLOR).center)
    s.wait_for(lambda: (w := s.find_window(PAD, 2)) and w.visible, what="the panel's colour pad")
    pad = s.find_window(PAD, 2)
    s.click(*s.item(dialog, SAVE_TO_FILE).center)
    s.wait_for(lambda: s.item(dialog, SAVE_TO_FILE).check == 1, what="Save to File checked")

    # What they look like now, then the shade over the screen, pressed.
    windows = {"SnapShot": snap, "the settings panel": panel, "its colour pad": pad, "the print dialog": dialog}
    seen = {}
    for name, w in windows.items():
        others = [o for o in windows.values() if o is not w]
        seen[name] = grab_points(visible_points(w, others))
    s.click(*cell(SHADER))
    s.wait_for(lambda: s.find_window(LAYER, 1) is not None and
               (c := s.grab(free[0], free[1] - 60, 1, 1).at(free[0], free[1] - 60)) != pattern_pixel(free[0], free[1] - 60)
               and c, what="the curtain over the pattern")
    s.drag([(free[0], free[1] - 60), (free[0] + 10, free[1] - 60)])

    for name, w in windows.items():
        others = [o for o in windows.values() if o is not w]
        before = seen[name]
        on_top(name, w, others,
               lambda pixels, before=before: sum(1 for p, c in pixels.items() if before.get(p) == c) >=
               len(pixels) * 9 // 10)

    snapshot_click()
    curtain = s.grab(*free, 1, 1).at(*free)
    width = s.item(panel, CMD_WIDTH)
    s.click(*width.center)
    width_pad = s.wait_for(lambda: (w := s.find_window(PAD, 2)) and w.visible and w.hwnd != pad.hwnd and w,
                           what="the width pad in place of the colour pad")
    check((width_pad.left, width_pad.top) == (width.right, width.top),
          f"the width pad {width_pad} beside the width button {width}")
    on_top("the width pad", width_pad, [snap, dialog],
           lambda pixels: sum(1 for c in pixels.values() if c == curtain) < len(pixels) // 20)
    s.click(*s.item(dialog, SAVE_TO_FILE).center)
    s.wait_for(lambda: s.item(dialog, SAVE_TO_FILE).check == 0, what="Save to File cleared over the shade")
    s.click(*s.item(dialog, PRINT_CANCEL).center)
    s.wait_for(lambda: s.find_window_text(DIALOG, "Print", 1) is None, what="the print dialog closing")


if __name__ == "__main__":
    sys.exit(main())
