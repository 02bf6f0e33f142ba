"""Tastiq.exe's start with real programs under Wine: outside a Korean user interface it starts the
Brenvo beside it and never one planted in the current folder, and runs no keyboard; with a Korean
interface it runs its keyboard, a second start leaves one keyboard and shows it 30 pixels above
the cursor, the owner dialog's system menu opens the about box, and WM_CLOSE to the owner dialog
ends the program."""

import os
import shutil
import sys

from scribora_e2e import Session
from tastiq_e2e import ENGLISH, KEYBOARD, KOREAN, OWNER, WM_CLOSE, WM_COMMAND, WM_SYSCOMMAND, keyboard_window, \
    clear_settings, stage, windows_path

IDOK = 1
ABOUT_COMMAND = 0x10


def brenvo(s):
    folder = stage(s, "e2e-tastiq-stage")
    planted = s.bin.parent / "e2e-tastiq-cwd"
    shutil.rmtree(planted, ignore_errors=True)
    planted.mkdir()
    shutil.copy2(s.bin / "tastiq_brenvo_stub.exe", planted / "Brenvo.exe")
    log = s.out_dir / "tastiq-brenvo.log"
    log.unlink(missing_ok=True)
    env = dict(ENGLISH, TASTIQ_BRENVO_LOG=windows_path(s, log))
    here = os.getcwd()
    os.chdir(planted)
    try:
        # Nothing beside Tastiq: the Brenvo of the current folder is not taken, no keyboard runs.
        first = s.start(str(folder / "Tastiq.exe"), env=env)
        first.wait(60)
        assert s.count_windows(OWNER) == 0, "a keyboard runs outside a Korean interface"
        # Brenvo beside Tastiq: that one starts.
        shutil.copy2(s.bin / "tastiq_brenvo_stub.exe", folder / "Brenvo.exe")
        second = s.start(str(folder / "Tastiq.exe"), env=env)
        second.wait(60)
        lines = s.wait_for(lambda: log.exists() and log.read_text(encoding="utf-8").splitlines(),
                           what="Brenvo's start")
        expected = windows_path(s, folder / "Brenvo.exe")
        assert [line.lower() for line in lines] == [expected.lower()], f"started: {lines}, expected {expected}"
        assert s.count_windows(OWNER) == 0 and s.count_windows(KEYBOARD) == 0
    finally:
        os.chdir(here)


def single_instance_and_about(s):
    clear_settings(s)
    s.move(400, 300)
    first = s.start("Tastiq.exe", env=KOREAN)
    s.wait_window(KEYBOARD, starting=first)
    kb = keyboard_window(s)
    width = kb.right - kb.left
    owner = s.wait_window(OWNER)

    # A second start: no second keyboard; the first shows 30 pixels above the cursor.
    s.move(500, 700)
    second = s.start("Tastiq.exe", env=KOREAN)
    second.wait(60)
    assert second.returncode == 0
    assert s.count_windows(OWNER) == 1 and s.count_windows(KEYBOARD) == 1
    kb = s.wait_for(lambda: (w := s.find_window(KEYBOARD, 1)) and w.visible and (w.left, w.top) ==
                    (500 - width // 2, 670) and w, what="keyboard at the cursor")
    assert kb.right - kb.left == width
    assert first.poll() is None, "the first keyboard ended"

    # The about box from the owner dialog's system menu.
    assert s.post(owner, WM_SYSCOMMAND, ABOUT_COMMAND)
    about = s.wait_for(lambda: (w := s.find_window_text("#32770", "About TastiqExe", 10)) and w.visible and w,
                       what="the about box")
    s.screenshot("tastiq-about.png")
    assert s.post(about, WM_COMMAND, IDOK)
    s.wait_for(lambda: s.find_window_text("#32770", "About TastiqExe", 0.2) is None, what="the about box closed")

    # WM_CLOSE to the owner dialog ends the program.
    assert s.post(owner, WM_CLOSE)
    first.wait(60)
    assert s.wait_gone(OWNER) and s.wait_gone(KEYBOARD)


def main():
    with Session() as s:
        brenvo(s)
        single_instance_and_about(s)
    print("2 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
