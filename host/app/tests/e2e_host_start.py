"""The host program end to end: first start (installed files, the file association, the hidden main
window, the start-up lines), the command-line grammar where it needs the real host, a second start
handing its command line over, the tray menu and the about box, and Alt+F4 ending the host in
order (shut-down items run, input capture released for the next host)."""

import shutil
import subprocess
import sys
import time

from scribora_e2e import E2EError, Session, check, win_path

MAIN = "Quorvik Interactive Board 1.0"
UM_TRAY_NOTIFY = 0x4FB
WM_RBUTTONUP = 0x205
WM_CLOSE = 0x10
ENV = {"SCRIBORA_DEBUG_LOG": "1"}


class Host:
    def __init__(self, s):
        self.s = s
        self.data = s.documents / "Scribora"
        self.logs_before = set(s.bin.glob("Dbg*.txt"))
        self.saved = None

    def _logs(self):
        return {f: f.read_bytes().decode("utf-8", "replace")
                for f in sorted(set(self.s.bin.glob("Dbg*.txt")) - self.logs_before)}

    def log_text(self):
        """A snapshot of the host's debug logs (one file per start, named by the second)."""
        return self._logs()

    def added(self, since):
        """What the logs gained after the snapshot `since` (a log started anew counts whole)."""
        out = ""
        for f, text in self._logs().items():
            old = since.get(f, "") if since else ""
            out += text[len(old):] if text.startswith(old) else text
        return out

    def wait_log(self, needle, since=None, timeout=15):
        """Waits for a log line written after the snapshot `since`."""
        return self.s.wait_for(lambda: needle in self.added(since), timeout=timeout, what=f"log line {needle!r}")

    def start(self, *args):
        return self.s.wait_window(MAIN, timeout=30, starting=self.s.start("Scribora.exe", *args, env=ENV))

    def quit(self, w):
        self.s.post(w, WM_CLOSE)
        if not self.s.wait_gone(MAIN, timeout=15):
            raise E2EError("host did not end")

    def cleanup_logs(self):
        for f in set(self.s.bin.glob("Dbg*.txt")) - self.logs_before:
            f.unlink()


