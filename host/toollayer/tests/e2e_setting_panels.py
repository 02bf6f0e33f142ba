"""The pen's settings panel with the real host, its installed profile without the skin (so the host's
own tool bar shows it) in Documents\\Scribora, and real X input: the drop-down's "Settings..." row
opens "Pen Settings" centred on the monitor; the colour button opens the palette pad beside it; a
red palette click turns the selected preset's preview red; OK closes the panel and the profile
holds the red item1, and the next stroke with that preset is red;
the close box drops an edit and writes nothing; a second start handing over another profile while
a panel is open closes the panel without writing into either profile."""

import sys

from scribora_e2e import Session, check, installed_profile_text, profile_value, region, win_path

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
LAYER = "LxFullscreenWnd"
PANEL = "Bcn_SettingNormalPen"
PAD = "ScriboraPad"
# The pen's preset panel (W x H) and its strip.
AREA_W, AREA_H = 200, 250
CMD_COLOR, CMD_OK = 32793, 1


def red(p):
    return p[0] > 180 and p[1] < 80 and p[2] < 80


def main():
    with Session() as s:
        folder = s.documents / "Scribora"
        folder.mkdir(parents=True, exist_ok=True)
        text = installed_profile_text(skin=False)
        profile = folder / "e2e-panels.brd"
        other = folder / "e2e-panels-other.brd"
        profile.write_text(text, encoding="utf-8")
        other.write_text(text, encoding="utf-8")
        try:
            run(s, profile, other)
        finally:
            s.stop_all()
            for p in (profile, other):
                p.unlink(missing_ok=True)
    print("1 passed, 0 failed")
    return 0


