"""The classic bar worked with the mouse through the real host, its installed profile and X input:
the pen's button freezes the screen and gets the red ring, and a drag inks; a colour cell and the
widest width cell change the next stroke; a held colour cell shows the press ring around the cell
and, after the long press, the palette, whose hexagon replaces the preset (kept as the profile's
"Color" once the host ends); the undo and redo halves; the eraser's erase-all cell; the hot keys
that step the presets; the last-pen button closing and reopening the frozen screen; a tooltip with
the item's description, and a click through it; a group's pop-up with program entries; collapse
to the grip and back; a drag by the logo kept over a hide and show; a right click flipping the
grip; close ending the host, and in tray mode hiding the bar, where a long press quits.

Pixels are read straight from the X server (Session.grab), so short states such as the press
ring are caught while they last. Xvfb has no compositor: only opaque parts of the layered bar
are read."""

import shutil
import sys
import time

from scribora_e2e import INSTALLED_PROFILE, Session, check, win_path

MAIN = "Quorvik Interactive Board 1.0"
BAR = "ScriboraClassicToolBar"
TIP = "ScriboraClassicTooltip"
LAYER = "LxFullscreenWnd"
TARGET = "ScriboraClickTarget"
WM_CLOSE = 0x10
WM_COMMAND = 0x111
WM_LBUTTONUP = 0x202
ID_TO_TRAYICON = 32772
UM_TRAY_NOTIFY = 0x4FB
SCREEN_H = 1024

# The installed tool bar's buttons in the bar's two columns (the picker block takes no button).
BUTTONS = ["select", "pen", "marker", "brush", "polygon", "eraser", "colour", "width", "opacity",
           "newpage", "undoredo", "shader", "print", "tools"]
# The two entries of the test profile's Tools group: the harness's click target at two places.
TARGETS = {"first": (600, 300, 120, 90), "second": (600, 500, 120, 90)}
# Where strokes go on the frozen screen: lanes right of the bar, clear of its pop-ups.
LANE_X = list(range(420, 821, 20))
LANES = {"picked": 520, "red": 600, "wide": 680, "again": 780}


def near(p, colour, tolerance=40):
    return sum(abs(a - b) for a, b in zip(p, colour)) <= tolerance


def changes(before, now):
    """The points where two pictures of one rectangle clearly differ."""
    return [(x, y) for y in range(now.top, now.top + now.height) for x in range(now.left, now.left + now.width)
            if sum(abs(a - b) for a, b in zip(now.at(x, y), before.at(x, y))) > 60]


def make_profile(installed, path):
    """The installed profile with a Tools group of two program entries that start the click
    target at known places (the installed plug-ins and programs are other tests' business)."""
    out, skip = [], False
    for line in installed.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            skip = line.strip() == "[Tools]"
        if not skip:
            out.append(line)
    out += ["[Tools]", "description = lang://MSG_ITEM_TOOLS", "item = TargetFirst", "item = TargetSecond"]
    for name, (x, y, w, h) in TARGETS.items():
        out += [f"[Target{name.capitalize()}]", f"description = {name.capitalize()} target",
                "action = clicktarget.exe", "action_type = run/run", f"parameters = /pattern:{x},{y},{w},{h}"]
    path.write_text("\n".join(out) + "\n", encoding="utf-8")


