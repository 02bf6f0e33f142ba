"""Real X input through the global capture: xdotool drives the display of the Wine virtual desktop,
the probe program records what the capture posted, and each step checks captured against passed,
the hot keys and the packing of wParam and lParam."""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

DESKTOP = (100, 600)


def fail(text):
    raise AssertionError(text)


class Probe:
    def __init__(self, bin_dir, env, workdir):
        self.exe = str(Path(bin_dir) / "lxboard_input_probe.exe")
        self.env = env
        self.record = Path(workdir) / "capture.txt"
        self.stop_file = Path(str(self.record) + ".stop")
        win_path = "Z:" + str(self.record).replace("/", "\\")
        self.proc = subprocess.Popen(["wine", self.exe, win_path], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.seen = 0

    def lines(self):
        if not self.record.exists():
            return []
        return [l for l in self.record.read_text().splitlines() if l]

    def wait_ready(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            ls = self.lines()
            if ls and ls[0].startswith("READY"):
                self.seen = 1
                return [int(v) for v in ls[0].split()[1:]]
            if ls or self.proc.poll() is not None:
                fail(f"probe did not get ready: {ls}, exit {self.proc.poll()}")
            time.sleep(0.1)
        fail("probe did not get ready in time")

    def take(self, expected, what, settle=0.4, timeout=10):
        """Waits for the next len(expected) lines, lets extra ones arrive, and compares."""
        deadline = time.time() + timeout
        while time.time() < deadline and len(self.lines()) - self.seen < len(expected):
            time.sleep(0.05)
        time.sleep(settle)
        raw = self.lines()[self.seen:]
        self.seen += len(raw)
        got = collapse(raw)
        if raw != got:
            print(f"    (repeated moves collapsed: {raw})")
        if got != expected:
            fail(f"{what}: expected {expected}, got {got}")
        print(f"ok  {what}: {got}")

    def restrict_to_capture_window(self, timeout=10):
        Path(str(self.record) + ".capture").write_text("capture")
        deadline = time.time() + timeout
        while time.time() < deadline:
            new = self.lines()[self.seen:]
            if new:
                if len(new) != 1 or not new[0].startswith("CAPTURE-WINDOW"):
                    fail(f"expected the capture window switch, got {new}")
                self.seen += 1
                return [int(v) for v in new[0].split()[1:]]
            time.sleep(0.05)
        fail("probe did not switch to the capture window")

    def warp(self, x, y, timeout=10):
        """Has the probe move the cursor as a program does; waits for its note."""
        Path(str(self.record) + ".warp").write_text(f"{x} {y}")
        deadline = time.time() + timeout
        while time.time() < deadline:
            lines = self.lines()
            if f"WARPED {x} {y}" in lines[self.seen:]:
                return
            time.sleep(0.05)
        fail("probe did not move the cursor")

    def take_until(self, line, what, settle=0.4, timeout=10):
        """The lines up to and including `line` (waited for), from the last taken one on; as in
        take, later lines may arrive meanwhile: repeats of `line` are dropped, others fail."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            raw = self.lines()[self.seen:]
            if line in raw:
                break
            time.sleep(0.05)
        else:
            fail(f"{what}: no {line!r} in {self.lines()[self.seen:]}")
        time.sleep(settle)
        raw = self.lines()[self.seen:]
        got = raw[:raw.index(line) + 1]
        rest = raw[len(got):]
        self.seen += len(raw)
        if any(l != line for l in rest):
            fail(f"{what}: more after {line!r}: {rest}")
        return got

    def stop(self, timeout=30):
        self.stop_file.write_text("stop")
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("probe did not stop")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def collapse(lines):
    """Wine re-reports a captured move after the capture warps the cursor to its point; a move
    repeated at the same point carries nothing new."""
    out = []
    for line in lines:
        if out and line == out[-1] and line.startswith("M ") and int(line.split()[1], 16) & 0x7F == 1:
            continue
        out.append(line)
    return out


def xdo(env, *args):
    subprocess.run(["xdotool", *map(str, args)], check=True, env=env)
    time.sleep(0.1)


def m(kind, x, y):
    return f"M {0x6400 | kind:08x} {x} {y}"


def run_second(bin_dir, env):
    exe = str(Path(bin_dir) / "lxboard_input_probe.exe")
    return subprocess.run(["wine", exe, "--second"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=60).returncode


def main():
    for name in ("DISPLAY", "WINEPREFIX", "SCRIBORA_BUILD_BIN"):
        if not os.environ.get(name):
            fail(f"{name} is not set: run this test through scripts/test")
    bin_dir = os.environ["SCRIBORA_BUILD_BIN"]
    env = dict(os.environ, WINEDEBUG="-all")
    with tempfile.TemporaryDirectory(prefix="lxinput-") as workdir:
        xdo(env, "mousemove", 640, 900)
        probe = Probe(bin_dir, env, workdir)
        try:
            wl, wt, wr, wb, cl, ct, cr, cb = probe.wait_ready()
            cx, cy = (cl + cr) // 2, (ct + cb) // 2
            tx, ty = cx, (wt + ct) // 2  # on the title bar: outside the client area
            if not (wt < ty < ct):
                fail(f"pass-through window has no title bar: {wl},{wt},{wr},{wb} client {cl},{ct},{cr},{cb}")

            if run_second(bin_dir, env) != 3:
                fail("a second process got a dispatcher while the probe owns the capture")
            print("ok  second process gets no dispatcher")

            dx, dy = DESKTOP
            xdo(env, "mousemove", dx, dy)
            probe.take([m(1, dx, dy)], "captured move over the desktop")
            xdo(env, "click", 1)
            probe.take([m(2, dx, dy), m(3, dx, dy)], "captured left click")
            xdo(env, "click", 4)
            xdo(env, "mousemove", dx + 10, dy)
            probe.take([m(1, dx + 10, dy)], "wheel swallowed without a post, then a move")

            xdo(env, "mousemove", cx, cy)
            probe.take([m(0x81, cx, cy)], "first move over the pass-through window is passed")
            xdo(env, "mousemove", cx + 5, cy + 5)
            probe.take([], "later passed moves are not reported")
            xdo(env, "click", 1)
            probe.take([m(0x82, cx + 5, cy + 5), m(0x83, cx + 5, cy + 5)], "passed click")
            xdo(env, "mousemove", tx, ty)
            probe.take([m(1, tx, ty)], "title bar of the pass-through window is captured (client only)")

            xdo(env, "mousemove", dx, dy)
            probe.take([m(1, dx, dy)], "captured move")

            # A program moves the cursor: the display reports the move at both places, and the
            # capture must not take the cursor back (each such move is reported again, so the
            # cursor would swing between the two for good). The pointer's next move is followed.
            # Both places over the probe's own (second) window, as the host's layer covers the
            # screen: Wine reports the move to the window's thread then.
            ox, oy, wx, wy = 150, 750, 350, 850
            xdo(env, "mousemove", ox, oy)
            probe.take([m(1, ox, oy)], "captured move over the probe's window")
            probe.warp(wx, wy)
            xdo(env, "mousemove", dx, dy)
            got = probe.take_until(m(1, dx, dy), "the pointer's move after the program's")
            between = got[got.index(f"WARPED {wx} {wy}") + 1:-1]
            if len(between) > 4 or any(l not in (m(1, ox, oy), m(1, wx, wy)) for l in between):
                fail(f"the cursor swings after a program moved it: {got}")
            print(f"ok  a program's cursor move settles: {between}")

            # Capture restricted to one window: input elsewhere goes on to the system.
            kl, kt, kr, kb = probe.restrict_to_capture_window()
            kx, ky = (kl + kr) // 2, (kt + kb) // 2
            xdo(env, "mousemove", kx, ky)
            probe.take([m(1, kx, ky)], "move over the capture window is captured")
            xdo(env, "mousemove", dx, dy)
            probe.take([m(0x81, dx, dy)], "move off the capture window is passed")
            xdo(env, "mousemove", dx + 10, dy)
            probe.take([], "later passed moves are not reported")
            xdo(env, "click", 1)
            probe.take([m(0x82, dx + 10, dy), m(0x83, dx + 10, dy)], "click off the capture window is passed")
            xdo(env, "mousemove", kx, ky)
            probe.take([m(1, kx, ky)], "back over the capture window")
            xdo(env, "mousedown", 3)
            probe.take([m(5, kx, ky)], "captured right press")
            xdo(env, "mousemove", cx, cy)
            probe.take([m(1, cx, cy)], "held button keeps capturing off the capture window")

            # Pressed in order and released in reverse order.
            xdo(env, "keydown", "ctrl", "keydown", "alt", "keydown", "f", "keyup", "f", "keyup", "alt",
                "keyup", "ctrl")
            probe.take(["K 01000001", "K 05460001", "K 05460002", "K 01000002"], "Ctrl+Alt+F and Ctrl+any")
            xdo(env, "keydown", "ctrl", "keydown", "shift", "keydown", "alt", "keydown", "f", "keyup", "f",
                "keyup", "alt", "keyup", "shift", "keyup", "ctrl")
            probe.take(["K 01000001", "K 01000002"], "Shift spoils Ctrl+Alt+F")

            code = probe.stop()
            probe.take([m(6, cx, cy), "STOPPED", "DEINIT 1"], "stop with the right button held releases it")
            if code != 0:
                fail(f"probe ended with {code}")
            xdo(env, "mouseup", 3)
        finally:
            probe.kill()
        # The owner is gone: the next process to load the library owns the capture.
        if run_second(bin_dir, env) != 0:
            fail("no process owns the capture after the owner ended")
        print("ok  ownership passes on when the owner ends")
    print("real input: all checks passed")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print(f"FAILED: {e}")
        sys.exit(1)
