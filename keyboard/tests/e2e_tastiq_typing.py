"""Typing with Tastiq.exe into a focused program under Wine, with real X input: clicks on "q",
Shift and "1" type "q!" while the logger keeps the focus; Caps lights its lamp; a held key repeats;
Fn and F5 send F5; a physical Ctrl with a wheel notch widens the window to 762; a title drag moves
it; the options dialog's Cancel keeps the settings and its OK writes them; unpinned, the window
rests at alpha 128 and then hides; a pinned close ends the program and writes the window settings
("false", "false", "1.00000" on a first run)."""

import sys

from scribora_e2e import Session
from tastiq_e2e import CLOSE, KEYBOARD, OPTIONS, OWNER, PIN, TITLE_BARE, Logger, chars, clear_settings, click_on, \
    held, key_point, read_settings, start_keyboard

VK_CAPITAL, VK_F5, VK_A = 0x14, 0x74, 0x41
IDOK, IDCANCEL = 1, 2
IDC_DEVICE_CONNECT, IDC_USE_HID_TPT, IDC_USE_SENSOR_KBD = 1001, 1002, 1003
OPTIONS_CAPTION = "\uc124\uc815"  # the options dialog's caption


def pinned_close_writes_settings(s):
    clear_settings(s)
    proc, kb = start_keyboard(s)
    click_on(s, kb, CLOSE)
    proc.wait(60)
    assert s.wait_gone(OWNER, 10)
    got = read_settings(s)
    assert (got.get("PUSH_PIN_MODE"), got.get("EXTENT_MODE"), got.get("ZOOM_RATIO")) == ("false", "false", "1.00000"), got


def typing(s, log, kb):
    mark = log.mark()
    click_on(s, kb, key_point("q"))
    log.wait_since(mark, lambda l: chars(l) == "q", "q typed")
    click_on(s, kb, key_point("Shift"))
    click_on(s, kb, key_point("1"))
    log.wait_since(mark, lambda l: chars(l) == "q!", "! typed")
    log.keeps_focus()

    # Caps Lock: its lamp lights on the face (the probe of the face found it near the cell's top right).
    mark = log.mark()
    click_on(s, kb, key_point("Caps"))
    log.wait_since(mark, lambda l: f"up {VK_CAPITAL:02X}" in l, "Caps sent")
    lamp = (kb.left + 10 + 105 - 3 - 8 - 5 + 4, kb.top + 129 + 3 + 4 + 4)

    def lit():
        shot = s.screenshot("tastiq-caps.png")
        r, g, b = s.pixel(shot, *lamp)
        return r > g + 60 and r > b + 60

    s.wait_for(lit, what="the Caps lamp lit")
    click_on(s, kb, key_point("Caps"))  # Caps Lock off again for what follows
    s.wait_for(lambda: not lit(), what="the Caps lamp out")
    log.keeps_focus()


def hold_repeats(s, log, kb):
    mark = log.mark()
    with held(s, kb, "a"):
        log.wait_since(mark, lambda l: l.count(f"down {VK_A:02X} 1") >= 3, "repeats of a held key")
    lines = log.wait_since(mark, lambda l: f"up {VK_A:02X}" in l, "the held key's release")
    downs = [line for line in lines if line.startswith(f"down {VK_A:02X}")]
    assert downs[0] == f"down {VK_A:02X} 0" and all(d == f"down {VK_A:02X} 1" for d in downs[1:]), lines
    assert lines.count(f"up {VK_A:02X}") == 1, lines


def function_key(s, log, kb):
    mark = log.mark()
    click_on(s, kb, key_point("Fn"))
    click_on(s, kb, key_point("F5"))
    lines = log.wait_since(mark, lambda l: f"up {VK_F5:02X}" in l, "F5 sent")
    assert f"down {VK_F5:02X} 0" in lines, lines
    log.keeps_focus()


def ctrl_wheel(s, log, kb):
    width = kb.right - kb.left
    s.move(kb.left + 300, kb.top + 150)
    s.xdotool("keydown", "ctrl")
    try:
        s.xdotool("click", 4)  # one notch up
    finally:
        s.xdotool("keyup", "ctrl")
    grown = s.wait_for(lambda: (w := s.find_window(KEYBOARD, 1)) and w.right - w.left == 762 and w,
                       what="the window widened to 762")
    # The face stays centred horizontally; its top stays.
    assert grown.left == kb.left - (762 - width) // 2 and grown.top == kb.top, (kb, grown)
    return grown


