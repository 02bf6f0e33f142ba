"""The host with a skin module: the stand-in skin (built as a skin is) records its calls, so the
order in which the host gives the skin up at exit can be read back. The skin's tool bar, whose
code lives in the skin module, goes first; then the skin object; then the module."""

import shutil
import sys

from scribora_e2e import E2EError, Session

MAIN = "Quorvik Interactive Board 1.0"
WM_CLOSE = 0x10


def win_path(p):
    parts = p.parts
    i = parts.index("drive_c")
    return "C:\\" + "\\".join(parts[i + 1:])


def check(cond, what):
    if not cond:
        raise E2EError(what)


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
        profile.write_text("description = skinned\nskin = standin_skin.dll\n", encoding="utf-8")
        env = {"SCRIBORA_DEBUG_LOG": "1", "SCRIBORA_STANDIN_SKIN_LOG": win_path(record)}
        try:
            s.start("Scribora.exe", win_path(profile), env=env)
            w = s.wait_window(MAIN, timeout=30)

            def calls():
                return record.read_text().split("\n") if record.exists() else []

            s.wait_for(lambda: "CreateToolBar" in calls(), timeout=20, what="the skin's tool bar")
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
