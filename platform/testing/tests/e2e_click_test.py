"""The harness itself: a program of the suite's class library starts in the virtual desktop, a
real X click reaches it, and the screenshot shows the change it made."""

import sys

from scribora_e2e import Session

RED, GREEN = (255, 0, 0), (0, 255, 0)


def main():
    with Session() as s:
        target = s.start("clicktarget.exe")
        # The window exists a moment before creation ends and shows it.
        s.wait_window("ScriboraClickTarget", starting=target)
        w = s.wait_for(lambda: (x := s.wait_window("ScriboraClickTarget")).visible and x, what="target shown")
        cx, cy = w.center
        s.wait_for(lambda: s.pixel(s.screenshot("click-before.png"), cx, cy) == RED, what="red target on screen")
        assert s.window_text(w) == "waiting"

        s.click(cx, cy)
        title = s.wait_for(lambda: (t := s.window_text(w)).startswith("clicked") and t, what="click to arrive")
        assert title == f"clicked {cx},{cy}", f"click arrived at the wrong place: {title!r}"
        shot = s.wait_for(lambda: (p := s.screenshot("click-after.png")) and s.pixel(p, cx, cy) == GREEN and p,
                          what="green target on screen")
        # Outside the window the desktop is untouched.
        assert s.pixel(shot, w.right + 20, w.bottom + 20) != GREEN

        s.post(w, 0x0010)  # WM_CLOSE
        assert s.wait_gone("ScriboraClickTarget"), "window did not close"
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