def title_drag(s, kb):
    x, y = kb.left + TITLE_BARE[0], kb.top + TITLE_BARE[1]
    s.drag([(x, y), (x + 10, y + 10), (x + 25, y + 20), (x + 40, y + 30)])
    return s.wait_for(lambda: (w := s.find_window(KEYBOARD, 1)) and (w.left, w.top) == (kb.left + 40, kb.top + 30)
                      and w, what="the window dragged by (40, 30)")


def options(s, log, kb):
    # The dialog is the desktop's only one of the dialog class; its caption is read back (a Korean
    # caption cannot be asked for on a command line that Wine reads in the test's own locale).
    def dialog():
        w = s.find_window("#32770", 1)
        return w if w and w.visible and s.window_text(w) == OPTIONS_CAPTION else None

    def open_dialog():
        click_on(s, kb, OPTIONS)
        return s.wait_for(dialog, what="the options dialog")

    def closed():
        return s.find_window("#32770", 0.2) is None

    def checks(dlg):
        return tuple(s.item(dlg, i).check for i in (IDC_DEVICE_CONNECT, IDC_USE_HID_TPT, IDC_USE_SENSOR_KBD))

    def click_item(dlg, control):
        it = s.item(dlg, control)
        s.click(*it.center)

    before = read_settings(s)
    mark = log.mark()
    dlg = open_dialog()
    s.screenshot("tastiq-options.png")
    assert checks(dlg) == (1, 0, 0), checks(dlg)  # device connect on by default
    assert s.item(dlg, IDC_USE_HID_TPT).enabled and s.item(dlg, IDC_USE_SENSOR_KBD).enabled
    click_item(dlg, IDC_USE_SENSOR_KBD)
    click_item(dlg, IDC_DEVICE_CONNECT)
    s.wait_for(lambda: not s.item(dlg, IDC_USE_SENSOR_KBD).enabled, what="the indented boxes greyed")
    assert checks(dlg) == (0, 0, 1), checks(dlg)
    click_item(dlg, IDCANCEL)
    s.wait_for(closed, what="the dialog closed")
    assert read_settings(s) == before, "Cancel wrote settings"

    dlg = open_dialog()
    assert checks(dlg) == (1, 0, 0), "Cancel kept the clicks"
    click_item(dlg, IDC_USE_HID_TPT)
    s.wait_for(lambda: checks(dlg) == (1, 1, 0), what="HID box checked")
    click_item(dlg, IDOK)
    s.wait_for(closed, what="the dialog closed")
    got = s.wait_for(lambda: (v := read_settings(s)).get("USE_HID_TPT") == "1" and v, what="the options written")
    assert (got.get("DEVICE_CONNECT"), got.get("USE_SENSOR_KBD")) == ("1", "0"), got
    log.keeps_focus()
    # The clicks on the dialog over the keys typed nothing.
    assert not [line for line in log.since(mark) if line.startswith("down ")], log.since(mark)


def fade_unpinned(s, kb):
    click_on(s, kb, PIN)
    s.move((kb.left + kb.right) // 2, min(kb.bottom + 150, 1000))  # away from the face
    s.wait_for(lambda: s.alpha(kb) == 128, timeout=20, what="alpha 128 after idle")
    s.wait_for(lambda: (w := s.find_window(KEYBOARD, 1)) and not w.visible, timeout=20, what="hidden after idle")


def main():
    with Session() as s:
        pinned_close_writes_settings(s)

        clear_settings(s)
        proc, kb = start_keyboard(s)
        log = Logger(s)
        typing(s, log, kb)
        hold_repeats(s, log, kb)
        function_key(s, log, kb)
        options(s, log, kb)
        kb = title_drag(s, kb)
        ctrl_wheel(s, log, kb)
        log.focus()
        kb = s.find_window(KEYBOARD, 1)
        fade_unpinned(s, kb)
        assert proc.poll() is None, "the keyboard ended while hidden"
        s.screenshot("tastiq-hidden.png")
    print("7 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
