"""What the Tastiq end-to-end tests share: names, the Korean and English user interfaces, the
settings file in the prefix, a staged copy of the program and the keyboard's key positions."""

import contextlib
import getpass
import shutil
import subprocess
from pathlib import Path

OWNER = "Veltrano Virtual Keyboard"
KEYBOARD = "TastiqKeyboardWnd"
KEYLOG = "TastiqKeyLog"
# Wine takes the user-interface language from the locale; the prefix reports Windows 10, so a
# Korean interface runs the keyboard itself and any other hands over to Brenvo.
KOREAN = {"LC_ALL": "ko_KR.UTF-8"}
ENGLISH = {"LC_ALL": "C.UTF-8"}
WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
WM_SYSCOMMAND = 0x0112

# The face at zoom 1.0: 692 x 258; the key grid from (10, 50), 21 pixels a width unit, 39.6 a row.
ROW_WIDTHS = [
    [3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3], [4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2],
    [5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5], [6, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4],
    [4, 2, 2, 3, 6, 3, 2, 2, 2, 2, 2, 2],
]
KEYS = {"1": (2, 0), "F5": (6, 0), "q": (1, 1), "a": (1, 2), "Caps": (0, 2), "Shift": (0, 3), "Ctrl": (0, 4),
        "Fn": (11, 4)}
# Title-bar spots: a bare stretch of the bar, and the pin, options and close buttons, which keep
# their place from the face's right edge at every zoom (the window is one pixel wider than the face).
TITLE_BARE = (150, 25)
PIN = (-126, 25)
OPTIONS = (-96, 25)
CLOSE = (-26, 25)


def key_point(name):
    """The centre of a key at zoom 1.0, in window coordinates."""
    column, row = KEYS[name]
    widths = ROW_WIDTHS[row]
    x = 10 + 21 * sum(widths[:column]) + 21 * widths[column] / 2
    y = 50 + 39.6 * row + 19.8
    return int(x), int(y)


def settings_file(s):
    return s.prefix / "drive_c" / "users" / getpass.getuser() / "AppData" / "Roaming" / "Tastiq" / "Tastiq.INI"


def clear_settings(s):
    """No settings file of an earlier run, new or old place."""
    settings_file(s).unlink(missing_ok=True)
    (s.prefix / "drive_c" / "windows" / "Tastiq.INI").unlink(missing_ok=True)


def read_settings(s):
    """The section SETTING as a dict, or {} when there is no file."""
    path = settings_file(s)
    if not path.exists():
        return {}
    raw = path.read_bytes()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("latin-1")
    values, section = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif section == "SETTING" and "=" in line:
            key, _, value = line.partition("=")
            values[key.strip()] = value.strip()
    return values


def windows_path(s, path):
    return subprocess.run(["winepath", "-w", str(path)], env=s.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=True).stdout.decode("utf-8").strip()


def stage(s, name):
    """A folder with Tastiq.exe and the libraries beside it in the build."""
    folder = s.bin.parent / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    for entry in s.bin.iterdir():
        if entry.name == "Tastiq.exe" or (entry.suffix.lower() == ".dll" and entry.name.lower() != "vtrnkv702.dll"):
            shutil.copy2(entry, folder / entry.name)
    return folder


def keyboard_window(s, visible=True, timeout=30):
    return s.wait_for(lambda: (w := s.find_window(KEYBOARD, 1)) and w.visible == visible and w,
                      timeout=timeout, what=f"keyboard window {'shown' if visible else 'hidden'}")


class Logger:
    def __init__(self, s):
        self.s = s
        self.path = s.out_dir / "tastiq-keylog.txt"
        self.path.unlink(missing_ok=True)
        self.proc = s.start("keylog.exe", windows_path(s, self.path))
        s.wait_window(KEYLOG, starting=self.proc)
        self.window = s.wait_for(lambda: s.find_window_text(KEYLOG, "keylog ready", 1), what="the logger")
        self.focus()

    def focus(self):
        """Clicks the logger's client area and waits until it is the foreground window."""
        s = self.s
        s.click(self.window.left + 150, self.window.top + 120)
        s.wait_keyboard(self.window, what="the logger in front")

    def lines(self):
        return self.path.read_text().splitlines() if self.path.exists() else []

    def mark(self):
        return len(self.lines())

    def since(self, mark):
        return self.lines()[mark:]

    def wait_since(self, mark, predicate, what):
        return self.s.wait_for(lambda: predicate(self.since(mark)) and self.since(mark), timeout=20, what=what)

    def held(self):
        """The virtual keys whose last message left them down in the logger."""
        down = {}
        for line in self.lines():
            kind, _, rest = line.partition(" ")
            if kind in ("down", "up"):
                down[rest.split()[0]] = kind == "down"
        return sorted(vk for vk, d in down.items() if d)

    def keeps_focus(self):
        f = self.s.foreground()
        assert f and f[1] == KEYLOG, f"the logger lost the foreground to {f}"


def chars(lines):
    return "".join(chr(int(line.split()[1], 16)) for line in lines if line.startswith("char "))


def start_keyboard(s, at=(400, 300)):
    s.move(*at)
    proc = s.start("Tastiq.exe", env=KOREAN)
    s.wait_window(KEYBOARD, starting=proc)
    return proc, keyboard_window(s)


def click_on(s, kb, point):
    """A click at a window point; a negative x counts from the window's right edge."""
    x = point[0] if point[0] >= 0 else kb.right - kb.left + point[0]
    s.click(kb.left + x, kb.top + point[1])


@contextlib.contextmanager
def held(s, kb, name):
    """The left button held down on a key of the face (at zoom 1.0) while the block runs."""
    x, y = key_point(name)
    s.move(kb.left + x, kb.top + y)
    s.xdotool("mousedown", 1)
    try:
        yield
    finally:
        s.xdotool("mouseup", 1)
