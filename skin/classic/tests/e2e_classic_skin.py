"""The classic skin with the real host: the host loads ScriboraClassic.skin from its installed
profile and shows the classic bar at the left edge of the screen, a tenth of the screen down,
with the profile's items; freezing the screen marks the current tool; with the settings'
Position = "Left" the bar docks 140 pixels from the right edge. Started with /tray, the bar stays
hidden until the skin's tray icon is clicked; the icon's menu leads to the about box and to Exit.
Another program that posts the bar the host's line notice with garbage for its data neither
crashes the host nor stops the bar drawing.

The Xvfb screen has no compositor: only opaque parts of the layered bar are read from
screenshots (its alphas are checked as data in scriboraclassic_skin_test)."""

import shutil
import sys
import time

from scribora_e2e import Session, check

MAIN = "Quorvik Interactive Board 1.0"
BAR = "ScriboraClassicToolBar"
SKIN = "ScriboraClassicSkin"
MENU = "#32768"
DIALOG = "#32770"
WM_CLOSE = 0x10
WM_COMMAND = 0x111
ID_TO_TRAYICON = 32772  # the host's "To TrayIcon": hides the board
ID_DRAW_MARKER_1 = 32788  # the host's "Fluorescent Marker 1"
LAYER = "LxFullscreenWnd"
UM_TRAY_NOTIFY = 0x4FB
UM_LAYER_NOTIFY = 0x505
LAYER_NOTIFY_LINE_INFO = 11
WM_LBUTTONUP = 0x202
WM_RBUTTONUP = 0x205
SCREEN_W, SCREEN_H = 1280, 1024  # the session's virtual desktop

# Colours of the default look (CToolBarPanel's defaults).
BODY = (0, 0, 0)
GRIP_HEAD = (0x3C, 0x3C, 0x3C)
BUTTON = (255, 255, 255)


def near(a, b, tolerance=24):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Host:
    def __init__(self, s):
        self.s = s
        self.data = s.documents / "Scribora"
        self.saved = None

    def prepare(self, position):
        # The user's files as a first start makes them, with the sidebar setting under test; the
        # folder of an earlier test is put back at the end.
        if self.data.exists() and self.saved is None:
            self.saved = self.data.with_name("Scribora.e2e-skin-saved")
            shutil.rmtree(self.saved, ignore_errors=True)
            self.data.rename(self.saved)
        shutil.rmtree(self.data, ignore_errors=True)
        self.data.mkdir(parents=True)
        text = "[Language]\nIndex = 0\n"
        if position is not None:
            text += f"[Sidebar]\nPosition = {position}\n"
        (self.data / "ScriboraCfg.ini").write_text(text, encoding="utf-8")

    def start(self, *args):
        self.s.start_host(*args)
        return self.s.wait_window(MAIN, timeout=30)

    def stop(self, main):
        self.s.post(main, WM_CLOSE)
        check(self.s.wait_gone(MAIN, timeout=30), "the host did not end")

    def restore(self):
        shutil.rmtree(self.data, ignore_errors=True)
        if self.saved is not None and self.saved.exists():
            self.saved.rename(self.data)


def visible_bar(s):
    return s.wait_for(lambda: (lambda w: w if w and w.visible else None)(s.find_window(BAR, timeout=5)),
                      what="the classic tool bar shown")


