"""SnapShot half off the monitor, with the real host and real X input: dragged by its caption over
the right edge of the screen, above a test pattern that reaches that edge, its Screen button puts
a picture on the clipboard that holds the pattern whole where the window was, without its face."""

import sys

from scribora_e2e import check, run_with_profiles, win_path
from e2e_plugins import pattern_mismatch, pattern_pixel, read_rgb

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
SNAPSHOT = "ScriboraSnapShot"
TARGET = "ScriboraClickTarget"
DIALOG = "#32770"
WM_COMMAND, IDCANCEL = 0x111, 2
SCREEN_BUTTON = 32771


PROFILE = ("description = snapshot\n[SystemTool]\nitem = Snap\n[Snap]\naction = SnapShot.bcn\n"
           "method = systoollayer\naction_type = run/stop\nposition = 900,400\n")


def main():
    return run_with_profiles("e2e-snapshot-off", {"snap.brd": PROFILE}, run)


def run(s, profile):
    width, height = s.screen_size()
    # The pattern: from x 800 to the screen's right edge, around SnapShot's rows.
    P = (800, 300, width, 700)
    pw, ph = P[2] - P[0], P[3] - P[1]
    s.wait_window(TARGET, starting=s.start("clicktarget.exe", f"/pattern:{P[0]},{P[1]},{pw},{ph}"))
    s.wait_for(lambda: (w := s.find_window(TARGET, 5)) and w.visible and w, what="the pattern shown")

    s.start_host(win_path(profile))
    s.wait_window(MAIN, timeout=30)
    bar = s.wait_window(TOOLBAR, timeout=20)
    check(bar.bottom <= P[1] or bar.top >= P[3] or bar.right <= P[0], f"the tool bar lies on the pattern: {bar}")
    border = (bar.right - bar.left - (42 + 10)) // 2
    s.click(bar.left + border + 26, bar.bottom - border - 26)
    snap = s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.visible and w, what="SnapShot shown")
    check((snap.left, snap.top) == (900, 400), f"SnapShot not at its position: {snap}")

    # Dragged by its caption until half of it lies beyond the right edge.
    half = (snap.right - snap.left) // 2
    dx = width - half - snap.left
    grip = (snap.left + 20, snap.top + 8)
    s.drag([grip] + [(grip[0] + dx * i // 8, grip[1]) for i in range(1, 9)], step_delay=0.05)
    snap = s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.left > 900 and w, what="SnapShot moved")
    check(snap.left < width < snap.right, f"SnapShot not across the screen's edge: {snap}")
    button = s.item(snap, SCREEN_BUTTON)
    check(button is not None and button.visible and button.right <= width, f"Screen button off the screen: {button}")

    # Its face shows over the pattern where it lies on the screen.
    probes = [(snap.left + 3, snap.bottom - 3), (width - 3, snap.top + 3), button.center]

    def face_shown():
        shot = s.screenshot("e2e_snapshot_off_face.png")
        return all(s.pixel(shot, x, y) != pattern_pixel(x - P[0], y - P[1]) for x, y in probes)
    s.wait_for(face_shown, what="SnapShot's face over the pattern")

    s.click(*button.center)
    dialog = s.wait_window(DIALOG, timeout=30)
    dump = s.out_dir / "snapshot-off-clipboard.bmp"
    check(s.clipboard_bitmap(dump), "no bitmap on the clipboard")
    image = read_rgb(dump)
    check((image[0], image[1]) == (width, height), f"screen picture of size {image[:2]}")
    bad = pattern_mismatch(image, P[0], P[1], pw, ph)
    check(bad is None, f"the picture holds no whole pattern where SnapShot was: {bad}")
    s.post(dialog, WM_COMMAND, IDCANCEL, 0)
    s.wait_for(lambda: (w := s.find_window(SNAPSHOT, 5)) and w.visible, what="SnapShot back after Cancel")


if __name__ == "__main__":
    sys.exit(main())