class Bar:
    """The bar's parts on the screen, from the panel origin (the bar window's corner plus its
    30-pixel margin). Body 106 wide: the head (logo) 53 high, the picker block of 3 x 4 cells of
    27 pixels at a pitch of 30 from (9, 59), then buttons of 45 at a pitch of 49 from (6, 186);
    the grip beside the body: its move part at the top, then collapse, last pen and close at a
    pitch of 41."""

    def __init__(self, s, origin):
        self.s = s
        self.ox, self.oy = origin

    def button(self, name, dx=22, dy=22):
        i = BUTTONS.index(name)
        return self.ox + 6 + 49 * (i % 2) + dx, self.oy + 186 + 49 * (i // 2) + dy

    def cell(self, k):
        """Centre of colour cell k (0-5) or width cell k (6-11)."""
        return self.ox + 9 + 30 * (k % 3) + 13, self.oy + 59 + 30 * (k // 3) + 13

    def grip(self, part, right=True):
        x = self.ox + (106 + 16 if right else -17)
        return x, self.oy + {"move": 74, "collapse": 115, "last_pen": 156, "close": 197}[part]

    def logo(self):
        return self.ox + 53, self.oy + 25


def main():
    with Session() as s:
        data = s.documents / "Scribora"
        saved = data.with_name("Scribora.e2e-pointer-saved")
        if data.exists():
            shutil.rmtree(saved, ignore_errors=True)
            data.rename(saved)
        folder = s.documents / "e2e-pointer"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        try:
            profile = folder / "pointer.brd"
            make_profile(INSTALLED_PROFILE, profile)
            t = Test(s, data, profile)
            t.drawing_session()
            t.tray_session()
        except Exception:
            s.screenshot("e2e_classic_pointer-failure.png")
            raise
        finally:
            s.stop_all()
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(data, ignore_errors=True)
            if saved.exists():
                saved.rename(data)
    print("2 passed, 0 failed")
    return 0


class Test:
    def __init__(self, s, data, profile):
        self.s, self.data, self.profile = s, data, profile

    # ---- the host ----
    def start(self, *args):
        s = self.s
        shutil.rmtree(self.data, ignore_errors=True)
        self.data.mkdir(parents=True)
        (self.data / "ScriboraCfg.ini").write_text("[Language]\nIndex = 0\n", encoding="utf-8")
        s.start_host(win_path(self.profile), *args)
        return s.wait_window(MAIN, timeout=30)

    def bar_window(self, visible=True):
        w = self.s.find_window(BAR, timeout=5)
        return w if w and (w.visible or not visible) else None

    def wait_bar(self, what="the classic tool bar shown"):
        return self.s.wait_for(self.bar_window, what=what)

    def layer_shown(self):
        w = self.s.find_window(LAYER, timeout=1)
        return w is not None and w.visible

    # ---- pixels ----
    def lane(self, name, pred, half=3):
        y = LANES[name]
        pic = self.s.grab(LANE_X[0], y - half, LANE_X[-1] - LANE_X[0] + 1, 2 * half + 1)
        return pic.points(pred)

    def drag(self, name):
        self.s.drag([(x, LANES[name]) for x in LANE_X])

    def wait_ink(self, name, pred, what, minimum=40):
        # A busy host draws a stroke as its moves come in: the stroke is whole once its far end
        # is inked.
        def inked():
            xs = [x for x, _ in self.lane(name, pred)]
            return len(xs) >= minimum and max(xs) >= LANE_X[-1] - 20
        self.s.wait_for(inked, timeout=20, what=what)

    def wait_clean(self, name, what):
        # The frozen desktop is one flat colour where the lanes run.
        y = LANES[name]
        ground = self.background

        def clean():
            pic = self.s.grab(LANE_X[0], y - 12, LANE_X[-1] - LANE_X[0] + 1, 25)
            return not pic.points(lambda p: not near(p, ground, 30))
        self.s.wait_for(clean, timeout=20, what=what)

    def thickness(self, name):
        """The ink's height across the lane, in the middle of the stroke."""
        y = LANES[name]
        pic = self.s.grab(620, y - 30, 1, 61)
        return len(pic.points(lambda p: not near(p, self.background, 60)))

    def red_ring(self, bar, name):
        x, y = bar.button(name, 0, 0)
        pic = self.s.grab(x, y, 45, 45)
        return len(pic.points(lambda p: near(p, (255, 0, 0), 30)))

    def current_cell(self, bar, k):
        """The picker marks the current cell with a yellow frame 1 pixel inside it."""
        x, y = bar.cell(k)
        return near(self.s.grab(x - 12, y, 1, 1).at(x - 12, y), (255, 255, 0), 30)

    # ---- the sessions ----
    def drawing_session(self):
        s = self.s
        main = self.start()
        bar_w = self.wait_bar()
        bar = Bar(s, (0, SCREEN_H // 10))
        check((bar_w.top + 30) == bar.oy, f"bar not a tenth down: {bar_w}")
        self.background = s.grab(600, 900, 1, 1).at(600, 900)

        # The normal pen: the screen freezes and its button gets the red ring.
        s.wait_for(lambda: self.red_ring(bar, "select") == 0 and not self.layer_shown(), what="a bar at rest")
        s.click(*bar.button("pen"))
        s.wait_for(self.layer_shown, what="the frozen screen")
        s.wait_for(lambda: self.red_ring(bar, "pen") > 60, what="the pen's red ring")
        check(self.red_ring(bar, "marker") == 0, "another button ringed")

        # A held colour cell: the press ring, then the palette; its hexagon becomes the preset
        # and the line's colour.
        self.press_ring_and_palette(bar)
        self.drag("picked")
        self.wait_ink("picked", lambda p: near(p, self.picked, 40), "ink in the picked colour")
        thin = self.thickness("picked")

        # The red cell, then a drag: red ink; the widest width cell: a thicker stroke.
        s.click(*bar.cell(2))
        s.wait_for(lambda: self.current_cell(bar, 2), what="the red cell marked current")
        self.drag("red")
        self.wait_ink("red", lambda p: p[0] > 200 and p[1] < 60 and p[2] < 60, "red ink")
        s.click(*bar.cell(11))
        s.wait_for(lambda: self.current_cell(bar, 11), what="the widest width cell marked current")
        self.drag("wide")
        self.wait_ink("wide", lambda p: p[0] > 200 and p[1] < 60 and p[2] < 60, "the wide stroke")
        wide = self.thickness("wide")
        check(wide >= thin + 12, f"the widest cell drew {wide} pixels across, the pen {thin}")

        # The undo half takes the last stroke away, the redo half brings it back.
        s.click(*bar.button("undoredo", 10, 10))
        self.wait_clean("wide", "the last stroke undone")
        check(len(self.lane("red", lambda p: p[0] > 200 and p[1] < 60)) > 40, "undo took more than one stroke")
        s.click(*bar.button("undoredo", 36, 36))
        self.wait_ink("wide", lambda p: p[0] > 200 and p[1] < 60 and p[2] < 60, "the stroke redone")

        # The eraser: its erase-all cell takes the colour cells' place and clears the page.
        s.click(*bar.button("eraser"))
        erase_all = bar.cell(1)
        s.wait_for(lambda: (p := s.grab(*erase_all, 1, 1).at(*erase_all)) and
                   p[0] == p[1] == p[2] and 180 < p[0] < 245, what="the erase-all cell")
        s.click(*erase_all)
        for name in ("red", "wide", "picked"):
            self.wait_clean(name, f"the {name} lane erased")

        self.hot_keys(bar)

        # The last-pen button: with a pen drawing it closes the frozen screen, then brings the
        # pen back.
        s.click(*bar.grip("last_pen"))
        s.wait_for(lambda: not self.layer_shown(), what="the frozen screen closed by the last-pen button")
        s.click(*bar.grip("last_pen"))
        s.wait_for(self.layer_shown, what="the frozen screen again")
        self.drag("again")
        self.wait_ink("again", lambda p: not near(p, self.background, 60), "ink from the last pen")

        self.tooltip_and_click(bar)
        self.group(bar)
        self.collapse(bar)
        bar = self.drag_and_keep(main, bar)
        self.flip(bar)

        # Close ends the host, which saves the picked colour in its profile.
        s.click(*bar.grip("close", right=False))
        check(s.wait_gone(MAIN, timeout=30), "close did not end the host")
        text = self.profile.read_text(encoding="utf-8")
        section = text.split("[Sys.Indicator:LineInfoPicker]", 1)[1].split("\n[", 1)[0]
        colors = [line for line in section.splitlines() if line.lower().startswith("color")]
        r, g, b = self.picked
        check(len(colors) == 1 and colors[0].split("=", 1)[1].split(",")[1].strip() == f"0xff{r:02x}{g:02x}{b:02x}",
              f"the profile's colours {colors}, picked {self.picked}")

    def press_ring_and_palette(self, bar):
        s = self.s
        # A held colour cell: the press ring is centred on it ...
        cx, cy = bar.cell(1)
        # A hexagon of the palette (right of the cell, below its centre).
        hx, hy = cx + 45 + 190, cy + 120
        head = s.grab(cx - 55, cy - 55, 111, 38)
        for attempt in range(5):
            if attempt:
                # A busy machine held the host or this test back for the whole long press, so
                # the palette opened before a look caught the ring: the release keeps the
                # palette, a click on the cell closes it, and the press is tried again.
                s.xdotool("mouseup", 1)
                s.click(cx, cy)
                s.wait_for(lambda: (w := self.bar_window()) and w.right - w.left < 300,
                           what="the palette closed by a click on its cell")
                s.wait_for(lambda: not changes(head, s.grab(cx - 55, cy - 55, 111, 38)), what="the head without a ring")
            found = self.press_ring(cx, cy, (hx, hy))
            if found:
                break
        check(found, "the palette opened before the press ring was seen, in each of 5 presses")
        changed, pressed_at = found
        xs = [x for x, _ in changed]
        ys = [y for _, y in changed]
        centre = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)
        check(abs(centre[0] - cx) <= 2 and abs(centre[1] - cy) <= 2 and max(xs) - min(xs) >= 40,
              f"press ring around {centre}, {max(xs) - min(xs)} wide; the cell's centre is ({cx}, {cy})")

        # ... and after a second the palette opens beside the cell; the release keeps it open.
        s.wait_for(lambda: (w := self.bar_window()) and w.right - w.left > 300, timeout=10, what="the palette")
        check(time.time() - pressed_at >= 0.9, "the palette opened before the long press")
        s.xdotool("mouseup", 1)
        # The colour under the hexagon replaces the preset and becomes the line's colour. The
        # pick needs the palette open, so it also shows that the release kept it.
        self.picked = s.grab(hx, hy, 1, 1).at(hx, hy)
        check(self.picked not in ((0, 0, 0), (255, 255, 255)) and len(set(self.picked)) > 1,
              f"no colour hexagon at ({hx}, {hy}): {self.picked}")
        s.click(hx, hy)
        s.wait_for(lambda: (w := self.bar_window()) and w.right - w.left < 300, what="the palette closed by a pick")
        s.wait_for(lambda: near(s.grab(cx, cy, 1, 1).at(cx, cy), self.picked, 6), what="the preset in the cell")

    def press_ring(self, cx, cy, hexagon):
        """Holds the button down on the cell at (cx, cy) and gives the points around it that the
        press ring changed, with the time of the press; None when the palette opened first. A
        look counts only with the ring's upper arc in the head above the picker block, where
        neither the palette (beside the cell, from its top down) nor the cells' repaints reach:
        the ring goes before the palette comes, so such a look shows neither of them."""
        s = self.s
        box = (cx - 55, cy - 55, 111, 111)
        before = s.grab(*box)
        hexagon_before = s.grab(*hexagon, 1, 1).at(*hexagon)
        s.move(cx, cy)
        time.sleep(0.05)
        s.xdotool("mousedown", 1)
        pressed_at = time.time()

        def look():
            changed = changes(before, s.grab(*box))
            arc = [x for x, y in changed if y < cy - 16]
            if len(arc) >= 20 and max(arc) - min(arc) >= 30:
                ring = [(x, y) for x, y in changed if abs(x - cx) > 14 or abs(y - cy) > 14]
                return ring if len(ring) > 200 else None
            # Read after the look: an open palette now means the look may have come too late.
            return "palette" if s.grab(*hexagon, 1, 1).at(*hexagon) != hexagon_before else None

        seen = s.wait_for(look, timeout=10, interval=0.02, what="the press ring or the palette")
        return None if seen == "palette" else (seen, pressed_at)

    def hot_keys(self, bar):
        s = self.s
        # The pen again (its button), red and the widest width current: ToggleColor steps to the
        # next colour, ThinPen and ThickPen step the width presets.
        s.click(*bar.button("pen"))
        s.click(*bar.cell(2))
        s.wait_for(lambda: self.current_cell(bar, 2), what="red current again")
        s.key("shift+c")
        s.wait_for(lambda: self.current_cell(bar, 3), what="ToggleColor: the next colour current")
        check(not self.current_cell(bar, 2), "two colours current")
        s.click(*bar.cell(8))
        s.wait_for(lambda: self.current_cell(bar, 8), what="the third width current")
        s.key("shift+KP_Subtract")
        s.wait_for(lambda: self.current_cell(bar, 7), what="ThinPen: the thinner width current")
        s.key("shift+KP_Add")
        s.key("shift+KP_Add")
        s.wait_for(lambda: self.current_cell(bar, 9), what="ThickPen twice: two widths thicker")

    def tooltip_and_click(self, bar):
        s = self.s
        # A rest over the marker's button shows its description; a click there picks the marker.
        x, y = bar.button("marker")
        s.move(x - 3, y - 3)
        s.move(x, y)

        def tip():
            w = s.find_window(TIP, timeout=1)
            return w if w and w.visible else None

        w = s.wait_for(tip, timeout=10, what="the tooltip")
        check(s.window_text(w) == "Marker", f"tooltip text {s.window_text(w)!r}")
        check(w.left == x and w.top == y + 22, f"tooltip at {w}, the pointer at ({x}, {y})")
        s.xdotool("click", 1)
        s.wait_for(lambda: self.red_ring(bar, "marker") > 60, what="the marker's red ring after the click")
        s.wait_for(lambda: not (t := s.find_window(TIP, timeout=1)) or not t.visible, what="the tooltip hidden")

    def group(self, bar):
        s = self.s
        # Tools opens its pop-up beside the button; its second entry starts the click target.
        s.click(*bar.button("tools"))
        bx, by = bar.button("tools", 0, 0)
        entry = (bx + 49 + 90, by + 4 + 49 + 22)
        s.wait_for(lambda: near(s.grab(*entry, 1, 1).at(*entry), (255, 255, 255), 10),
                   what="the group's pop-up beside its button")
        s.click(*entry)
        target = s.wait_for(lambda: (t := s.find_window(TARGET, 1)) and t.visible and t, timeout=20,
                            what="the click target from the pop-up's entry")
        x, y, _, _ = TARGETS["second"]
        check(abs(target.left - x) < 40 and abs(target.top - y) < 60, f"the wrong entry ran: {target}")
        s.wait_for(lambda: not near(s.grab(*entry, 1, 1).at(*entry), (255, 255, 255), 10),
                   what="the pop-up closed after the entry acted")
        s.wintool("close", TARGET)
        check(s.wait_gone(TARGET, timeout=20), "the click target did not close")

    def collapse(self, bar):
        s = self.s
        wide = self.bar_window()
        s.click(*bar.grip("collapse"))
        narrow = s.wait_for(lambda: (w := self.bar_window()) and w.right - w.left < 80 and w, what="the bar collapsed")
        # The grip stays at the monitor's edge: its move part shows, the body is gone.
        check(narrow.left <= 0 and near(s.grab(60, bar.oy + 120, 1, 1).at(60, bar.oy + 120), self.background, 30),
              f"the body still shows: {narrow}")
        s.click(16, bar.oy + 115)
        s.wait_for(lambda: (w := self.bar_window()) and w.right - w.left == wide.right - wide.left and
                   near(s.grab(3, bar.oy + 60, 1, 1).at(3, bar.oy + 60), (0, 0, 0), 8),
                   what="the bar back from the grip")

    def drag_and_keep(self, main, bar):
        s = self.s
        x0, y0 = bar.logo()
        dx, dy = 300, 150
        before = self.bar_window()
        s.drag([(x0 + dx * i // 10, y0 + dy * i // 10) for i in range(11)])
        # The bar follows the pointer as the host reports it (under Wine the last reported point
        # may differ from the injected one by a few steps): well along the drag, then still.
        last = [None]

        def settled():
            now, was = self.bar_window(), last[0]
            last[0] = now
            return now if now and was and (now.left, now.top) == (was.left, was.top) else None

        w = s.wait_for(settled, what="the bar at rest after the drag")
        check(w.left > before.left + dx * 2 // 3 and w.top > before.top + dy * 2 // 3,
              f"the drag by the logo moved the bar from {before} to {w}")
        s.post(main, WM_COMMAND, ID_TO_TRAYICON, 0)
        check(s.wait_gone(BAR, timeout=20), "the bar stayed with the board hidden")
        s.post(main, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
        again = self.wait_bar("the bar shown again")
        check((again.left, again.top) == (w.left, w.top), f"the bar did not keep its place: {w} -> {again}")
        return Bar(s, (w.left + 30, w.top + 30))

    def flip(self, bar):
        s = self.s
        # The grip's move part, right-clicked: the grip goes to the body's other side.
        gx, gy = bar.grip("move")
        s.click(gx, gy, button=3)
        lx, ly = bar.grip("move", right=False)
        s.wait_for(lambda: near(s.grab(lx, ly - 12, 1, 1).at(lx, ly - 12), (0x3C, 0x3C, 0x3C), 12) and
                   near(s.grab(gx, gy - 12, 1, 1).at(gx, gy - 12), self.background, 30),
                   what="the grip on the left after a right click")

    def tray_session(self):
        s = self.s
        main = self.start("/tray")
        skin = s.wait_window("ScriboraClassicSkin")
        s.post(skin, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
        w = self.wait_bar()
        bar = Bar(s, (w.left + 30 if w.left > 0 else 0, w.top + 30))
        # A click on close only hides the bar ...
        s.click(*bar.grip("close"))
        s.wait_for(lambda: not self.bar_window(), what="the bar hidden by close in tray mode")
        check(s.find_window(MAIN, timeout=1) is not None, "close ended the host in tray mode")
        # ... a long press there quits.
        s.post(skin, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
        self.wait_bar("the bar shown again from the tray")
        x, y = bar.grip("close")
        s.move(x, y)
        time.sleep(0.05)
        s.xdotool("mousedown", 1)
        try:
            check(s.wait_gone(MAIN, timeout=30), "a long press on close did not quit")
        finally:
            s.xdotool("mouseup", 1)
        del main


if __name__ == "__main__":
    sys.exit(main())
