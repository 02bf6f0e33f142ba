"""The touch-sensor frame with the real host: a staged copy of Scribora.exe beside the test-only
VtrnKv702.dll of the simulated device, the device in its broker process. Ctrl+F5 starts drawing
and the frame is told the drawing mode; a stroke streamed by the frame draws on the frozen
screen, so does a second one right after it, and Shift+F5 erases them; the hooked mouse is ignored while the frame keeps reporting a contact, and draws again a
second after; Ctrl+F5 again drops the touch reports and sends mode 0; unplugged, the host opens
the frame again on its retry, tells it the mode again, and its strokes draw."""

import os
import shutil
import sys
import time

from scribora_e2e import Session

MAIN = "Quorvik Interactive Board 1.0"
LAYER = "LxFullscreenWnd"
RED = (255, 0, 0)


def dark(p):
    return max(p) < 90


def stage_host(bin_dir):
    """A folder with the host and what it loads, and the simulated device's library as
    VtrnKv702.dll (the host loads the library from its own folder only)."""
    stage = bin_dir.parent / "e2e-device-stage"
    shutil.rmtree(stage, ignore_errors=True)
    stage.mkdir()
    for entry in bin_dir.iterdir():
        if entry.is_dir():
            if entry.name in ("Language", "NewPage"):
                os.symlink(entry, stage / entry.name)
        elif entry.name == "Scribora.exe" or (entry.suffix.lower() in (".dll", ".brd", ".ini")
                                              and entry.name.lower() != "vtrnkv702.dll"):
            shutil.copy2(entry, stage / entry.name)
    shutil.copy2(bin_dir / "simflat" / "VtrnKv702.dll", stage / "VtrnKv702.dll")
    return stage


def main():
    with Session() as s:
        tag = f"e2e{os.getpid()}"
        device_env = {"KV7_SIM_TAG": tag}
        stage = stage_host(s.bin)
        broker = s.start("kv7_sim_broker.exe", tag, "--stdio", stdio=True)
        assert s.ask(broker, "mode?") == "", "the broker did not start"

        def texts():
            return [t for t in s.ask(broker, "texts?").split("|") if t]

        width, height = s.screen_size()

        def stroke(x0, y, x1, moves=20):
            """A frame stroke along a screen row: screen pixels to device units (0..0x7FFF)."""
            def unit(v, size):
                return -(-v * 0x8000 // size)  # rounded up: the library's scaling gives v back
            assert s.ask(broker, f"drag {unit(x0, width)} {unit(y, height)} {unit(x1, width)} "
                         f"{unit(y, height)} {moves}") == "ok"

        t = s.wait_window("ScriboraClickTarget", starting=s.start("clicktarget.exe"))
        cx, cy = t.center
        s.wait_for(lambda: s.pixel(s.screenshot("device-picture.png"), cx, cy) == RED, what="the known picture")
        left, right = t.left + 30, t.right - 30
        along = list(range(left + 10, right - 9, 20))

        def inked(y, name):
            p = s.screenshot(name)
            return all(dark(s.pixel(p, x, y)) for x in along) and p

        def clean(y, name):
            p = s.screenshot(name)
            return not any(dark(s.pixel(p, x, y)) for x in along)

        # The host opens the frame while its main window is made.
        s.start_host(exe=str(stage / "Scribora.exe"), env=device_env)
        assert s.wait_window(MAIN, timeout=30), "the host did not start"

        # Ctrl+F5: the last pen, the frame asked for touch points, then the pen's mode.
        s.ask(broker, "clear")
        s.key("ctrl+F5")
        s.wait_window(LAYER, timeout=20)
        s.wait_for(lambda: s.find_window(LAYER).visible, what="captured screen shown")
        sent = s.wait_for(lambda: (x := texts()) and "app=scribora_mode=1" in x and x, what="the pen's mode")
        modes = [i for i, x in enumerate(sent) if x.startswith("instant_mode=") and "CT" in x and ",5000," in x]
        assert modes and modes[0] < sent.index("app=scribora_mode=1"), sent
        print(f"sent at the pen: {sent}")

        # A stroke from the frame draws along its path on the frozen picture (once the frozen
        # screen is in front there: a touch going down on another program's window stays with it).
        y1 = t.top + 30
        s.wait_in_front(LAYER, [(left, y1), (right, y1)])
        t0 = time.monotonic()
        stroke(left, y1, right)
        shot = s.wait_for(lambda: inked(y1, "device-stroke.png"), what="the frame's stroke drawn")
        print(f"frame stroke sent to ink seen: {(time.monotonic() - t0) * 1000:.0f} ms (with polling)")
        assert s.pixel(shot, cx, y1 + 25) == RED, "ink off the path"

        # A second frame stroke right after the first draws too, and Shift+F5 erases both.
        y1b = t.top + 50
        stroke(left, y1b, right)
        s.wait_for(lambda: inked(y1b, "device-stroke2.png"), what="the second frame stroke drawn")
        s.key("shift+F5")
        s.wait_for(lambda: clean(y1, "device-erased.png") and clean(y1b, "device-erased.png"),
                   what="Shift+F5 erasing the frame's strokes")

        # While a contact keeps reporting, a mouse drag leaves no ink; a second after it, it does.
        y2 = t.top + 70
        mouse = [(x, y2) for x in range(left, right + 1, 10)]
        assert s.ask(broker, "hold 20 20 2500") == "ok"
        time.sleep(0.2)
        s.drag(mouse)
        time.sleep(0.5)
        assert clean(y2, "device-mouse-held.png"), "the mouse drew while the frame was touching"

        def mouse_draws():
            s.drag(mouse)
            try:
                return s.wait_for(lambda: inked(y2, "device-mouse.png"), timeout=3, what="mouse ink")
            except AssertionError:
                return False
        s.wait_for(mouse_draws, timeout=30, interval=0.5, what="the mouse drawing again after the touch")

        # Ctrl+F5 (the select tool) closes drawing: command answers only, then mode 0.
        s.ask(broker, "clear")
        s.key("ctrl+F5")
        sent = s.wait_for(lambda: (x := texts()) and "app=scribora_mode=0" in x and x, what="mode 0")
        dropped = [x for x in sent if x.startswith("instant_mode=C,5000")]
        assert dropped and sent.index(dropped[0]) < sent.index("app=scribora_mode=0"), sent
        assert s.wait_gone(LAYER, timeout=20), "the captured screen did not close"

        # Drawing again, then the frame is unplugged: the host opens it on its retry and tells it
        # the pen's touch reports again; its strokes draw.
        s.key("ctrl+F5")
        s.wait_for(lambda: s.find_window(LAYER) and s.find_window(LAYER).visible, what="captured screen again")
        s.wait_for(lambda: "app=scribora_mode=1" in texts(), what="the pen's mode again")
        y3 = t.top + 110
        s.wait_in_front(LAYER, [(left, y3), (right, y3)])
        t0 = time.monotonic()
        assert s.ask(broker, "unplug") == "ok"
        # Cleared after the unplug: the library may refresh the mode on its own while the frame is
        # in, and nothing reaches an unplugged frame, so what is recorded from here came after the
        # host opened it again.
        s.ask(broker, "clear")
        s.wait_for(lambda: any(x.startswith("instant_mode=") and "CT" in x for x in texts()),
                   what="the touch reports asked for after the replug")
        print(f"unplug to mode sent again: {(time.monotonic() - t0) * 1000:.0f} ms (retry every 2000 ms)")
        stroke(left, y3, right)
        s.wait_for(lambda: inked(y3, "device-replugged.png"), what="a stroke after the replug")

    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
