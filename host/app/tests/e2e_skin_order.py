"""The host with a skin module: the stand-in skin (built as a skin is) records its calls, so the
order in which the host gives the skin up at exit can be read back. The skin's tool bar, whose
code lives in the skin module, goes first; then the skin object; then the module.

On the way the stand-in's tool bar drives the profile's item tree only through the item interface,
as the skin does: it walks the tree, and real clicks on its cells select a group, start and end a
program item; a click elsewhere closes the open row."""

import shutil
import sys

from scribora_e2e import Session, check, win_path

MAIN = "Quorvik Interactive Board 1.0"
BAR = "ScriboraStandinSkinToolBar"
TARGET = "ScriboraClickTarget"
WM_CLOSE = 0x10
PROFILE = ("description = skinned\nskin = standin_skin.dll\n"
           "[SystemTool]\nitem = Group\nitem = Prog\nitem = Nothing\n"
           "[Group]\ndescription = a group\nitem = Prog\n"
           "[Prog]\ndescription = the click target\naction = clicktarget.exe\n"
           "[Nothing]\ndescription = makes no item\n")
# The walk, depth first: name, cell size, kind, children, enabled, selection, tooltip.
TREE = ["Tree 0 SystemTool 0x0 button items=2 enabled=1 selected=-1 tip=",
        "Tree 1 Group 32x32 button items=1 enabled=1 selected=-1 tip=a group",
        "Tree 2 Prog 32x32 button items=0 enabled=1 selected=-1 tip=the click target",
        "Tree 1 Prog 32x32 button items=0 enabled=1 selected=-1 tip=the click target"]


def main():
    with Session() as s:
        boards = s.documents / "e2e-skin"
        shutil.rmtree(boards, ignore_errors=True)
        boards.mkdir(parents=True)
        record = boards / "skin-calls.txt"
        skin = s.bin / "standin_skin.dll"
        check(skin.exists(), f"no stand-in skin at {skin}")
        profile = boards / "skinned.brd"
        # The skin is named by its full path in the Wine prefix: a copy beside the profile.
        shutil.copy(skin, boards / "standin_skin.dll")
        profile.write_text(PROFILE, encoding="utf-8")
        env = {"SCRIBORA_DEBUG_LOG": "1", "SCRIBORA_STANDIN_SKIN_LOG": win_path(record)}
        try:
            w = s.wait_window(MAIN, timeout=30, starting=s.start("Scribora.exe", win_path(profile), env=env))

            def calls():
                return record.read_text().split("\n") if record.exists() else []

            s.wait_for(lambda: "CreateToolBar" in calls(), timeout=20, what="the skin's tool bar")
            # The tool bar walks the tree while it is made, after the call is recorded.
            def walk():
                return [c for c in calls() if c.startswith("Tree ")]

            s.wait_for(lambda: len(walk()) >= len(TREE), timeout=10, what="the skin's walk of the tree")
            check(walk() == TREE, f"the tree as the skin walked it: {walk()}")

            # Real clicks on the stand-in's cells (42 pixels apart, 5 in from its corner).
            bar = s.wait_for(lambda: (b := s.find_window(BAR, 2)) and b.visible and b, timeout=20,
                             what="the stand-in's tool bar shown")

            def cell(i):
                return bar.left + 5 + 42 * i + 16, bar.top + 5 + 16

            def seen(line, what):
                s.wait_for(lambda: line in calls(), timeout=15, what=what)

            s.click(*cell(0))
            seen("Select 0 was -1 Group", "the group selected by a click")
            s.click(*cell(1))
            seen("Action Prog 1 active=1", "the program item's start")
            s.wait_window(TARGET, timeout=20)
            s.click(*cell(1))
            seen("Action Prog 1 active=0", "the program item's second click")
            check(s.wait_gone(TARGET, timeout=20), "the second click did not end the program")
            s.click(bar.right + 200, bar.bottom + 200)
            seen("Select -1", "the open row closed by a click elsewhere")
            s.post(w, WM_CLOSE)
            check(s.wait_gone(MAIN, timeout=20), "host did not end")
            s.wait_for(lambda: "Unload" in calls(), timeout=10, what="the skin module unloaded")
            got = [c for c in calls() if c]
            check(got[:2] == ["Load", "InitializeSkin"] and "CreateToolBar" in got, f"start-up calls: {got}")
            end = [c for c in got if c in ("ToolBar.Delete", "Release", "Unload")]
            # The last tool bar deleted before the skin object goes, the module unloaded last.
            check(end[-3:] == ["ToolBar.Delete", "Release", "Unload"], f"exit order: {got}")
            check(got.count("Load") == 1 and got.count("Unload") == 1, f"loaded more than once: {got}")
        finally:
            s.stop_all()
            shutil.rmtree(boards, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
