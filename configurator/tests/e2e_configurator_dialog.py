"""The configurator's dialog end to end, with real X input: the stored values read by the
configurator's rules, a check box and the expand button clicked, a Days value out of range refused
with the file untouched (and kept as it is, unchecked, while histories are off), Arabic mirroring
the dialog and choosing the second sidebar button, one dialog at a time (a second start brings the first forward), and Apply with the real host running:
the settings file written, the start-up entry set directly (Wine runs every program elevated, so the
configurator takes the direct path and closes), the host restarted with the new settings (its
drawing leaves a history picture); then Apply against a host deaf to WM_CLOSE, ended within about a
second."""

import re
import sys
import time

from cfg_e2e import CFG, DLG, ENV, HOST, RUN_KEY, RUN_VALUE, autorun_entry, settings_prefix
from scribora_e2e import Session

LAYER = "LxFullscreenWnd"
BOARD = "ScriboraScreenLayer"
TARGET = "ScriboraClickTarget"
WS_EX_LAYOUTRTL = 0x400000
WM_CLOSE = 0x0010

STORED = (b"; written by hand\r\n[Language]\r\nIndex = 0\r\n[Mode]\r\nUse HID TPT = TRUE\r\n"
          b"Auto Hide Cursor = True\r\nScreen Lock Animation = no\r\nAnnotation Histories = True\r\nDays = 400\r\n"
          b"[Sidebar]\r\nPosition = left\r\n[Sound]\r\nClick = False\r\n")

# What Apply writes after the dialog below: Auto-Hide Cursor clicked off, Days 45, the first
# sidebar button (English), the rest as stored.
APPLIED_BYTES = (b"[Language]\r\nIndex = 0\r\n\r\n"
                 b"[Mode]\r\nUse HID TPT = True\r\nScreen Lock Animation = True\r\nAuto Hide Cursor = False\r\n"
                 b"Annotation Histories = True\r\nDays = 45\r\n\r\n"
                 b"[Sidebar]\r\nPosition = Right\r\n\r\n"
                 b"[Sound]\r\nClick = False\r\n\r\n")


# Histories off with a Days value out of range: the disabled box is not checked, and Apply keeps it.
STORED_OFF = STORED.replace(b"Annotation Histories = True", b"Annotation Histories = False")
APPLIED_OFF_BYTES = (b"[Language]\r\nIndex = 0\r\n\r\n"
                     b"[Mode]\r\nUse HID TPT = True\r\nScreen Lock Animation = True\r\nAuto Hide Cursor = True\r\n"
                     b"Annotation Histories = False\r\nDays = 400\r\n\r\n"
                     b"[Sidebar]\r\nPosition = Left\r\n\r\n"
                     b"[Sound]\r\nClick = False\r\n\r\n")


def click_item(s, dlg, control_id, dx=None):
    it = s.item(dlg, control_id)
    assert it is not None, f"no control {control_id}"
    x = it.left + dx if dx is not None else it.center[0]
    s.click(x, it.center[1])
    return it


def choose_language(s, dlg, key):
    """Opens the language list with a click and picks its first (Home) or last (End) entry."""
    click_item(s, dlg, 1000)
    s.wait_for(lambda: (w := s.find_window("ComboLBox", 1)) and w.visible, timeout=10, what="the language list")
    s.key(key)
    s.key("Return")


def open_dialog(s):
    # A host the dialog starts inherits the debug log switch: its start-up can be waited for.
    s.wait_window(DLG, starting=s.start(CFG, env=dict(ENV, SCRIBORA_DEBUG_LOG="1")))
    dlg = s.wait_for(lambda: (w := s.find_window(DLG)) and w.visible and w, timeout=30, what="the dialog")
    time.sleep(0.5)
    return dlg