def run(s, profile, other):
    s.start_host(win_path(profile))
    check(s.wait_window(MAIN, timeout=30), "the host did not start")
    bar = s.wait_window(TOOLBAR, timeout=30)
    # The host's tool bar: an indicator cell of 10, items of 42 and 10 at the end, in a thin border.
    width = bar.right - bar.left
    items = (width - 20) // 42
    border = (width - 20 - 42 * items) // 2
    left, top = bar.left + border, bar.bottom - border - 52
    pen = (left + 20 + 42 * 1, top + 10)  # after the select item
    drop_down = (pen[0], top + 52)
    screen_w, screen_h = s.screen_size()

    def bar_height():
        w = s.find_window(TOOLBAR, 2)
        return w.bottom - w.top if w else 0

    height0 = bar.bottom - bar.top

    def hand_over(path):
        """A second start hands its command line over and ends once the host has taken it (the
        hand-over is a sent message); a changed profile is saved then."""
        proc = s.start("Scribora.exe", win_path(path))
        proc.wait(timeout=60)

    def open_pen_drop_down():
        s.click(pen[0] + 16, pen[1] + 16)
        s.wait_for(lambda: bar_height() > height0 + 100, timeout=15, what="the pen drop-down")

    def open_panel():
        open_pen_drop_down()
        # The pen's click freezes the screen, which takes the front by a timer of its own and is
        # put under the tool bar again after it: click the row once the bar shows it. That the bar
        # is back there at once after the timer is the screen layer test's to show
        # (ToolBarTakesClicksAgainAtOnceWhenTheScreenComesToTheFront, with the host's own upkeep).
        # This wait cannot tell whether the timer has run yet: within the timer's own work the
        # screen still lies over the bar for a moment, and a click then reaches the screen.
        row = (drop_down[0] + 100, drop_down[1] + AREA_H + 15)  # the "Settings..." row
        s.wait_in_front(TOOLBAR, [row])
        s.click(*row)
        panel = s.wait_window(PANEL, timeout=20)
        s.wait_for(lambda: s.find_window(PANEL, 2).visible, what="the panel shown")
        s.wait_for(lambda: bar_height() == height0, timeout=15, what="the drop-down closing")
        return s.find_window(PANEL, 2)

    def client_origin(panel):
        ok = s.item(panel, CMD_OK)
        return ok.left - (AREA_W + 3), ok.top - (AREA_H - 29)

    def cell0_red(panel):
        ox, oy = client_origin(panel)
        shot = s.screenshot("panels-preview.png")
        return sum(1 for p in region(shot, ox + 20, oy + 10, 170, 50).values() if red(p))

    def pick_red(panel):
        colour = s.item(panel, CMD_COLOR)
        s.click(*colour.center)
        pad = s.wait_window(PAD, timeout=15)
        s.wait_for(lambda: s.find_window(PAD, 2).visible, what="the colour pad shown")
        pad = s.find_window(PAD, 2)
        # The pad's frame lies beside the button: its left edge at the button's right.
        check(abs(pad.left - colour.right) <= 1 and abs(pad.top - colour.top) <= 1,
              f"the pad {pad} is not beside the colour button {colour}")
        # The palette's red: the third swatch of the top row, 1 pixel of border in.
        s.click(pad.left + 1 + 47, pad.top + 1 + 11)

    # "Settings..." opens "Pen Settings" centred on the monitor.
    panel = open_panel()
    check(s.window_text(panel) == "Pen Settings", f"the panel's title: {s.window_text(panel)!r}")
    w, h = panel.right - panel.left, panel.bottom - panel.top
    check(abs(panel.left - (screen_w - w) // 2) <= 1, f"not centred across: {panel} on {screen_w}")
    check(abs(panel.top - (screen_h - h) // 2) <= 12, f"not centred down: {panel} on {screen_h}")
    s.wait_for(lambda: cell0_red(panel) == 0 or None, what="the first preset's black preview")

    # Colour: the pad beside the button, a red click turns the selected preview red.
    pick_red(panel)
    s.wait_for(lambda: cell0_red(panel) >= 20 or None, what="the first preset's preview turning red")

    # OK: the panel closes; the next hand-over saves the profile with a red item1.
    s.click(*s.item(panel, CMD_OK).center)
    check(s.wait_gone(PANEL, timeout=20), "OK did not close the panel")
    check(s.wait_gone(PAD, timeout=20), "the pad stayed after the panel")
    # The panel's section view is deleted with its window, and a changed profile is saved then.
    value = profile_value(profile, "Sys.DrawNormalPen", "item1")
    check(value is not None and value.lower().startswith("3:0xffff0000:"), f"item1 is not saved red: {value!r}")
    check(profile_value(profile, "Sys.DrawNormalPen", "item2") == "5:0xffd01010:2:straight",
          "item2 was not written as it was")

    # The next stroke with that preset is red (a pen freezes the screen when it is chosen).
    open_pen_drop_down()
    s.click(drop_down[0] + 100, drop_down[1] + 5 + 30)
    s.wait_for(lambda: bar_height() == height0, timeout=15, what="the drop-down closing")
    s.wait_window(LAYER, timeout=20)
    s.wait_for(lambda: s.find_window(LAYER).visible, what="captured screen shown")
    y = screen_h // 3
    xs = list(range(screen_w // 3, screen_w // 3 + 400, 20))
    s.drag([(x, y) for x in xs])

    def inked():
        shot = s.screenshot("panels-stroke.png")
        return sum(1 for p in region(shot, xs[0], y - 3, 400, 7).values() if red(p)) >= 20 or None

    s.wait_for(inked, what="a red stroke")
    s.key("ctrl+F5")
    check(s.wait_gone(LAYER, timeout=20), "the captured screen did not close")

    # The close box drops an edit and writes nothing.
    saved = profile.read_bytes()
    panel = open_panel()
    s.wait_for(lambda: cell0_red(panel) >= 20 or None, what="the saved red preset in a new panel")
    colour = s.item(panel, CMD_COLOR)
    s.click(*colour.center)
    s.wait_for(lambda: (p := s.find_window(PAD, 2)) and p.visible, what="the colour pad")
    pad = s.find_window(PAD, 2)
    s.click(pad.left + 1 + 11, pad.top + 1 + 11)  # black
    s.wait_for(lambda: cell0_red(panel) == 0 or None, what="the preview turning black")
    # The caption's close box, at the right end of the caption.
    client_top = client_origin(panel)[1]
    s.click(panel.right - 10, (panel.top + client_top) // 2)
    check(s.wait_gone(PANEL, timeout=20), "the close box did not close the panel")
    hand_over(profile)
    check(profile.read_bytes() == saved, "closing the panel wrote into the profile")

    # Another profile handed over while a panel is open: the panel closes, neither file changes.
    other_before = other.read_bytes()
    panel = open_panel()
    s.click(*s.item(panel, CMD_COLOR).center)
    s.wait_for(lambda: (p := s.find_window(PAD, 2)) and p.visible, what="the colour pad")
    pad = s.find_window(PAD, 2)
    s.click(pad.left + 1 + 11, pad.top + 1 + 11)
    s.wait_for(lambda: cell0_red(panel) == 0 or None, what="the preview turning black")
    hand_over(other)
    check(s.wait_gone(PANEL, timeout=30), "the panel stayed open over another profile")
    s.wait_window(TOOLBAR, timeout=30)
    check(profile.read_bytes() == saved, "the first profile changed")
    check(other.read_bytes() == other_before, "the other profile changed")


if __name__ == "__main__":
    sys.exit(main())
