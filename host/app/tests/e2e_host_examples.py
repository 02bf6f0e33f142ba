"""The main window's own rules with the real host: two hot keys on one key (the one listed first
runs), the service's IsEnabled answers as a plug-in sees them (3 is never enabled), dropped files
(two at once are ignored, one picture opens a new page on it), and a left click on the tray icon
while a host dialog is modal (it brings the dialog forward instead of showing the board).

The drops come from testcontents.bcn inside the host: a drop handle belongs to the process that
receives it."""

import shutil
import subprocess
import sys

from scribora_e2e import Session, check, win_path

MAIN = "Quorvik Interactive Board 1.0"
LAYER = "ScriboraScreenLayer"
PAGE = "LxFullscreenWnd"
TARGET = "ScriboraClickTarget"
WM_CLOSE, WM_COMMAND, WM_LBUTTONUP = 0x10, 0x111, 0x202
UM_TRAY_NOTIFY = 0x4FB
ID_TO_TRAYICON, ID_SELECT, ID_APP_ABOUT = 32772, 32785, 57664
GREEN = (0x00, 0xA0, 0x50)


def plugin(parameters):
    return f"action = testcontents.bcn\nmethod = systoollayer\nparameters = {parameters}\n"


def main():
    with Session() as s:
        boards = s.documents / "e2e-examples"
        shutil.rmtree(boards, ignore_errors=True)
        boards.mkdir(parents=True)
        record = boards / "contents-calls.txt"
        pictures = {}
        for name, colour in (("red", "#FF0000"), ("blue", "#0000FF"), ("green", "#00A050")):
            pictures[name] = boards / f"{name}.png"
            subprocess.run(["convert", "-size", "64x48", f"xc:{colour}", str(pictures[name])], check=True)
        two = win_path(pictures["red"]) + "|" + win_path(pictures["blue"])
        one = win_path(pictures["green"])
        profile = boards / "examples.brd"
        profile.write_text(
            "description = examples\n"
            "[SystemTool]\nitem = ProbeFirst\nitem = ProbeSecond\nitem = ProbeDrawing\n"
            "[HotKey]\nAcceleratorVirtualKey = 0x275:1:ProbeFirst\nAcceleratorVirtualKey = 0x275:1:ProbeSecond\n"
            "AcceleratorVirtualKey = 0x276:1:ProbeDrawing\n"
            f"[ProbeFirst]\n{plugin(f'probe first refuse drop:{two} drop:{one}')}"
            f"[ProbeSecond]\n{plugin('probe second refuse')}"
            f"[ProbeDrawing]\n{plugin('probe drawing refuse')}",
            encoding="utf-8")
        env = {"SCRIBORA_TESTCONTENTS_LOG": win_path(record)}

        def calls():
            return [c for c in (record.read_text().split("\n") if record.exists() else []) if c]

        def probes():
            return [c for c in calls() if c.startswith("Probe ")]

        try:
            s.start_host(win_path(profile), env=env)
            w = s.wait_window(MAIN, timeout=30)
            s.wait_window(LAYER, timeout=20)

            # Shift+F6 is listed twice: the first entry runs. Its plug-in asks IsEnabled and drops
            # two pictures at once, then one.
            s.key("shift+F6")
            s.wait_for(lambda: probes(), timeout=15, what="the hot key's item")
            check(probes()[0] == f"Probe probe first refuse drop:{two} drop:{one} enabled0=1 enabled3=0 enabled10=0",
                  f"the first listed key's item and the host's answers: {probes()}")
            # Each drop is handed over whole before the next: the double drop opens nothing, the
            # single picture a page showing it.
            s.wait_for(lambda: any(c.startswith("Dropped 1") for c in calls()), timeout=15, what="the drops")
            drops = [c for c in calls() if c.startswith("Dropped ")]
            check(drops == ["Dropped 2 drawing=0", "Dropped 1 drawing=1"], f"the drops: {drops}")
            page = s.wait_for(lambda: (p := s.find_window(PAGE, 1)) and p.visible and p, timeout=20,
                              what="the dropped picture's page")
            cx, cy = (page.left + page.right) // 2, (page.top + page.bottom) // 2

            def green():
                shot = s.screenshot("e2e_host_examples_drop.png")
                return all(abs(a - b) <= 3 for a, b in zip(s.pixel(shot, cx, cy), GREEN))

            s.wait_for(green, timeout=15, what="the page showing the dropped picture")
            check(s.count_windows(PAGE) == 1, "more than one page window")

            # While the page is open the service answers drawing-active; 3 stays FALSE.
            s.key("shift+F7")
            s.wait_for(lambda: len(probes()) == 2, timeout=15, what="the second probe")
            check(probes()[1] == "Probe probe drawing refuse enabled0=1 enabled3=0 enabled10=1", str(probes()))
            check(not any("second" in p for p in probes()), f"the second listed key ran: {probes()}")
            s.post(w, WM_COMMAND, ID_SELECT, 0)
            check(s.wait_gone(PAGE, timeout=15), "the select tool did not close the page")

            # A tray click while a host dialog is modal: the dialog comes forward, the board stays hidden.
            s.post(w, WM_COMMAND, ID_TO_TRAYICON, 0)
            check(s.wait_gone(LAYER, timeout=10), "the board did not hide")
            s.post(w, WM_COMMAND, ID_APP_ABOUT, 0)
            about = s.wait_window("#32770", timeout=15)
            check(s.window_text(about) == "Scribora Information", f"about box {s.window_text(about)!r}")
            s.wait_window(TARGET, starting=s.start("clicktarget.exe"))
            target = s.wait_for(lambda: (t := s.find_window(TARGET, 1)) and t.visible and t, timeout=20,
                                what="the click target")
            s.click((target.left + target.right) // 2, (target.top + target.bottom) // 2)
            s.wait_for(lambda: (f := s.foreground()) and f[1] == TARGET, timeout=10,
                       what="the click target in front")
            # Another program in front leaves the host's thread without an active window; the tray
            # click makes the dialog its active window again (SetActiveWindow: a program in the
            # background does not take the foreground by it).
            check(s.active(about)[0] != about.hwnd, f"the dialog still active: {s.active(about)}")
            s.post(w, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
            s.wait_for(lambda: (a := s.active(about)) and a[0] == about.hwnd, timeout=10,
                       what="the modal dialog activated by the tray click")
            check(s.count_windows(LAYER) == 0, "the tray click showed the board under a modal dialog")
            s.post(about, WM_CLOSE)
            check(s.wait_gone("#32770", timeout=10), "the about box stayed")
            # With no dialog open the same click shows the board again.
            s.post(w, UM_TRAY_NOTIFY, 0, WM_LBUTTONUP)
            s.wait_window(LAYER, timeout=10)
            s.post(w, WM_CLOSE)
            check(s.wait_gone(MAIN, timeout=20), "the host did not end")
        finally:
            s.stop_all()
            shutil.rmtree(boards, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
