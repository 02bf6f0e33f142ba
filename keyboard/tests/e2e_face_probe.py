"""The keyboard face on the desktop: its frame, a black outline round the whole window, and sizes at 1.0, at 1.5 with the extension block
and in mini mode, the lit Caps Lock lamp, the F-row's ids while Fn is latched, and a real click at
a key's centre landing in that key's recorded rectangle."""

import sys

from scribora_e2e import Session

FACE = (200, 200, 200)
BLACK = (0, 0, 0)
CLASS = "TastiqFaceProbe"


def show(s, mode):
    s.wait_window(CLASS, starting=s.start("tastiq_face_probe.exe", mode))
    w = s.wait_for(lambda: (x := s.wait_window(CLASS)).visible and s.window_text(x) == "ready" and x,
                   what=f"probe {mode} shown")
    return w


def close(s, w):
    s.post(w, 0x0010)  # WM_CLOSE
    assert s.wait_gone(CLASS), "probe did not close"


def click_names(s, w, x, y, expected):
    s.click(w.left + x, w.top + y)
    text = s.wait_for(lambda: (t := s.window_text(w)) != "ready" and t, what="click to arrive")
    assert text == expected, f"click at {x},{y} gave {text!r}, expected {expected!r}"


def main():
    with Session() as s:
        w = show(s, "full")
        assert (w.left, w.top, w.right - w.left, w.bottom - w.top) == (40, 40, 693, 259), w
        shot = s.wait_for(lambda: (p := s.screenshot("keyboard-1.0.png")) and s.pixel(p, w.left + 5, w.top + 150) == FACE
                          and p, what="face colour on screen")
        # The window is a pixel wider and taller than the face: black on all four sides, the face's
        # white outline just inside.
        mx, my = (w.left + w.right) // 2, (w.top + w.bottom) // 2
        for side, (x, y) in {"left": (w.left, my), "right": (w.right - 1, my), "top": (mx, w.top),
                             "bottom": (mx, w.bottom - 1)}.items():
            assert s.pixel(shot, x, y) == BLACK, f"{side} edge {s.pixel(shot, x, y)}"
        assert s.pixel(shot, w.right - 2, my) == (255, 255, 255) and s.pixel(shot, mx, w.bottom - 2) == (255, 255, 255)
        # Caps (column 0, row 2): cell (10, 129.2, 105, 39.6); its lamp near the cell's top right.
        r, g, b = s.pixel(shot, w.left + 10 + 105 - 3 - 8 - 5 + 4, w.top + 129 + 3 + 4 + 4)
        assert r > g + 60 and r > b + 60, f"Caps lamp not lit: {(r, g, b)}"
        # "q" (column 1, row 1): cell (94, 89.6, 42, 39.6), centre (115, 109).
        click_names(s, w, 115, 109, "key 00010001")
        close(s, w)

        w = show(s, "ext")
        assert (w.right - w.left, w.bottom - w.top) == (1264, 388), w
        s.wait_for(lambda: (p := s.screenshot("keyboard-1.5-extension-fn.png")) and s.pixel(p, w.left + 5, w.top + 200) == FACE
                   and p, what="face colour on screen")
        # Row 0 column 2 is "F1" with row 5 in its id: grid unit 1018 / 32, cell height 65.4.
        unit = 1018 / 32
        click_names(s, w, int(10 + 6 * unit), int(50 + 32), "key 00050002")
        close(s, w)

        w = show(s, "mini")
        assert (w.right - w.left, w.bottom - w.top) == (61, 61), w
        s.wait_for(lambda: (p := s.screenshot("keyboard-mini.png")) and s.pixel(p, w.left + 5, w.top + 55) == FACE
                   and p, what="mini face on screen")
        close(s, w)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
