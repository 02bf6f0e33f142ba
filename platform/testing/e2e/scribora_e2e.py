"""End-to-end helpers: start programs of the suite inside the Wine virtual desktop, find their
windows, inject real X input, take screenshots and read what the programs wrote.

Runs on the Linux side inside the session that scripts/test (or scripts/run) starts: DISPLAY,
WINEPREFIX and a persistent wineserver are already there. Python standard library only, plus the
X tools xdotool and ImageMagick's import/convert (and the X library they bring, read through
ctypes for quick grabs of the screen).
"""

import ctypes

import getpass
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path


class E2EError(AssertionError):
    pass


# The longest a program's start may take before its first window is there, on a machine loaded
# with builds and other sessions (a start takes under a second on a quiet one).
STARTING = 120.0


def _require_env(name):
    value = os.environ.get(name)
    if not value:
        raise E2EError(f"{name} is not set: run end-to-end tests through scripts/test")
    return value


# The profile the installer puts in place (host/app/install), read by tests that start the host
# with it or with a variant of it.
INSTALLED_PROFILE = Path(__file__).resolve().parents[3] / "host" / "app" / "install" / "ScriboraClassic.brd"


def installed_profile_text(skin=True):
    """The installed profile's text; without its skin line the host shows its own tool bar."""
    lines = INSTALLED_PROFILE.read_text(encoding="utf-8").splitlines()
    return "\n".join(l for l in lines if skin or not l.startswith("skin =")) + "\n"


def check(cond, what):
    """Fails the test with `what` unless cond holds."""
    if not cond:
        raise E2EError(what)


def profile_value(path, section, key):
    """The value of a key in a section of a profile file, or None."""
    current = None
    for line in Path(path).read_text(encoding="utf-8-sig", errors="replace").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
        elif current == section and " = " in line:
            k, _, v = line.partition(" = ")
            if k == key:
                return v
    return None


