"""The tool-bar tree and the contents hosts end to end, with real X input on the default tool bar:
a group opens its row; a plug-in item starts testcontents.bcn in the tool layer, draws active and a
second click ("run/stop") ends it; a profile change unloads the plug-in module; a contents-layer
item opens its frame in the middle of the monitor, a border drag resizes it (the plug-in is told)
and its close box ends it; a program item starts clicktarget.exe and a second click ends it."""

import shutil
import sys
import time

from scribora_e2e import Session, check, win_path

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
CONTENTS = "ScriboraTestContents"
FRAME = "ScriboraBcnFrame"
TARGET = "ScriboraClickTarget"
WM_CLOSE = 0x10
ITEMS = 4  # top-level items of the test profile


def profile_text():
    return ("description = contents\n[SystemTool]\nitem = Group\nitem = Plug\nitem = Frame\nitem = Prog\n"
            "[Group]\ndescription = a group\nitem = Prog\n"
            "[Plug]\naction = testcontents.bcn\nmethod = systoollayer\naction_type = run/stop\nparameters = one\n"
            "[Frame]\naction = testcontents.bcn\nmethod = 0, contents\naction_type = run/stop\nparameters = framed\n"
            "[Prog]\naction = clicktarget.exe\n")


def shown_bar(s):
    """The tool bar once shown, laid out for its one row of items (its frame as wide on the left as
    on the right, its caption and frame above and below the row) and at rest: two looks in a row
    find it at the same place."""
    last = []

    def laid_out():
        w = s.find_window(TOOLBAR, 2)
        frame = (w.right - w.left) - (ITEMS * 42 + 10) if w else -1
        if not (w and w.visible and frame >= 0 and frame % 2 == 0 and w.bottom - w.top >= 52 + frame):
            last[:] = [w]
            return None
        rest = last and last[-1] and (last[-1].left, last[-1].top, last[-1].right, last[-1].bottom) == \
            (w.left, w.top, w.right, w.bottom)
        last[:] = [w]
        return w if rest else None

    return s.wait_for(laid_out, timeout=60, what=lambda: f"the tool bar shown, laid out and at rest (last: {last})")


def main():
    with Session() as s:
        boards = s.documents / "e2e-contents"
        shutil.rmtree(boards, ignore_errors=True)
        boards.mkdir(parents=True)
        record = boards / "contents-calls.txt"
        first = boards / "contents.brd"
        first.write_text(profile_text(), encoding="utf-8")
        env = {"SCRIBORA_DEBUG_LOG": "1", "SCRIBORA_TESTCONTENTS_LOG": win_path(record)}

        def calls():
            return [c for c in (record.read_text().split("\n") if record.exists() else []) if c]

        try:
            # The bar is made small and hidden, then laid out and placed: measure it once shown
            # after the host's start-up is done.
            s.start_host(win_path(first), env=env)
            s.wait_window(MAIN, timeout=30)
            bar = shown_bar(s)
            width = ITEMS * 42 + 10
            border = (bar.right - bar.left - width) // 2
            check(border >= 0, f"tool bar narrower than its {ITEMS} items: {bar}")
            height0 = bar.bottom - bar.top
            client_left = bar.left + border
            client_top = bar.bottom - border - 52

            def cell(i, row=0):
                return client_left + 26 + 42 * i, client_top + 26 + 42 * row

            # The group opens its row: the tool bar grows by one row.
            s.click(*cell(0))
            s.wait_for(lambda: (w := s.find_window(TOOLBAR, 2)) and w.bottom - w.top == height0 + 42,
                       timeout=10, what="the group's row")
            # A click elsewhere on the bar's plug-in item closes the row and starts the plug-in.
            s.click(*cell(1))
            s.wait_window(CONTENTS, timeout=15)
            s.wait_for(lambda: any(c.startswith("Create method=0 flags=0x1000") for c in calls()), timeout=10,
                       what="the plug-in's start in the tool layer")
            s.wait_for(lambda: (w := s.find_window(TOOLBAR, 2)) and w.bottom - w.top == height0, timeout=10,
                       what="the group's row closing")
            # The running item draws active: a dark frame line left of its icon.
            fx, fy = client_left + 42 * 1 + 8, client_top + 26

            def framed():
                shot = s.screenshot("e2e_contents_active.png")
                return s.pixel(shot, fx, fy) == (0x32, 0x32, 0x32)

            s.wait_for(framed, timeout=10, what="the plug-in item drawn active")
            # The second click ("run/stop") closes it.
            s.click(*cell(1))
            check(s.wait_gone(CONTENTS, timeout=15), "the second click did not close the plug-in")
            s.wait_for(lambda: "Close one" in calls(), timeout=10, what="the plug-in's close")
            s.wait_for(lambda: not framed(), timeout=10, what="the plug-in item drawn idle")

            # A profile change deletes the items: the module goes with the last reference.
            second = boards / "contents2.brd"
            second.write_text(profile_text(), encoding="utf-8")
            seen = len(calls())
            code, _ = s.run("Scribora.exe", win_path(second), timeout=60, env=env)
            check(code == 0, "the second start failed")
            # The old tree's items go (the module with them), the new tree loads it again.
            s.wait_for(lambda: calls()[seen:seen + 2] == ["Unload", "Load"], timeout=15,
                       what="the plug-in module unloaded with the old tree")

            # The contents-layer item: a frame over the middle three quarters of the monitor.
            bar = shown_bar(s)
            border = (bar.right - bar.left - width) // 2
            client_left, client_top = bar.left + border, bar.bottom - border - 52
            s.click(*cell(2))
            frame = s.wait_window(FRAME, timeout=15)
            check(s.window_text(frame) == "BoardFrame", f"frame caption {s.window_text(frame)!r}")
            check((frame.left, frame.top, frame.right, frame.bottom) == (160, 128, 1120, 896), f"frame at {frame}")
            # A drag on the bottom-right border resizes it; the plug-in is told its new client size.
            before = len([c for c in calls() if c.startswith("Notify 1 ")])
            s.drag([(frame.right - 2, frame.bottom - 2), (frame.right - 40, frame.bottom - 30),
                    (frame.right - 80, frame.bottom - 60)], step_delay=0.1)
            s.wait_for(lambda: len([c for c in calls() if c.startswith("Notify 1 ")]) > before, timeout=10,
                       what="the resize notice")
            resized = s.find_window(FRAME, 5)
            check(resized.right - resized.left < frame.right - frame.left, f"frame not resized: {resized}")
            # The close box ends the plug-in and the frame.
            s.click(resized.right - 12, resized.top + 12)
            check(s.wait_gone(FRAME, timeout=15), "the close box did not end the frame")
            s.wait_for(lambda: "Close framed" in calls(), timeout=10, what="the framed plug-in's close")

            # The program item starts clicktarget.exe and ends it on the next click.
            s.click(*cell(3))
            s.wait_window(TARGET, timeout=20)
            time.sleep(0.5)
            s.click(*cell(3))
            check(s.wait_gone(TARGET, timeout=20), "the second click did not end the program")
            s.screenshot("e2e_contents_end.png")
        finally:
            s.stop_all()
            shutil.rmtree(boards, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
