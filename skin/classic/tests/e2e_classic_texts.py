"""The classic bar's texts where the system's message font cannot be had: a plain Wine prefix, as a
user has one, with none of the fonts the test session adds (no Tahoma, no "MS Shell Dlg", no Arial
replacement). The Tools pop-up's entries show their descriptions and a button's tooltip shows its
text: dark text pixels on the white entries, light text pixels inside the tooltip's dark body.

The prefix is made here, beside the build's programs, with its own wineserver and virtual desktop
on the session's display, and goes at the end. Xvfb has no compositor: what the layered windows
draw shows opaque, text included."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from e2e_classic_pointer import BAR, SCREEN_H, TIP, Bar
from scribora_e2e import E2EError, Session, check


def wine(env, *args):
    subprocess.run(list(args), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def make_plain_prefix(prefix, env):
    """A new prefix with Wine's own set-up only, plus the virtual desktop the harness relies on
    for input (it changes no font)."""
    shutil.rmtree(prefix, ignore_errors=True)
    prefix.mkdir(parents=True)
    wine(env, "wineboot", "-i")
    wine(env, "wineserver", "-w")
    # Wine links Documents and the like to $HOME: this prefix keeps its own folders.
    for users in (prefix / "drive_c" / "users").iterdir():
        for link in users.iterdir():
            if link.is_symlink():
                link.unlink()
                link.mkdir()
    width, height = subprocess.run(["xdotool", "getdisplaygeometry"], env=env, check=True,
                                   stdout=subprocess.PIPE).stdout.decode().split()
    wine(env, "wine", "reg", "add", r"HKCU\Software\Wine\Explorer", "/v", "Desktop", "/d", "Default", "/f")
    wine(env, "wine", "reg", "add", r"HKCU\Software\Wine\Explorer\Desktops", "/v", "Default", "/d",
         f"{width}x{height}", "/f")
    wine(env, "wineserver", "-w")
    fonts = prefix / "drive_c" / "windows" / "Fonts"
    added = [f for f in ("tahoma.ttf", "marlett.ttf") if (fonts / f).exists()]
    check(not added, f"the plain prefix has the session's fonts: {added}")


def count(picture, predicate):
    return len(picture.points(predicate))


def dark(p):
    return max(p) < 128


def light(p):
    return min(p) > 128


def tools_popup_texts(s, bar):
    # The Tools list opens right of its button, 4 pixels higher; entry k is 45 high at a pitch of
    # 49, its icon (32 wide) 7 in, its text from 12 past the icon to the entry's right edge.
    s.click(*bar.button("tools"))
    bx, by = bar.button("tools", 0, 0)
    left, top = bx + 49 + 4, by - 4 + 4
    inside = (left + 90, top + 22)
    s.wait_for(lambda: s.grab(*inside, 1, 1).at(*inside) == (255, 255, 255), what="the Tools pop-up's first entry")
    for k in range(2):
        text = s.grab(left + 32 + 12, top + 49 * k + 5, 130 - 4, 45 - 10)
        n = count(text, dark)
        if n < 10:
            text.save(s.out_dir / f"classic-texts-entry{k}.ppm")
        check(n >= 10, f"entry {k} of the Tools pop-up shows no text ({n} dark pixels)")
    # A second click closes the list.
    s.click(*bar.button("tools"))


def tooltip_text(s, bar):
    # A rest on Select shows its description 22 pixels below the cursor; the body is near black
    # and the text light. The tooltip goes after three seconds: then the rest is tried again.
    at, away = bar.button("select"), bar.button("pen")

    def lit():
        w = s.find_window(TIP, timeout=1)
        if w is None or not w.visible or w.right - w.left <= 8 or w.bottom - w.top <= 8:
            return None
        inner = s.grab(w.left + 4, w.top + 4, w.right - w.left - 8, w.bottom - w.top - 8)
        n = count(inner, light)
        return (w, n) if n >= 10 else None

    last = None
    for _ in range(3):
        s.move(*away)
        s.move(*at)
        try:
            return s.wait_for(lit, timeout=12, what="the tooltip's text")
        except E2EError as e:
            last = e
            w = s.find_window(TIP, timeout=1)
            if w is not None:
                s.grab(w.left, w.top, max(1, w.right - w.left), max(1, w.bottom - w.top)).save(
                    s.out_dir / "classic-texts-tooltip.ppm")
    raise E2EError(f"no tooltip text: {last}")


def main():
    bin_dir = Path(os.environ["SCRIBORA_BUILD_BIN"])
    prefix = bin_dir.parent / "e2e-plain-prefix"
    env = dict(os.environ, WINEPREFIX=str(prefix), WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    try:
        make_plain_prefix(prefix, env)
        wine(env, "wineserver", "-p")
        os.environ["WINEPREFIX"] = str(prefix)
        with Session() as s:
            try:
                data = s.documents / "Scribora"
                data.mkdir(parents=True, exist_ok=True)
                (data / "ScriboraCfg.ini").write_text("[Language]\nIndex = 0\n", encoding="utf-8")
                s.start_host()
                w = s.wait_for(lambda: (lambda w: w if w and w.visible else None)(s.find_window(BAR, timeout=5)),
                               timeout=60, what="the classic tool bar shown")
                # The bar docks at the left edge a tenth down; its 30-pixel margin is cut there.
                check(w.left == 0 and w.top + 30 == SCREEN_H // 10, f"bar not where it docks: {w}")
                bar = Bar(s, (w.left, w.top + 30))
                tools_popup_texts(s, bar)
                tooltip_text(s, bar)
            except Exception:
                s.screenshot("e2e_classic_texts-failure.png")
                raise
    finally:
        wine(env, "wineserver", "-k")
        wine(env, "wineserver", "-w")
        shutil.rmtree(prefix, ignore_errors=True)
    print("2 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
