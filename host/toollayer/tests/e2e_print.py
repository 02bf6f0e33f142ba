"""The print and save dialog end to end, with the real host and real X input: the screen is frozen
and drawn on, the tool bar's print item (enabled only while the screen is frozen) prints it, the
dialog shows the page in its preview, a second print adds a page and moves the preview on; Save to
File with a path typed into the file dialog writes two numbered JPEGs with the page's pixels and
closes the dialog; saving again over them asks first, and Cancel there and in the file dialog keeps
every page."""

import shutil
import subprocess
import sys

from scribora_e2e import Session, check, win_path

MAIN = "Quorvik Interactive Board 1.0"
TOOLBAR = "ScriboraDefaultToolBar"
LAYER = "LxFullscreenWnd"
DIALOG = "#32770"
RED = (255, 0, 0)


def profile_text():
    return ("description = print\n[SystemTool]\nitem = Sys.Print\n"
            "[Sys.Print]\ndescription = lang://MSG_ITEM_PRINT\n"
            "[HotKey]\nAcceleratorVirtualKey = 0x174:1:PenOrSelect\nPenOrSelect = Sys.Cmd.ToggleMode\n")


def pixels(png, left, top, right, bottom):
    """Every pixel of a rectangle of a picture as {(x, y): (r, g, b)}."""
    out = subprocess.run(["convert", str(png), "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                          "-depth", "8", "txt:-"], check=True, stdout=subprocess.PIPE).stdout.decode()
    result = {}
    for line in out.splitlines()[1:]:
        head, _, rest = line.partition(":")
        x, y = (int(v) for v in head.split(","))
        values = rest.split("(")[1].split(")")[0].split(",")
        result[(x + left, y + top)] = tuple(int(float(v)) for v in values[:3])
    return result


def reddish(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def main():
    with Session() as s:
        boards = s.documents / "e2e-print"
        shutil.rmtree(boards, ignore_errors=True)
        boards.mkdir(parents=True)
        profile = boards / "print.brd"
        profile.write_text(profile_text(), encoding="utf-8")
        try:
            run(s, boards, profile)
        finally:
            s.stop_all()
            shutil.rmtree(boards, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


def run(s, boards, profile):
    target = s.wait_window("ScriboraClickTarget", starting=s.start("clicktarget.exe"))
    cx, cy = target.center
    s.wait_for(lambda: s.pixel(s.screenshot("print-picture.png"), cx, cy) == RED, what="the known picture")

    s.start_host(win_path(profile))  # its hot keys work once it returns
    s.wait_window(MAIN, timeout=30)
    bar = s.wait_window(TOOLBAR, timeout=20)
    border = (bar.right - bar.left - (42 + 10)) // 2
    item = (bar.left + border + 26, bar.bottom - border - 26)

    s.key("ctrl+F5")
    s.wait_window(LAYER, timeout=20)
    s.wait_for(lambda: s.find_window(LAYER).visible, what="captured screen shown")
    s.wait_in_front(LAYER, [(cx, cy)])
    # Ink across the top of the red picture.
    ink_y = max(target.top + 8, cy - 30)
    left, right = max(target.left + 5, cx - 60), min(target.right - 5, cx + 60)
    s.drag([(x, ink_y) for x in range(left, right + 1, 10)])
    s.wait_for(lambda: max(s.pixel(s.screenshot("print-ink.png"), cx, ink_y)) < 90, timeout=30, what="ink")

    # The print item: the dialog opens with the page in its preview.
    s.click(*item)
    dialog = s.find_window_text(DIALOG, "Print", 20)
    check(dialog is not None, "no print dialog")
    s.wait_for(lambda: (w := s.find_window_text(DIALOG, "Print", 2)) and w.visible, what="the dialog shown")
    preview = s.item(dialog, 1011)
    scroll = s.item(dialog, 1007)
    check(scroll.enabled, "the scroll bar stays disabled with a page")

    def red_columns():
        shot = s.screenshot("print-preview.png")
        px = pixels(shot, preview.left + 2, preview.top + 2, preview.right - 2, scroll.top - 1)
        return sorted({x for (x, y), p in px.items() if reddish(p)})

    cols = s.wait_for(lambda: red_columns() or None, timeout=20, what="the page in the preview")
    middle = (preview.left + preview.right) // 2
    check(min(cols) < middle < max(cols) or abs((min(cols) + max(cols)) // 2 - middle) < 120,
          f"the first page is not in the middle slot: {min(cols)}..{max(cols)} vs {middle}")
    one_page = cols

    # A second print adds a page: it takes the middle, the first moves left.
    s.click(*item)
    s.wait_for(lambda: (c := red_columns()) and min(c) < min(one_page) - 40 and c, timeout=20,
               what="the second page in the middle and the first left of it")

    # Save to File: a path typed into the file dialog gives two numbered JPEGs.
    def click_item(control):
        it = s.item(dialog, control)
        s.click(*it.center)

    # The dialog lies over the frozen screen and takes the pointer there.
    it = s.item(dialog, 1010)
    under = s.under(*it.center)
    check(under == "Button", f"the window under Save to File is not the check box: {under}")
    click_item(1010)
    s.wait_for(lambda: s.item(dialog, 1010).check == 1, what="Save to File checked")
    check(not s.item(dialog, 1001).enabled, "the printer list stays enabled while saving to files")
    path = boards / "scan.jpg"

    def file_dialog():
        """Opens the file dialog and waits until it has the keyboard."""
        click_item(1009)
        box = s.find_window_text(DIALOG, "Save As", 20)
        check(box is not None, "no file dialog")
        s.wait_keyboard(box, what="the file dialog in front")

    def save_as(typed_path):
        file_dialog()
        s.key("ctrl+a")
        s.type_text(typed_path)
        s.key("Return")

    save_as(win_path(path))
    first, second = boards / "scan0000.jpg", boards / "scan0001.jpg"
    s.wait_for(lambda: first.exists() and second.exists(), timeout=30, what="scan0000.jpg and scan0001.jpg")
    s.wait_for(lambda: s.find_window_text(DIALOG, "Print", 1) is None, timeout=20,
               what="the dialog closing after the save")
    check(not (boards / "scan.jpg").exists(), "an unnumbered file was written")
    for f in (first, second):
        check(reddish(s.pixel(f, cx, cy + 25)), f"{f.name}: the picture's red is not at its place")
        check(max(s.pixel(f, cx, ink_y)) < 110, f"{f.name}: no ink where it was drawn")
    stamp = (first.stat().st_mtime_ns, second.stat().st_mtime_ns)

    # Saving over them asks; Cancel writes nothing and keeps both pages.
    s.click(*item)
    dialog = s.find_window_text(DIALOG, "Print", 20)
    check(dialog is not None, "no print dialog the second time")
    s.click(*item)
    s.wait_for(lambda: (c := red_columns()) and min(c) < min(one_page) - 40 and c, timeout=20,
               what="two pages in the preview again")
    click_item(1010)
    s.wait_for(lambda: s.item(dialog, 1010).check == 1, what="Save to File checked again")
    save_as(win_path(path))
    question = s.find_window_text(DIALOG, "Scribora", 20)
    check(question is not None, "no question before replacing scan0000.jpg")
    s.key("Escape")
    s.wait_for(lambda: s.find_window_text(DIALOG, "Scribora", 1) is None, what="the question closing")
    check(s.find_window_text(DIALOG, "Print", 2) is not None, "the dialog closed after Cancel")
    s.wait_for(lambda: (c := red_columns()) and min(c) < min(one_page) - 40 and c, timeout=20,
               what="both pages back in the preview")
    check((first.stat().st_mtime_ns, second.stat().st_mtime_ns) == stamp, "a file was replaced after Cancel")

    # Cancel in the file dialog keeps every page too.
    file_dialog()
    s.key("Escape")
    s.wait_for(lambda: s.find_window_text(DIALOG, "Save As", 1) is None, what="the file dialog closing")
    s.wait_for(lambda: (c := red_columns()) and min(c) < min(one_page) - 40 and c, timeout=20,
               what="both pages still in the preview")

    # Cancel closes the dialog.
    click_item(1008)
    s.wait_for(lambda: s.find_window_text(DIALOG, "Print", 1) is None, what="the dialog closing")
    s.key("ctrl+F5")
    check(s.wait_gone(LAYER, timeout=20), "the captured screen did not close")


if __name__ == "__main__":
    sys.exit(main())
