"""A profile handed over while SnapShot is open, with the real host (no skin) and real X input:
SnapShot, moved by its caption, closes with its profile and keeps its new place there; the newly
loaded profile is never written by it, not even when the host saves at its end."""

import sys

from scribora_e2e import check, profile_value, run_with_profiles, win_path

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
SNAPSHOT = "ScriboraSnapShot"
WM_CLOSE = 0x10


def profile_text(description):
    return (f"description = {description}\n[SystemTool]\nitem = Snap\n"
            "[Snap]\naction = SnapShot.bcn\nmethod = systoollayer\naction_type = run/stop\nposition = 600,300\n")


def main():
    return run_with_profiles("e2e-profile-views",
                             {"first.brd": profile_text("first"), "second.brd": profile_text("second")}, run)


def run(s, first, second):
    host = s.start_host(win_path(first))
    main_window = s.wait_window(MAIN, timeout=30)
    bar = s.wait_window(TOOLBAR, timeout=20)
    border = (bar.right - bar.left - (42 + 10)) // 2
    s.click(bar.left + border + 26, bar.bottom - border - 26)
    snap = s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 2)) and w.visible and w, what="SnapShot shown")
    check((snap.left, snap.top) == (600, 300), f"SnapShot not at its position: {snap}")

    # Moved by its caption, 200 pixels right and 100 down.
    grip = (snap.left + 20, snap.top + 8)
    s.drag([grip] + [(grip[0] + 25 * i, grip[1] + 12 * i + (4 if i == 8 else 0)) for i in range(1, 9)])
    snap = s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 2)) and w.left != 600 and w, what="SnapShot moved")
    moved = f"{snap.left},{snap.top}"
    second_before = second.read_bytes()

    # The second profile, handed over by a second start: SnapShot closes with the first one.
    s.start("Scribora.exe", win_path(second)).wait(timeout=60)
    check(s.wait_gone(SNAPSHOT, timeout=20), "SnapShot stayed open over another profile")
    check(second.read_bytes() == second_before, "the second profile was written at its loading")
    check(profile_value(first, "Snap", "position") == moved,
          f"the first profile does not keep SnapShot's place {moved}: {profile_value(first, 'Snap', 'position')}")

    # The host saves a changed profile at its end: the second one holds nothing of SnapShot's.
    s.post(main_window, WM_CLOSE)
    host.wait(timeout=60)
    check(second.read_bytes() == second_before, "the second profile was written with SnapShot's place")


if __name__ == "__main__":
    sys.exit(main())