def first_start(s, h):
    # A first start: no data folder (another test's is put back at the end).
    if h.data.exists():
        h.saved = h.data.with_name("Scribora.e2e-saved")
        shutil.rmtree(h.saved, ignore_errors=True)
        h.data.rename(h.saved)
    for key in (r"HKCR\Scribora.Profile", r"HKCR\.brd"):
        subprocess.run(["wine", "reg", "delete", key, "/f"], env=s.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    w = h.start("/tray")
    check(not w.visible, f"the main window is shown: {w}")
    h.wait_log("starting successed.   - version 1.11.1.8 b -")
    log = h.added(None)
    check("loading profile" in log and "ScriboraClassic.brd" in log, "default profile not loaded:\n" + log)
    # The classic skin installed beside the program is the profile's skin: in tray mode its own tray
    # icon stands in for the host's.
    check("tray icon shown" not in log, "the host showed its own tray icon beside the skin's:\n" + log)
    check(s.count_windows("ScriboraClassicSkin") == 1, "the classic skin is not loaded:\n" + log)
    check("input capture is owned by another process" not in log, "input capture not taken")
    # With the switch Tray no splash comes up.
    check(s.count_windows("ScriboraSplash") == 0, "splash shown for a tray start")
    # The installed files, copied unchanged.
    for name in ("ScriboraCfg.ini", "ScriboraClassic.brd", "NewPage/Lined.png", "NewPage/Grid.png", "NewPage/Staff.png"):
        copy = h.data / name
        check(copy.exists(), f"{name} not copied into Documents")
        check(copy.read_bytes() == (s.bin / name).read_bytes(), f"{name} differs from the installed file")
    check((h.data / "Error").is_dir(), "no crash-report folder")
    # The association: quoted program path, the profile class, the icon.
    cmd = s.reg_query(r"HKCR\Scribora.Profile\shell\open\command")
    check(cmd is not None and cmd.startswith('"') and cmd.endswith('Scribora.exe" "%1"'), f"open command {cmd!r}")
    check(s.reg_query(r"HKCR\.brd") == "Scribora.Profile", "the .brd key does not name the class")
    check(s.reg_query(r"HKCR\Scribora.Profile") == "Scribora.Profile", "class key")
    icon = s.reg_query(r"HKCR\Scribora.Profile\defaulticon")
    check(icon is not None and icon.endswith(", 0"), f"default icon {icon!r}")
    return w


def second_starts(s, h, w):
    boards = s.documents / "e2e-boards"
    shutil.rmtree(boards, ignore_errors=True)
    boards.mkdir(parents=True)
    marker = boards / "shutdown-ran.txt"
    # A profile whose shut-down item writes a file; a quoted path with a blank in it.
    profile = boards / "My Board.brd"
    cmd_exe = "C:\\windows\\system32\\cmd.exe"
    profile.write_text(
        "description = e2e\n[shutdown]\naction = " + cmd_exe + "\naction_type = run/run\n"
        "parameters = /c echo done> \"" + win_path(marker) + "\"\n", encoding="utf-8")
    cases = [
        # (arguments, profile file that must exist afterwards or None, log needle or None)
        ([win_path(profile), "/tray"], profile, "My Board.brd"),
        ([win_path(boards / "Missing.brd")], boards / "Missing.brd", "Missing.brd"),
        ([win_path(boards / "a.b.brd")], None, None),
        ([win_path(boards / "NoDot")], None, None),
    ]
    for args, must_exist, needle in cases:
        before = h.log_text()
        code, _ = s.run("Scribora.exe", *args, timeout=60, env=ENV)
        check(code == 0, f"second start {args} ended with {code}")
        check(s.count_windows(MAIN) == 1, f"not exactly one host after {args}")
        time.sleep(0.5)
        added = h.added(before)
        if needle:
            check(needle in added and "starting successed" in added, f"{args}: not loaded:\n{added}")
        else:
            check("loading profile" not in added, f"{args}: must not load a profile:\n{added}")
            check("starting successed" in added, f"{args}: command line not processed:\n{added}")
        if must_exist:
            check(must_exist.exists(), f"{must_exist} not created")
    # Missing.brd was created empty; a.b.brd and NoDot (not the first command line) were not.
    check((boards / "Missing.brd").stat().st_size == 0, "the new profile is not empty")
    check(not (boards / "a.b.brd").exists() and not (boards / "NoDot.brd").exists(), "a refused path was created")
    # Back to the profile with the shut-down item: leaving Missing.brd runs its (empty) list.
    s.run("Scribora.exe", win_path(profile), timeout=60, env=ENV)
    return marker


def checked_hand_over(s):
    """A command line from another process is taken only when it is well formed."""
    for case, expected in [("valid", "1"), ("noterminator", "0"), ("embeddednul", "0"), ("oddsize", "0"),
                           ("empty", "0"), ("oversize", "0")]:
        code, out = s.run("host_e2e_helper.exe", "copydata", case, timeout=60)
        check(code == 0 and out.strip() == expected, f"hand-over {case}: exit {code}, answer {out.strip()!r}")
    check(s.count_windows(MAIN) == 1, "the host did not survive the malformed hand-overs")


def hung_host(s):
    """A second start gives up on a host that does not answer instead of waiting for ever."""
    helper = subprocess.Popen(["wine", str(s.bin / "host_e2e_helper.exe"), "hang"], env=s.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        s.wait_window(MAIN, timeout=20)
        started = time.time()
        code, _ = s.run("Scribora.exe", "x.brd", timeout=60, env=ENV)
        took = time.time() - started
        # The hand-over gives up after 10 s; the helper hangs for 25 s.
        check(took < 18, f"the second start waited {took:.1f}s for a hung host")
        print(f"second start gave up on the hung host after {took:.1f}s")
        check(s.count_windows(MAIN) == 1, "the second start made a host of its own")
    finally:
        helper.wait(60)  # the helper ends by itself


def hot_keys(s, h):
    """Hot keys of the profile's "HotKey" section, pressed as real keys, reach their commands through
    the core library's keyboard capture: Ctrl+F5 is the alias PenOrSelect = Sys.Cmd.ToggleMode,
    which picks the last pen (opening a captured screen to draw on) and, while drawing, the select
    tool (closing it); Shift+F5 (Sys.Cmd.EraseAll) is registered only while drawing."""
    w = s.wait_window(MAIN)
    check(s.wait_window("ScriboraScreenLayer", timeout=15) is not None, "the board is not shown")
    before = h.log_text()
    s.key("ctrl+F5")
    h.wait_log("enter Drawing", before)
    s.wait_for(lambda: s.count_windows("LxFullscreenWnd") >= 1, timeout=15, what="captured screen")
    before = h.log_text()
    s.key("ctrl+F5")
    h.wait_log("exit Drawing", before)
    s.wait_for(lambda: s.count_windows("LxFullscreenWnd") == 0, timeout=15, what="captured screen to close")
    return w


def tray_shows_the_board(s, w):
    """"To TrayIcon" hides the board; a left click on the tray icon brings it back. The tool bar is
    the installed profile's skin's (kept hidden in tray mode, but made again with the board)."""
    WM_COMMAND, WM_LBUTTONUP, ID_TO_TRAYICON = 0x111, 0x202, 32772
    s.post(w, WM_COMMAND, ID_TO_TRAYICON, 0)
    check(s.wait_gone("ScriboraScreenLayer", timeout=10), "the board did not hide")
    check(s.count_windows("ScriboraClassicToolBar") == 0, "the tool bar stayed")
    s.post(w, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
    s.wait_window("ScriboraScreenLayer", timeout=10)
    s.wait_window("ScriboraClassicToolBar", timeout=10)


def tray_menu_and_about(s, w):
    # A right click on the tray icon opens the tray menu; "a" picks "&About ...".
    s.post(w, UM_TRAY_NOTIFY, 0, WM_RBUTTONUP)
    menu = s.wait_for(lambda: (m := s.find_window("#32768", 1)) and m.visible and m, what="tray menu")
    # The first entry is "&About ...".
    s.click(menu.left + 30, menu.top + 10)
    about = s.wait_window("#32770", timeout=15)
    check(s.window_text(about) == "Scribora Information", f"about box caption {s.window_text(about)!r}")
    return about


def alt_f4(s, h, marker):
    about = tray_menu_and_about(s, s.wait_window(MAIN))
    s.click(about.left + 20, about.top + 10)
    s.key("alt+F4")
    check(s.wait_gone(MAIN, timeout=20), "Alt+F4 did not end the host")
    s.wait_for(lambda: marker.exists(), timeout=15, what="the shut-down item's file")
    # Capture was released: the next host takes it again.
    before = h.log_text()
    w = h.start("/tray")
    h.wait_log("starting successed", before)
    check("input capture is owned by another process" not in h.added(before), "capture not released")
    return w


def hot_key_switch(s, h, w):
    """A "HotKey" switch runs the profile's command for it, but only on the host's own command
    line: handed over by a second start it counts for nothing."""
    boards = s.documents / "e2e-boards"
    hk = boards / "hk.brd"
    hk.write_text("[HotKey]\nHotKey3 = PenOrSelect\nPenOrSelect = Sys.Cmd.ToggleMode\n", encoding="utf-8")
    before = h.log_text()
    code, _ = s.run("Scribora.exe", win_path(hk), "/HotKey3", timeout=60, env=ENV)
    check(code == 0, "second start failed")
    h.wait_log("starting successed", before)
    time.sleep(1)
    check("enter Drawing" not in h.added(before), "a handed-over switch ran a hot-key command")
    h.quit(w)
    before = h.log_text()
    w = h.start(win_path(hk), "/HotKey3")
    h.wait_log("starting successed", before)
    # The alias chain ends in the mode toggle, which picks the last pen.
    h.wait_log("enter Drawing", before)
    return w


def no_dot_on_first_command_line(s, h, w):
    h.quit(w)
    before = h.log_text()
    own = s.bin / "Scribora.brd"
    own.unlink(missing_ok=True)
    w = h.start("Boards\\x")
    h.wait_log("starting successed", before)
    added = h.added(before)
    check("Scribora.brd" in added, "a name without a dot on the first command line is not the program's profile:\n" + added)
    check(own.exists(), "the program's own profile was not created")
    h.quit(w)
    own.unlink(missing_ok=True)


def main():
    with Session() as s:
        h = Host(s)
        try:
            w = first_start(s, h)
            hot_keys(s, h)
            tray_shows_the_board(s, w)
            marker = second_starts(s, h, w)
            checked_hand_over(s)
            about = tray_menu_and_about(s, w)
            s.post(about, WM_CLOSE)
            check(s.wait_gone("#32770", timeout=10), "about box did not close")
            w = alt_f4(s, h, marker)
            w = hot_key_switch(s, h, w)
            no_dot_on_first_command_line(s, h, w)
            hung_host(s)
        finally:
            s.stop_all()
            h.cleanup_logs()
            if h.saved:
                shutil.rmtree(h.data, ignore_errors=True)
                h.saved.rename(h.data)
            shutil.rmtree(s.documents / "e2e-boards", ignore_errors=True)
    print("10 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
