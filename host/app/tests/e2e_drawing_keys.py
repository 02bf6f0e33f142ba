"""Keys that work only while drawing stop working when the last drawing layer closes, whatever
closed it: a shade taken away by a display change, or by a program item, leaves the drawing-only
key (which toggles the shade) without effect, so the key that toggles the pen then freezes the screen.
The same key closes the shade while it is open. Real host, real X input."""

import sys

from scribora_e2e import check, run_with_profiles, win_path

MAIN = "Quorvik Interactive Board 1.0"
LAYER = "LxFullscreenWnd"
TARGET = "ScriboraClickTarget"
SHADE_TITLE, FROZEN_TITLE = "LxBoard Shader", "Captured Screen"
WM_DISPLAYCHANGE = 0x7E


def profile_text():
    # Ctrl+F5 (board shown): the pen or the select tool; F6 (drawing only) and F8 (board shown): the
    # shade item, which opens its shade or closes it; F7 (board shown): a program item, which takes
    # the shade away when it runs.
    return ("description = keys\n[SystemTool]\nitem = Sys.Shader\nitem = Prog\n[Sys.Shader]\n"
            "[Prog]\naction = clicktarget.exe\naction_type = run/run\n"
            "[HotKey]\nAcceleratorVirtualKey = 0x174:1:Sys.Cmd.ToggleMode\n"
            "AcceleratorVirtualKey = 0x75:0:Sys.Shader\nAcceleratorVirtualKey = 0x76:1:Prog\n"
            "AcceleratorVirtualKey = 0x77:1:Sys.Shader\n")


def main():
    return run_with_profiles("e2e-drawing-keys", {"keys.brd": profile_text()}, run)


def run(s, profile):
    s.wait_window(TARGET, starting=s.start("clicktarget.exe"))
    s.start_host(win_path(profile))
    main_window = s.wait_window(MAIN, timeout=30)
    screen_w, screen_h = s.screen_size()

    def shade_open():
        return s.find_window_text(LAYER, SHADE_TITLE, 1) is not None

    def frozen_open():
        return (w := s.find_window_text(LAYER, FROZEN_TITLE, 1)) is not None and w.visible

    def open_shade():
        s.key("F8")
        s.wait_for(shade_open, what="the shade open")

    # While the shade is open the drawing-only key works: it takes the shade away.
    open_shade()
    s.key("F6")
    s.wait_for(lambda: not shade_open(), what="the drawing-only key closing the shade")

    closers = {
        "a display change": lambda: s.send(main_window, WM_DISPLAYCHANGE, 32, (screen_h << 16) | screen_w),
        "a program item": lambda: s.key("F7"),
    }
    for name, close in closers.items():
        open_shade()
        close()
        s.wait_for(lambda: not shade_open(), what=f"the shade closed by {name}")
        # The drawing-only key first, then the pen's key: both reach the main window in this order.
        # With the key still live the shade would come back, and the pen's key would only choose
        # the select tool on it.
        s.key("F6")
        s.key("ctrl+F5")
        s.wait_for(frozen_open, timeout=20, what=f"the frozen screen after {name} (the pen's key)")
        check(not shade_open(), f"the drawing-only key still opened the shade after {name}")
        s.key("ctrl+F5")
        s.wait_for(lambda: not frozen_open(), what="the frozen screen closing")


if __name__ == "__main__":
    sys.exit(main())
