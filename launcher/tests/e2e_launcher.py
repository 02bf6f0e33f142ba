"""The launcher runs its command-line tail: the harness's click target by its full path, the same
program copied to a folder and name in Hangul (outside the ANSI code page of the session), and
nothing at all without a tail."""

import shutil
import subprocess
import sys
import time

from scribora_e2e import Session

TARGET = "ScriboraClickTarget"
# Wine's ANSI code page follows the locale: 1252 here, which has no Hangul.
ENV = {"LC_ALL": "C.UTF-8"}


def windows_path(session, path):
    out = subprocess.run(["winepath", "-w", str(path)], env=session.env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True).stdout.decode("utf-8")
    return out.strip()


def launch(s, *tail):
    """Runs the launcher to its end. Its output goes nowhere: a program it starts inherits the
    output, and a pipe would stay open for as long as that program runs."""
    r = subprocess.run(["wine", str(s.bin / "Trigora.exe"), *tail], env=dict(s.env, **ENV),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return r.returncode


def started_from(s, expected):
    w = s.wait_window(TARGET)
    path = s.program_path(w)
    assert path is not None and path.lower() == expected.lower(), f"started {path!r}, expected {expected!r}"
    s.post(w, 0x0010)  # WM_CLOSE
    assert s.wait_gone(TARGET), "click target did not close"


def main():
    with Session() as s:
        assert s.count_windows(TARGET) == 0

        # Without a tail: nothing starts.
        code = launch(s)
        assert code == 0, code
        time.sleep(1.0)
        assert s.count_windows(TARGET) == 0, "the launcher started something without a tail"

        # The click target by its full path, with an argument.
        target = windows_path(s, s.bin / "clicktarget.exe")
        code = launch(s, target, "first")
        assert code == 0, code
        started_from(s, target)

        # The same program in a folder and under a name in Hangul, beside the libraries it needs.
        folder = s.prefix / "drive_c" / "한글폴더"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        shutil.copy(s.bin / "clicktarget.exe", folder / "클릭대상.exe")
        for dll in s.bin.glob("*.dll"):
            shutil.copy(dll, folder / dll.name)
        try:
            hangul = "C:\\한글폴더\\클릭대상.exe"
            code = launch(s, hangul, "둘째")
            assert code == 0, code
            started_from(s, hangul)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print("3 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