def docked_left(s, h):
    h.prepare(None)
    main = h.start()
    bar = visible_bar(s)
    # The panel's origin is at the monitor's left edge; its window's 30-pixel margin is cut there.
    top = SCREEN_H // 10
    check(bar.left == 0 and bar.top == top - 30, f"bar not at the left edge a tenth down: {bar}")
    check(s.find_window(SKIN) is not None, "no skin window")

    def drawn():
        shot = s.screenshot("classic-bar.png")
        return shot if near(s.pixel(shot, 3, top + 60), BODY, 8) and near(s.pixel(shot, 107, top + 57), GRIP_HEAD, 8) \
            else None

    shot = s.wait_for(drawn, what="body and grip head where the bar is placed")
    # The profile's items draw themselves in their buttons: the first button (right of the picker
    # block's column start, below it) holds more than its white face.
    first = [s.pixel(shot, x, top + 186 + 22) for x in range(12, 45, 3)]
    check(any(not near(p, BUTTON, 30) for p in first), f"no item icon in the first button: {first}")
    # Nothing is drawn yet: the grip's last-pen button is white, and the picker's width cells are
    # greyed under its inactive veil.
    last_pen = (111, top + 145)
    width_cell = (12, top + 122)
    check(near(s.pixel(shot, *last_pen), BUTTON, 30), f"last-pen button {s.pixel(shot, *last_pen)}")
    check(not near(s.pixel(shot, *width_cell), BUTTON, 12), f"picker not greyed {s.pixel(shot, *width_cell)}")

    # Freezing the screen takes the last pen: the button turns pink and the picker opens up.
    s.key("ctrl+F5")

    def current():
        shot = s.screenshot("classic-current.png")
        return near(s.pixel(shot, *last_pen), (255, 180, 180), 30) and near(s.pixel(shot, *width_cell), BUTTON, 16)

    s.wait_for(current, timeout=45, what="the drawing state on the bar")
    s.key("ctrl+F5")
    s.wait_for(lambda: s.count_windows(LAYER) == 0, what="the captured screen closed")

    # Hiding the board deletes the bar; showing it again makes a new one in the same place.
    s.post(main, WM_COMMAND, ID_TO_TRAYICON, 0)
    check(s.wait_gone(BAR, timeout=20), "the bar stayed with the board hidden")
    s.post(main, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
    again = visible_bar(s)
    check((again.left, again.top) == (bar.left, bar.top), f"the bar moved: {bar} -> {again}")
    h.stop(main)


def marker_alpha(s, h):
    # The host's own marker command: its line has alpha 120; the skin's line notice makes it 100.
    h.prepare(None)
    t = s.wait_window("ScriboraClickTarget", starting=s.start("clicktarget.exe"))
    cx, cy = t.center
    s.wait_for(lambda: s.pixel(s.screenshot("classic-target.png"), cx, cy) == (255, 0, 0), what="the red target")
    main = h.start()
    visible_bar(s)
    s.post(main, WM_COMMAND, ID_DRAW_MARKER_1, 0)
    s.wait_for(lambda: (lambda w: w and w.visible)(s.find_window(LAYER, timeout=5)), what="the captured screen")
    s.wait_in_front(LAYER, [(cx, cy)])  # the layer takes the front after its start timer
    s.drag([(x, cy) for x in range(cx - 60, cx + 61, 10)])

    # Yellow over red at alpha a: green = 255 * a / 255 = a.
    def inked():
        p = s.pixel(s.screenshot("classic-marker.png"), cx, cy)
        return p if p != (255, 0, 0) and p[0] > 200 else None

    p = s.wait_for(inked, timeout=30, what="marker ink over the target")
    check(abs(p[1] - 100) <= 12 and p[2] <= 12, f"marker ink {p}: not yellow at alpha 100 over red")
    s.key("ctrl+F5")
    s.wait_for(lambda: s.count_windows(LAYER) == 0, what="the captured screen closed")
    h.stop(main)


def foreign_line_notice(s, h):
    # Any program can find the bar by its class and post it the host's line notice with garbage
    # for its data (wintool is such a program): the host runs on without a crash report, and the
    # bar goes on drawing its picker.
    h.prepare(None)
    errors = h.data / "Error"
    main = h.start()
    bar = visible_bar(s)
    top = SCREEN_H // 10
    red_cell = (82, top + 72)  # colour preset 2 of the picker block
    for garbage in (0x10, 0xFFFFFFFF, 1):
        check(s.post(bar, UM_LAYER_NOTIFY, LAYER_NOTIFY_LINE_INFO, garbage), f"posting {garbage:#x} failed")
    # Freezing the screen after them: the bar's own notices come behind the posted ones, and the
    # picker turns from its grey veil to its colours.
    s.key("ctrl+F5")
    s.wait_for(lambda: near(s.pixel(s.screenshot("classic-foreign.png"), *red_cell), (255, 0, 0), 30), timeout=45,
               what="the picker's red preset drawn after the foreign notices")
    reports = sorted(p.name for p in errors.iterdir()) if errors.is_dir() else []
    check(not reports, f"crash reports written: {reports}")
    check(s.find_window(MAIN, timeout=2) is not None, "the host is gone")
    s.key("ctrl+F5")
    s.wait_for(lambda: s.count_windows(LAYER) == 0, what="the captured screen closed")
    h.stop(main)


def docked_right(s, h):
    # Any other value than "Right" docks the bar at the right edge, 140 pixels in.
    h.prepare("Left")
    main = h.start()
    bar = visible_bar(s)
    check(bar.left == SCREEN_W - 140 - 30 and bar.top == SCREEN_H // 10 - 30, f"bar not 140 from the right: {bar}")
    h.stop(main)


def tray_mode(s, h):
    h.prepare(None)
    main = h.start("/tray")
    skin = s.wait_window(SKIN)
    time.sleep(1.5)
    bar = s.find_window(BAR, timeout=10)
    check(bar is None or not bar.visible, f"the bar shows in tray mode: {bar}")
    # The tray icon's left click shows it.
    s.post(skin, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
    visible_bar(s)
    # The right click's menu: About ...
    s.post(skin, UM_TRAY_NOTIFY, 0, WM_RBUTTONUP)
    s.wait_for(lambda: (lambda w: w and w.visible)(s.find_window(MENU, timeout=5)), what="the tray menu")
    s.key("a")
    about = s.wait_window(DIALOG, timeout=20)
    s.wait_for(lambda: s.find_window(DIALOG).visible, what="the about box shown")
    line = s.item_text(about, 3000)
    check(line == "Scribora Classic Skin: v2.7.8", f"about line {line!r}")
    check(s.window_text(about) == "About Scribora", f"about caption {s.window_text(about)!r}")
    s.key("Return")
    s.wait_for(lambda: not s.find_window(DIALOG).visible, what="the about box hidden by OK")
    # ... and Exit ends the host.
    s.post(skin, UM_TRAY_NOTIFY, 0, WM_RBUTTONUP)
    menu = s.wait_for(lambda: (lambda w: w if w and w.visible else None)(s.find_window(MENU, timeout=5)),
                      what="the tray menu again")
    # Exit is the menu's last item: a real click on it.
    s.click((menu.left + menu.right) // 2, menu.bottom - 8)
    check(s.wait_gone(MAIN, timeout=30), "Exit did not end the host")
    del main


def main():
    with Session() as s:
        h = Host(s)
        try:
            docked_left(s, h)
            marker_alpha(s, h)
            foreign_line_notice(s, h)
            docked_right(s, h)
            tray_mode(s, h)
        finally:
            s.stop_all()
            h.restore()
    print("5 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