def run_with_profiles(folder, profiles, run):
    """Writes the profiles (file name: text) into a fresh folder of the session's Documents and
    calls run(session, *their paths); whatever happens, stops what the session started and
    removes the folder. Prints the closing line and returns 0."""
    with Session() as s:
        boards = s.documents / folder
        shutil.rmtree(boards, ignore_errors=True)
        boards.mkdir(parents=True)
        paths = []
        for name, text in profiles.items():
            paths.append(boards / name)
            paths[-1].write_text(text, encoding="utf-8")
        try:
            run(s, *paths)
        finally:
            s.stop_all()
            shutil.rmtree(boards, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


def win_path(p):
    """The Windows path of a file inside the prefix's drive C (no winepath call)."""
    parts = Path(p).parts
    i = parts.index("drive_c")
    return "C:\\" + "\\".join(parts[i + 1:])


def region(png, x, y, w, h):
    """{(x, y): (r, g, b)} of a rectangle of a screenshot, in one call."""
    out = subprocess.run(["convert", str(png), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "txt:-"],
                         check=True, stdout=subprocess.PIPE).stdout.decode()
    pixels = {}
    for line in out.splitlines()[1:]:
        pos, _, rest = line.partition(":")
        px, py = (int(v) for v in pos.split(","))
        hexpart = rest.split("#")[1][:6]
        pixels[(x + px, y + py)] = tuple(int(hexpart[i:i + 2], 16) for i in (0, 2, 4))
    return pixels


class Window:
    def __init__(self, hwnd, left, top, right, bottom, visible):
        self.hwnd, self.left, self.top, self.right, self.bottom = hwnd, left, top, right, bottom
        self.visible = visible

    @property
    def center(self):
        return ((self.left + self.right) // 2, (self.top + self.bottom) // 2)

    def __repr__(self):
        return f"Window({self.hwnd}, {self.left},{self.top},{self.right},{self.bottom}, visible={self.visible})"


class Item(Window):
    """A dialog control as wintool reports it."""

    def __init__(self, hwnd, left, top, right, bottom, visible, enabled, check, exstyle):
        super().__init__(hwnd, left, top, right, bottom, visible)
        self.enabled, self.check, self.exstyle = enabled, check, exstyle

    def __repr__(self):
        return (f"Item({self.hwnd}, {self.left},{self.top},{self.right},{self.bottom}, visible={self.visible}, "
                f"enabled={self.enabled}, check={self.check}, exstyle={self.exstyle:#x})")


class Picture:
    """Pixels of a rectangle of the screen, read straight from the X server (a few milliseconds,
    where a screenshot file takes seconds on a busy machine): for checks that must land while a
    short-lived state lasts."""

    def __init__(self, left, top, width, height, rows):
        self.left, self.top, self.width, self.height = left, top, width, height
        self._rows = rows  # bytes per row: B, G, R, X per pixel

    def at(self, x, y):
        """(r, g, b) at a screen point inside the rectangle."""
        row = self._rows[y - self.top]
        i = (x - self.left) * 4
        return row[i + 2], row[i + 1], row[i]

    def points(self, predicate):
        """The screen points whose colour satisfies predicate."""
        return [(self.left + i, self.top + j) for j in range(self.height) for i in range(self.width)
                if predicate(self.at(self.left + i, self.top + j))]

    def save(self, path):
        """Writes the picture as a binary PPM (for the output folder, to look at after a failure)."""
        with open(path, "wb") as f:
            f.write(f"P6 {self.width} {self.height} 255\n".encode())
            for row in self._rows:
                f.write(bytes(b for i in range(0, self.width * 4, 4) for b in (row[i + 2], row[i + 1], row[i])))


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class _XScreen:
    """One connection to the session's X display for grabs."""

    def __init__(self, display_name):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        # The library's default handler ends the process on any protocol error; a failed request
        # comes back as a null image instead.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(ctypes.cast(self._handler, ctypes.c_void_p))
        self.x = x
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise E2EError(f"cannot open X display {display_name}")
        self.root = x.XDefaultRootWindow(self.display)
        screen = x.XDefaultScreen(self.display)
        self.size = (x.XDisplayWidth(self.display, screen), x.XDisplayHeight(self.display, screen))

    def grab(self, left, top, width, height):
        # Only the screen's own pixels can be read: the rectangle is cut to it.
        right, bottom = min(left + width, self.size[0]), min(top + height, self.size[1])
        left, top = max(left, 0), max(top, 0)
        width, height = right - left, bottom - top
        if width <= 0 or height <= 0:
            raise E2EError(f"{width}x{height}+{left}+{top} lies off the screen")
        z_pixmap, all_planes = 2, 0xFFFFFFFFFFFFFFFF
        image = self.x.XGetImage(self.display, self.root, left, top, width, height, all_planes, z_pixmap)
        if not image:
            raise E2EError(f"no image of {width}x{height}+{left}+{top}")
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:
                raise E2EError(f"unexpected X image format: {im.bits_per_pixel} bits, order {im.byte_order}")
            data = ctypes.string_at(im.data, im.bytes_per_line * height)
            rows = [data[j * im.bytes_per_line:j * im.bytes_per_line + width * 4] for j in range(height)]
        finally:
            self.x.XDestroyImage(image)
        return Picture(left, top, width, height, rows)

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None


class Session:
    """One test's view of the desktop. Everything it starts, it stops (also on exceptions when
    used as a context manager)."""

    def __init__(self, bin_dir=None):
        self.bin = Path(bin_dir or _require_env("SCRIBORA_BUILD_BIN"))
        self.prefix = Path(_require_env("WINEPREFIX"))
        _require_env("DISPLAY")
        self.env = dict(os.environ, WINEDEBUG="-all")
        self.procs = []
        self._started = {}  # pid: when start() started it
        self._last_click = None  # (x, y, time) of the last click, for failure messages
        self.out_dir = Path(os.environ.get("SCRIBORA_E2E_OUT", self.bin.parent / "e2e-output"))
        self.out_dir.mkdir(parents=True, exist_ok=True)
        self._xscreen = None
        self._host_logs = []  # (folder, logs there before) of each start_host

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop_all()
        for folder, before in self._host_logs:
            for f in set(folder.glob("Dbg*.txt")) - before:
                f.unlink(missing_ok=True)
        if self._xscreen is not None:
            self._xscreen.close()
            self._xscreen = None
        return False

    # ---- programs ----
    def start(self, exe, *args, env=None, stdio=False):
        """Starts a program of the build's bin folder (or at an absolute path, such as a staged
        copy) under Wine; returns its Popen. With stdio, its standard input and output are text
        pipes for a line protocol (ask)."""
        path = Path(exe) if os.path.isabs(exe) else self.bin / exe
        if not path.exists():
            raise E2EError(f"{path} was not built")
        pipes = dict(stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1) if stdio else \
            dict(stdout=subprocess.DEVNULL)
        proc = subprocess.Popen(["wine", str(path), *args], env=dict(self.env, **(env or {})),
                                stderr=subprocess.DEVNULL, **pipes)
        self.procs.append(proc)
        self._started[proc.pid] = time.time()
        return proc

    def start_host(self, *args, exe="Scribora.exe", env=None, timeout=30.0):
        """Starts the host (of the bin folder, or a staged copy at an absolute path) with its
        debug log on, beside the program, and waits until the log says its start-up is done:
        profile read, hot keys registered, layers made. A hot key pressed before then can be
        lost. Returns its Popen; the logs it wrote go when the session ends."""
        marker = self.host_logs_now(exe)
        proc = self.start(exe, *args, env=dict(env or {}, SCRIBORA_DEBUG_LOG="1"))
        self.wait_host_started(marker, timeout, starting=proc)
        return proc

    def host_logs_now(self, exe="Scribora.exe"):
        """Notes the host's debug logs there are now. A host started after it with
        SCRIBORA_DEBUG_LOG=1 in its environment (by this session or by a program that inherits
        it) is then waited for by wait_host_started. The logs it writes go when the session ends."""
        folder = Path(exe).parent if os.path.isabs(exe) else self.bin
        before = set(folder.glob("Dbg*.txt"))
        self._host_logs.append((folder, before))
        return folder, before

    def wait_host_started(self, marker, timeout=30.0, starting=None):
        """Waits until a host started after host_logs_now says in its debug log that its start-up
        is done. Given starting, the host's Popen, the wait goes on while it runs, as wait_window's
        does, and fails at once when it has ended."""
        folder, before = marker

        def started():
            if any("starting successed" in f.read_bytes().decode("utf-8", "replace")
                   for f in set(folder.glob("Dbg*.txt")) - before):
                return True
            if starting is not None and starting.poll() is not None:
                raise E2EError(f"the host ended with {starting.returncode} before its start-up was done"
                               f"{self._screen_at_failure()}")
            return False

        if starting is not None:
            timeout = max(timeout, self._started.get(starting.pid, time.time()) + STARTING - time.time())
        self.wait_for(started, timeout=timeout, what="the host's start-up done (its debug log)")

    @staticmethod
    def ask(proc, line):
        """One request line to a program started with stdio, and its one answer line."""
        proc.stdin.write(line + "\n")
        proc.stdin.flush()
        answer = proc.stdout.readline()
        if not answer:
            raise E2EError(f"no answer to {line!r}: the program ended")
        return answer.rstrip("\r\n")

    def run(self, exe, *args, timeout=60, env=None, answers=None):
        """Runs a program to its end; returns (exit code, stdout text). Given answers, the exit
        codes that are the program's answers, any other end (a crash, Wine not starting it) raises
        with the end of its error output. That output is read only then: Wine hands it on to the
        programs a program starts, which may outlive it and keep the pipe open."""
        path = self.bin / exe
        r = subprocess.run(["wine", str(path), *args], env=dict(self.env, **(env or {})),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE if answers else subprocess.DEVNULL,
                           timeout=timeout)
        if answers and r.returncode not in answers:
            errors = r.stderr[-1500:].decode("utf-8", "replace")
            raise E2EError(f"{exe} {' '.join(map(str, args))} ended with {r.returncode}: {errors}")
        return r.returncode, r.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    def wintool(self, *args, timeout=60):
        """wintool answers with 0, 1 (nothing found, refused) or 3 (the clipboard kept open)."""
        return self.run("wintool.exe", *args, timeout=timeout, answers=(0, 1, 3))

    def stop_all(self, timeout=10):
        for proc in self.procs:
            if proc.poll() is None:
                proc.terminate()
        deadline = time.time() + timeout
        for proc in self.procs:
            try:
                proc.wait(max(0.1, deadline - time.time()))
            except subprocess.TimeoutExpired:
                proc.kill()
        # A terminated wine launcher can leave the Windows process behind; end those too, but only
        # this session's: other sessions (own prefix and display) may run the same programs.
        names = {os.path.basename(proc.args[1]) for proc in self.procs if len(proc.args) > 1}
        for pid in self._session_processes(names):
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        self.procs.clear()

    def _session_processes(self, names):
        """Pids of the processes of this session's prefix whose command line names one of names."""
        own = os.fsencode(os.path.normpath(str(self.prefix)))
        pids = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                cmdline = (entry / "cmdline").read_bytes().replace(b"\0", b" ")
                environ = (entry / "environ").read_bytes().split(b"\0")
            except OSError:
                continue
            prefix = next((e[len(b"WINEPREFIX="):] for e in environ if e.startswith(b"WINEPREFIX=")), None)
            same_session = prefix is not None and os.path.normpath(prefix) == own
            if same_session and any(os.fsencode(n) in cmdline for n in names):
                pids.append(int(entry.name))
        return pids

    # ---- windows ----
    def find_window(self, cls, timeout=20.0):
        code, out = self.wintool("find", cls, str(int(timeout * 1000)), timeout=timeout + 30)
        if code != 0:
            return None
        parts = out.split()
        return Window(parts[0], *(int(p) for p in parts[1:5]), parts[5] == "1")

    def find_window_text(self, cls, text, timeout=20.0):
        """The window of a class with that text (a title), or None."""
        code, out = self.wintool("findtext", cls, text, str(int(timeout * 1000)), timeout=timeout + 30)
        if code != 0:
            return None
        parts = out.split()
        return Window(parts[0], *(int(p) for p in parts[1:5]), parts[5] == "1")

    def wait_window(self, cls, timeout=20.0, starting=None):
        """The window of class cls, waited for up to timeout seconds.

        Given starting, the Popen of the program that makes the window, the wait goes on while that
        program runs, up to STARTING seconds after it was started: on a loaded machine Wine can take
        tens of seconds to start a program. It fails at once when the program has ended."""
        deadline = time.time() + timeout
        if starting is not None:
            deadline = max(deadline, self._started.get(starting.pid, time.time()) + STARTING)
        while True:
            w = self.find_window(cls, max(0.5, min(5.0, deadline - time.time())))
            if w is not None:
                return w
            if starting is not None and starting.poll() is not None:
                raise E2EError(f"no window of class {cls!r}: its program ended with {starting.returncode}"
                               f"{self._screen_at_failure()}")
            if time.time() >= deadline:
                alive = "" if starting is None else ", its program still running"
                raise E2EError(f"no window of class {cls!r} within {timeout if starting is None else STARTING}s"
                               f"{alive}{self._screen_at_failure()}")

    def wait_gone(self, cls, timeout=20.0):
        code, _ = self.wintool("gone", cls, str(int(timeout * 1000)), timeout=timeout + 30)
        return code == 0

    def count_windows(self, cls):
        _, out = self.wintool("count", cls)
        return int(out.strip() or 0)

    def window_text(self, window):
        _, out = self.wintool("text", window.hwnd)
        return out.rstrip("\n")

    def item(self, window, control_id):
        """A dialog control (id 0: the window itself): an Item with rectangle, visible, enabled,
        check state and extended style, or None when there is no such control."""
        code, out = self.wintool("item", window.hwnd, str(control_id))
        if code != 0:
            return None
        p = out.split()
        return Item(p[0], *(int(v) for v in p[1:5]), p[5] == "1", p[6] == "1", int(p[7]), int(p[8], 16))

    def item_text(self, window, control_id):
        _, out = self.wintool("itemtext", window.hwnd, str(control_id))
        return out.rstrip("\n")

    def alpha(self, window):
        """The constant alpha (0..255) of a layered window, or None when it has none."""
        code, out = self.wintool("alpha", window.hwnd)
        return int(out.strip()) if code == 0 and out.strip() else None

    def program_path(self, window):
        """The Windows path of the program that owns a window."""
        code, out = self.wintool("path", window.hwnd)
        return out.rstrip("\n") if code == 0 else None

    def foreground(self):
        """(hwnd, class) of the foreground window, or None."""
        code, out = self.wintool("foreground")
        if code != 0 or not out.strip():
            return None
        hwnd, _, cls = out.rstrip("\n").partition(" ")
        return hwnd, cls

    def wait_keyboard(self, window, timeout=20.0, what=None):
        """Waits until window is the foreground window and keys typed with X reach it.

        Keys typed with X reach Wine through the X window that has X's keyboard focus, which Wine
        puts on a window's own X window when it activates it. Seen under load: SnapShot's overlay
        closed, X's focus was on a test program's window while Wine's foreground window was the
        Save As dialog that followed, and every key typed went nowhere. So the focus is put on the
        foreground window's X window here when it is elsewhere."""
        self.wait_for(lambda: (f := self.foreground()) and f[0] == window.hwnd, timeout=timeout,
                      what=what or f"{window} in front")
        code, out = self.wintool("xwindow", window.hwnd)
        if code != 0 or not out.strip():
            raise E2EError(f"no X window for {window}")
        self._x_focus_on(out.strip(), str(window))

    def _x_focus(self):
        return subprocess.run(["xdotool", "getwindowfocus"], env=self.env, check=True,
                              stdout=subprocess.PIPE).stdout.decode().strip()

    def _x_focus_on(self, xid, what):
        if self._x_focus() != xid:
            self.xdotool("windowfocus", xid)
            self.wait_for(lambda: self._x_focus() == xid, timeout=10, what=f"X's keyboard focus on {what}")

    def keys_to_foreground(self):
        """Puts X's keyboard focus on Wine's foreground window, when one is shown, so that keys
        typed next reach Wine where its focus is: hot keys too, typed while no window of the test's
        is in front (after a window closed, X's focus can stay on another program's X window)."""

        seen = {}

        def on_foreground():
            code, out = self.wintool("keyfocus")
            if code != 0 or not out.strip():
                return True  # no foreground window shown: its X window cannot take the focus
            seen["foreground"] = out.strip()
            xid = out.split()[0]
            if self._x_focus() == xid:
                return True
            # The window may be hidden between the question and the focus (X refuses then): ask again.
            r = subprocess.run(["xdotool", "windowfocus", xid], env=self.env, stderr=subprocess.PIPE)
            seen["refused"] = r.stderr.decode("utf-8", "replace").strip()[-300:] if r.returncode else ""
            seen["X focus"] = self._x_focus()
            return seen["X focus"] == xid

        self.wait_for(on_foreground, timeout=10, what=lambda: f"X's keyboard focus on Wine's foreground window (last: {seen})")

    def under(self, x, y):
        """The class of the window under a screen point (as WindowFromPoint finds it), or None."""
        code, out = self.wintool("under", str(x), str(y))
        parts = out.split()
        return parts[1] if code == 0 and len(parts) > 1 else None

    def wait_in_front(self, cls, points, timeout=30.0):
        """Waits until a window of class cls is the window under each point (a layer that comes
        to the front by a timer of its own, say, before input at those points may reach it)."""
        return self.wait_for(lambda: all(self.under(x, y) == cls for x, y in points), timeout=timeout,
                             what=f"a {cls} window in front at {points}")

    def active(self, window):
        """(hwnd, class) of the active window of the thread that owns window ("0" when none)."""
        code, out = self.wintool("active", window.hwnd)
        if code != 0 or not out.strip():
            return None
        hwnd, _, cls = out.rstrip("\n").partition(" ")
        return hwnd, cls

    def modules(self, window):
        """The file names (lower case) of the modules loaded in the process that owns a window."""
        code, out = self.wintool("modules", window.hwnd)
        return [m.lower() for m in out.split("\n") if m] if code == 0 else []

    def clipboard_bitmap(self, path):
        """Writes the clipboard's bitmap to path (a 32-bit BMP on the Linux side); False when the
        clipboard holds none."""
        code, _ = self.wintool("clipboard", "Z:" + str(Path(path).resolve()).replace("/", "\\"))
        if code == 3:
            raise E2EError("another program kept the clipboard open for 5 s")
        return code == 0

    def post(self, window, msg, wparam=0, lparam=0):
        code, _ = self.wintool("post", window.hwnd, str(msg), str(wparam), str(lparam))
        return code == 0

    def send(self, window, msg, wparam=0, lparam=0):
        code, out = self.wintool("send", window.hwnd, str(msg), str(wparam), str(lparam))
        return int(out.strip()) if code == 0 and out.strip() else None

    def wait_for(self, predicate, timeout=30.0, interval=0.2, what="condition"):
        """Polls until predicate gives a true value and returns it. The bound is for a machine
        busy with builds and other sessions, where each poll starts Wine programs: a passing
        wait ends as soon as its condition holds. what names the condition in the failure message;
        a callable is asked then, to say what the wait last saw."""
        deadline = time.time() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.time() >= deadline:
                said = what() if callable(what) else what
                raise E2EError(f"timed out waiting for {said}{self._screen_at_failure()}")
            time.sleep(interval)

    def _screen_at_failure(self):
        """Keeps what the screen showed when a wait failed, for the failure message, with the last
        click and what lies under its point now (a click that went to another window than the one
        it was meant for shows there)."""
        said = ""
        try:
            said = f" (the screen then: {self.screenshot(Path(sys.argv[0]).stem + '-timeout.png')})"
            if self._last_click:
                x, y, at = self._last_click
                said += (f" (the last click at ({x}, {y}) {time.time() - at:.1f} s before; under it now: "
                         f"{self.under(x, y)}; the foreground window: {self.foreground()})")
        except (OSError, subprocess.SubprocessError, E2EError):
            pass
        return said

    # ---- real X input ----
    # The short pauses in click and drag pace the input like a hand does (a move is seen before
    # the press that follows it, a drag's moves are not merged into one); they wait for no state.
    # A test waits for what the input did with wait_for.
    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True, env=self.env)

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y)
        time.sleep(0.05)
        self.xdotool("click", button)
        self._last_click = (x, y, time.time())

    def drag(self, points, button=1, step_delay=0.02):
        """Presses at the first point, moves through the rest and releases at the last."""
        x0, y0 = points[0]
        self.xdotool("mousemove", x0, y0)
        time.sleep(0.05)
        self.xdotool("mousedown", button)
        for x, y in points[1:]:
            time.sleep(step_delay)
            self.xdotool("mousemove", x, y)
        time.sleep(0.05)
        self.xdotool("mouseup", button)

    def key(self, *keys):
        """Presses and releases keys (xdotool key names) where Wine's keyboard focus is."""
        self.keys_to_foreground()
        self.xdotool("key", *keys)

    def type_text(self, text):
        self.keys_to_foreground()
        self.xdotool("type", "--delay", "30", text)

    # ---- screen ----
    def screen_size(self):
        """(width, height) of the virtual desktop's root window."""
        shot = self.screenshot("screen-size.png")
        out = subprocess.run(["identify", "-format", "%w %h", str(shot)], check=True,
                             stdout=subprocess.PIPE).stdout.decode().split()
        return int(out[0]), int(out[1])

    def grab(self, left, top, width, height):
        """A Picture of a rectangle of the screen (screen pixels; the part off the screen is cut)."""
        if self._xscreen is None:
            self._xscreen = _XScreen(self.env["DISPLAY"])
        return self._xscreen.grab(left, top, width, height)

    def screenshot(self, name):
        path = self.out_dir / name
        subprocess.run(["import", "-window", "root", str(path)], check=True, env=self.env)
        return path

    @staticmethod
    def pixel(png, x, y):
        """(r, g, b) of one pixel of a screenshot."""
        out = subprocess.run(["convert", str(png), "-format", f"%[hex:u.p{{{x},{y}}}]", "info:"],
                             check=True, stdout=subprocess.PIPE).stdout.decode().strip()
        out = out[-6:] if len(out) >= 6 else out.rjust(6, "0")
        return tuple(int(out[i:i + 2], 16) for i in (0, 2, 4))

    # ---- files and registry of the prefix ----
    @property
    def documents(self):
        return self.prefix / "drive_c" / "users" / getpass.getuser() / "Documents"

    def windows_path(self, path):
        """The Windows path of a path on the Linux side (winepath -w)."""
        return subprocess.run(["winepath", "-w", str(path)], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, check=True).stdout.decode("utf-8").strip()

    def reg_delete(self, key, value=None):
        """Deletes a registry value, or the whole key when value is None; one that is not there is
        no fault."""
        args = ["wine", "reg", "delete", key] + (["/v", value] if value is not None else []) + ["/f"]
        subprocess.run(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def reg_query(self, key, value=None):
        """The data of a registry value (string), or None when absent."""
        args = ["wine", "reg", "query", key] + (["/v", value] if value is not None else ["/ve"])
        r = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            return None
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            # "    NAME    REG_TYPE    DATA"; the name may hold blanks.
            m = re.match(r"^\s*(.*?)\s+(REG_[A-Z_]+)(?:\s+(.*))?$", line.rstrip("\r"))
            if m:
                return m.group(3) or ""
        return None
