"""Drawing on the frozen desktop with the real host and real X input: a window shows a known
picture, the installed hot key Ctrl+F5 freezes the screen, a mouse drag leaves ink along its path
over the frozen picture, the window behind changing does not show through, Shift+F5 erases all,
and Ctrl+F5 again closes the captured screen and writes the history picture."""

import re
import sys
import time
from pathlib import Path

from scribora_e2e import Session

MAIN = "Quorvik Interactive Board 1.0"
LAYER = "LxFullscreenWnd"
WM_LBUTTONDOWN = 0x0201
RED, GREEN = (255, 0, 0), (0, 255, 0)


def dark(p):
    return max(p) < 90


def main():
    with Session() as s:
        # "Annotation Histories" on in the user's settings, put back as found at the end.
        cfg = s.documents / "Scribora" / "ScriboraCfg.ini"
        saved = cfg.read_bytes() if cfg.exists() else None
        installed = (Path(__file__).resolve().parents[2] / "app" / "install" / "ScriboraCfg.ini").read_text()
        cfg.parent.mkdir(parents=True, exist_ok=True)
        cfg.write_text(installed.replace("Annotation Histories = False", "Annotation Histories = True"))
        history = s.documents / "Scribora" / "History"
        before = set(history.glob("*.jpg")) if history.exists() else set()
        try:
            run(s, history, before)
        finally:
            if saved is None:
                cfg.unlink(missing_ok=True)
            else:
                cfg.write_bytes(saved)
            for f in (set(history.glob("*.jpg")) if history.exists() else set()) - before:
                f.unlink()
    print("1 passed, 0 failed")
    return 0


def run(s, history, before):
    if True:
        t = s.wait_window("ScriboraClickTarget", starting=s.start("clicktarget.exe"))
        cx, cy = t.center
        s.wait_for(lambda: s.pixel(s.screenshot("draw-picture.png"), cx, cy) == RED, what="the known picture")

        s.start_host()
        assert s.wait_window(MAIN, timeout=30), "the host did not start"
        # The installed profile's Ctrl+F5 ("PenOrSelect": the last pen, which starts drawing).
        t0 = time.monotonic()
        s.key("ctrl+F5")
        layer = s.wait_window(LAYER, timeout=20)
        s.wait_for(lambda: s.find_window(LAYER).visible, what="captured screen shown")
        print(f"draw command to frozen screen shown: {(time.monotonic() - t0) * 1000:.0f} ms (with polling)")
        s.wait_in_front(LAYER, [(cx, cy)])  # the layer takes the front after its start timer

        # The window behind changes colour; the frozen picture stays.
        s.post(t, WM_LBUTTONDOWN, 0, (10 << 16) | 10)
        time.sleep(0.5)
        shot = s.screenshot("draw-frozen.png")
        assert s.pixel(shot, cx, cy) == RED, f"the change behind shows through: {s.pixel(shot, cx, cy)}"

        # A drag across the picture: ink along the path, the picture beside it.
        left, right = max(t.left + 5, cx - 60), min(t.right - 5, cx + 60)
        s.drag([(x, cy) for x in range(left, right + 1, 10)])
        # The stroke is drawn by its worker and shown as it goes (on a busy machine a part may show
        # later than the rest): wait for ink along the whole path.
        along = list(range(left + 10, right - 9, 20))

        def inked():
            p = s.screenshot("draw-ink.png")
            return all(dark(s.pixel(p, x, cy)) for x in along) and p

        shot = s.wait_for(inked, timeout=30, what="ink along the drag")
        assert s.pixel(shot, cx, min(t.bottom - 3, cy + 25)) == RED, "ink off the path"

        # Shift+F5 erases all: the frozen picture alone again.
        s.key("shift+F5")
        s.wait_for(lambda: s.pixel(s.screenshot("draw-erased.png"), cx, cy) == RED, timeout=30,
                   what="erase all")

        # Ctrl+F5 again (the select tool) closes the captured screen; the annotated screen is
        # written once.
        t0 = time.monotonic()
        s.key("ctrl+F5")
        new = s.wait_for(lambda: (n := set(history.glob("*.jpg")) - before) and n, timeout=20,
                         what="a history picture")
        print(f"close to history file seen: {(time.monotonic() - t0) * 1000:.0f} ms (with polling)")
        assert s.wait_gone(LAYER, timeout=20), "the captured screen did not close"
        assert layer is not None
        assert len(new) == 1, new
        name = next(iter(new)).name
        assert re.fullmatch(r"\d{14}\.jpg", name), name


if __name__ == "__main__":
    sys.exit(main())