def dialog(s, cfg, history, before):
    cfg.write_bytes(STORED)
    dlg = open_dialog(s)
    s.screenshot("cfg-dialog.png")
    # The stored values, read by the configurator's rules.
    assert s.item(dlg, 1002).check == 1          # "TRUE"
    assert s.item(dlg, 1013).check == 1          # "no" is not "False"
    assert s.item(dlg, 1007).check == 1 and s.item(dlg, 1006).check == 0  # "left": second button
    assert s.item_text(dlg, 1016) == "400"
    assert s.item(dlg, 1016).enabled
    assert s.item(dlg, 1014).check == 0
    assert not s.item(dlg, 1005).visible
    assert s.window_text(dlg) == "Scribora Configurator"

    # Check boxes follow real clicks.
    click_item(s, dlg, 1004, dx=7)
    s.wait_for(lambda: s.item(dlg, 1004).check == 0, what="Auto-Hide Cursor cleared")

    # The expand button shows the sidebar group and its pictures; the dialog ends 10 pixels (and
    # its frame) below Cancel.
    collapsed = s.find_window(DLG)
    click_item(s, dlg, 1011)
    s.wait_for(lambda: s.item(dlg, 1005).visible, what="sidebar group shown")
    expanded = s.find_window(DLG)
    cancel = s.item(dlg, 1020)
    assert expanded.bottom > collapsed.bottom
    assert cancel.bottom + 10 <= expanded.bottom <= cancel.bottom + 10 + 8, (cancel, expanded)
    frame = s.item(dlg, 1008)
    shot = s.wait_for(lambda: (p := s.screenshot("cfg-expanded.png")) and
                      s.pixel(p, *frame.center) == (0x30, 0x40, 0x5A) and p, what="sidebar picture")
    assert shot

    # Days 400: Apply refuses it with the standard prompt and writes nothing.
    click_item(s, dlg, 1019)
    prompt = s.wait_window("#32770", timeout=10)
    assert prompt.visible
    s.screenshot("cfg-days-refused.png")
    s.key("Return")
    assert s.wait_gone("#32770", timeout=10), "the prompt stayed"
    assert cfg.read_bytes() == STORED, "a refused Apply changed the file"
    assert s.find_window(DLG, timeout=1) is not None

    # Arabic: the dialog turns right to left and picks the second sidebar button.
    apply_before, days_before, cancel_before = s.item(dlg, 1019), s.item(dlg, 1016), s.item(dlg, 1020)
    choose_language(s, dlg, "End")
    s.wait_for(lambda: s.item(dlg, 0).exstyle & WS_EX_LAYOUTRTL, what="right-to-left layout")
    assert s.window_text(dlg) == "إعدادات Scribora", s.window_text(dlg)
    assert s.item(dlg, 1007).check == 1 and s.item(dlg, 1006).check == 0
    assert s.item(dlg, 1019).exstyle & WS_EX_LAYOUTRTL
    # Days, Apply and Cancel move to their mirrored places (the frame is as wide on both sides).
    whole = s.item(dlg, 0)
    for cid, before_rtl in ((1019, apply_before), (1016, days_before), (1020, cancel_before)):
        now = s.item(dlg, cid)
        mirrored = (whole.left + whole.right - before_rtl.right, whole.left + whole.right - before_rtl.left)
        assert (now.left, now.right) == mirrored, (cid, now, before_rtl, whole)
    s.screenshot("cfg-arabic.png")

    # Back to English: left to right, first sidebar button.
    choose_language(s, dlg, "Home")
    s.wait_for(lambda: not (s.item(dlg, 0).exstyle & WS_EX_LAYOUTRTL), what="left-to-right layout")
    assert s.item(dlg, 1006).check == 1 and s.item(dlg, 1007).check == 0
    back = s.item(dlg, 1019)
    assert (back.left, back.right) == (apply_before.left, apply_before.right), (back, apply_before)

    # A second start only brings the first dialog forward: put another program in front first.
    s.wait_window(TARGET, starting=s.start("clicktarget.exe"))
    target = s.wait_for(lambda: (t := s.find_window(TARGET, 1)) and t.visible and t, timeout=20,
                        what="the click target")
    s.click((target.left + target.right) // 2, (target.top + target.bottom) // 2)
    s.wait_for(lambda: (f := s.foreground()) and f[1] == TARGET, timeout=10, what="the click target in front")
    code, _ = s.run(CFG, env=ENV, timeout=30)
    assert code == 0
    assert s.count_windows(DLG) == 1
    s.wait_for(lambda: (f := s.foreground()) and f[0] == dlg.hwnd, timeout=10,
               what="the first dialog brought forward by the second start")
    s.post(target, WM_CLOSE)
    assert s.wait_gone(TARGET, timeout=10)

    # Days 45, start with Windows on, then Apply with the real host running.
    click_item(s, dlg, 1016)
    s.key("End")
    for _ in range(5):
        s.key("BackSpace")
    s.type_text("45")
    click_item(s, dlg, 1014, dx=7)
    s.wait_for(lambda: s.item(dlg, 1014).check == 1, what="start-up box checked")

    old_host = s.wait_window(HOST, timeout=30, starting=s.start("Scribora.exe"))
    s.wait_window(BOARD, timeout=30)  # the host has loaded its profile and shows the board
    restarted = s.host_logs_now()
    click_item(s, dlg, 1019)
    assert s.wait_gone(DLG, timeout=20), "a direct Apply did not close the dialog"
    assert cfg.read_bytes() == APPLIED_BYTES, cfg.read_bytes()
    assert s.reg_query(RUN_KEY, RUN_VALUE) == autorun_entry(s)
    new_host = s.wait_for(lambda: (w := s.find_window(HOST, timeout=1)) and w.hwnd != old_host.hwnd and w,
                          timeout=30, what="a new host")
    assert new_host.hwnd != old_host.hwnd

    # The new host runs with histories on: a drawing leaves a history picture. Its hot keys work
    # once its start-up is done.
    s.wait_host_started(restarted)
    s.key("ctrl+F5")
    s.wait_for(lambda: (w := s.find_window(LAYER, timeout=1)) and w.visible, timeout=20, what="captured screen")
    s.wait_in_front(LAYER, [(550, 500)])  # the layer takes the front after its start timer
    plain = s.pixel(s.screenshot("cfg-frozen.png"), 550, 500)
    s.drag([(x, 500) for x in range(400, 700, 15)])
    s.wait_for(lambda: s.pixel(s.screenshot("cfg-inked.png"), 550, 500) != plain, timeout=20, what="ink")
    s.key("ctrl+F5")
    new = s.wait_for(lambda: (n := set(history.glob("*.jpg")) - before) and n, timeout=20, what="a history picture")
    assert len(new) == 1 and re.fullmatch(r"\d{14}\.jpg", next(iter(new)).name), new
    assert s.wait_gone(LAYER, timeout=20)
    s.post(new_host, WM_CLOSE)
    assert s.wait_gone(HOST, timeout=20), "the new host did not close"
    print("dialog and apply with the host: passed")


def histories_off_keeps_days(s, cfg):
    cfg.write_bytes(STORED_OFF)
    dlg = open_dialog(s)
    assert s.item_text(dlg, 1016) == "400"
    assert not s.item(dlg, 1016).enabled
    # No host runs: a direct Apply writes the file and closes the dialog, without a prompt.
    click_item(s, dlg, 1019)
    if not s.wait_gone(DLG, timeout=20):
        s.screenshot("cfg-days-off-refused.png")
        raise AssertionError("Apply refused Days in its disabled box")
    assert cfg.read_bytes() == APPLIED_OFF_BYTES, cfg.read_bytes()
    print("histories off keeps Days: passed")


def hung_host(s, cfg):
    stub = s.start("cfg_stub_host.exe")
    s.wait_window(HOST, timeout=30, starting=stub)
    dlg = open_dialog(s)
    t0 = time.monotonic()
    click_item(s, dlg, 1019)
    s.wait_for(lambda: stub.poll() is not None, timeout=10, what="the hung host ended")
    took = time.monotonic() - t0
    # 999 ms of waiting, then termination with exit code 1.
    assert stub.returncode == 1, stub.returncode
    assert 0.9 <= took <= 4.0, took
    print(f"hung host ended {took * 1000:.0f} ms after the click on Apply")
    host = s.wait_for(lambda: (w := s.find_window(HOST, timeout=1)) and
                      (s.program_path(w) or "").lower().endswith("\\scribora.exe") and w,
                      timeout=30, what="the real host started")
    assert s.wait_gone(DLG, timeout=20)
    s.post(host, WM_CLOSE)
    assert s.wait_gone(HOST, timeout=20)
    print("hung host: passed")


def main():
    with Session() as s, settings_prefix(s) as cfg:
        history = s.documents / "Scribora" / "History"
        before = set(history.glob("*.jpg")) if history.exists() else set()
        try:
            histories_off_keeps_days(s, cfg)
            dialog(s, cfg, history, before)
            hung_host(s, cfg)
        finally:
            s.stop_all()
            for f in (set(history.glob("*.jpg")) if history.exists() else set()) - before:
                f.unlink()
    print("3 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
