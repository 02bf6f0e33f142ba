"""The screen shade with the real host and real X input: command 32779 pulls the curtain over a
window showing a known picture; a 30-pixel drag leaves it in place, a 300-pixel drag moves its
edge by 300, a drag far to the right leaves a 65-pixel strip, and a click on the strip's cross
closes the shade. Then, with the pen (command 32784), a drag leaves ink on the curtain, a
middle-button drag moves curtain and ink together, and Shift+F5 erases the ink. (The default tool
bar lies over the monitor's top-left corner: the far drag goes right, where the cross stays free.)"""

import sys
import time

from scribora_e2e import Session

MAIN = "Quorvik Interactive Board 1.0"
LAYER = "LxFullscreenWnd"
WM_COMMAND = 0x0111
ID_SHADER, ID_SELECT, ID_PEN = 32779, 32785, 32784
RED = (255, 0, 0)


def dark(p):
    return max(p) < 90


def main():
    with Session() as s:
        t = s.wait_window("ScriboraClickTarget", starting=s.start("clicktarget.exe"))
        cx, cy = t.center
        s.wait_for(lambda: s.pixel(s.screenshot("shade-picture.png"), cx, cy) == RED, what="the known picture")
        s.start_host()
        main_window = s.wait_window(MAIN, timeout=30)
        assert main_window, "the host did not start"
        base = s.screenshot("shade-before.png")
        y = 500

        def covered(shot, x):
            return s.pixel(shot, x, y) != s.pixel(base, x, y)

        layers_before = s.count_windows(LAYER)
        # The select tool: the curtain mode (the profile may start with a pen).
        s.post(main_window, WM_COMMAND, ID_SELECT, 0)
        s.post(main_window, WM_COMMAND, ID_SHADER, 0)
        # Xvfb may show the curtain's tiles one after another: wait for all three probes.
        shot = s.wait_for(lambda: (p := s.screenshot("shade-open.png")) and s.pixel(p, cx, cy) != RED and
                          covered(p, 200) and covered(p, 1000) and p, what="the curtain over the picture")
        print(f"picture under the curtain: {s.pixel(shot, cx, cy)} (was {RED})")

        # 30 pixels: the anchors hold the curtain.
        s.drag([(600, y), (615, y), (630, y)])
        time.sleep(0.5)
        # (Probed right of the tool bar, which the skin shows at the monitor's left.)
        assert covered(s.screenshot("shade-30.png"), 200), "a 30-pixel drag moved the curtain"
        # 300 pixels: the left edge moves to 300.
        s.drag([(600 + 25 * i, y) for i in range(13)])
        shot = s.wait_for(lambda: (p := s.screenshot("shade-300.png")) and not covered(p, 280) and p,
                          what="the edge at 300")
        assert covered(shot, 320), "the curtain right of its new edge"
        # Far to the right: 65 pixels of the curtain stay, with the cross at (R - 49, T + 16) of
        # the strip; a click on it closes the shade.
        width, _ = s.screen_size()
        # Below the skin's tool bar, which lies over the monitor's left side.
        fy = 880
        s.drag([(5, fy)] + [(x, fy) for x in range(40, width - 1, 60)] + [(width - 1, fy)])
        shot = s.wait_for(lambda: (p := s.screenshot("shade-far.png")) and not covered(p, width - 100) and p,
                          what="the curtain pushed to the right edge")
        assert covered(shot, width - 30), "the 65-pixel strip"
        s.click(width - 65 + 16 + 16, 16 + 16)
        s.wait_for(lambda: s.count_windows(LAYER) == layers_before, what="the shade closed by its cross")

        # Pen: ink on the curtain, moved with it by the middle button, erased by Shift+F5.
        s.post(main_window, WM_COMMAND, ID_SHADER, 0)
        s.wait_for(lambda: covered(s.screenshot("shade-again.png"), 1000), what="the curtain again")
        # Sent, not posted: the pen is the tool once the host has answered.
        s.send(main_window, WM_COMMAND, ID_PEN, 0)
        iy = 700
        s.drag([(x, iy) for x in range(400, 801, 20)])
        shot = s.wait_for(lambda: (p := s.screenshot("shade-ink.png")) and dark(s.pixel(p, 600, iy)) and p,
                          what="ink on the curtain")
        assert not dark(s.pixel(shot, 600, iy + 40)), "ink off the path"
        assert not dark(s.pixel(shot, 900, iy)), "ink beyond the path"
        # The middle button drags the curtain 200 pixels to the right: the ink goes with it.
        s.drag([(1000 + 20 * i, 300) for i in range(11)], button=2)
        shot = s.wait_for(lambda: (p := s.screenshot("shade-moved.png")) and dark(s.pixel(p, 900, iy)) and p,
                          what="the ink moved with the curtain")
        assert not dark(s.pixel(shot, 450, iy)), "the ink left its old place"
        s.key("shift+F5")
        s.wait_for(lambda: not dark(s.pixel(s.screenshot("shade-erased.png"), 900, iy)), what="erase all")
        s.post(main_window, WM_COMMAND, ID_SHADER, 0)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
