"""The configurator's silent commands end to end: "/run:init" writes the six default keys
(and "/run:INIT", "/run:init " or another word write nothing); "/run:run_autorun" writes the
start-up entry with the quoted host path and " /tray", "/run:stop_autorun" deletes it."""

import re
import subprocess
import sys
import time

from scribora_e2e import Session

CFG = "ScriboraCfg.exe"
DLG = "Scribora Configurator Dialog"
HOST = "Quorvik Interactive Board 1.0"
LAYER = "LxFullscreenWnd"
RUN_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "Scribora Auto Start"
LANG_KEY = r"HKCU\Software\Scribora\ScriboraCfg"
WS_EX_LAYOUTRTL = 0x400000
WM_CLOSE = 0x0010
# English user interface (language index 0) and the ANSI code page 1252.
ENV = {"LC_ALL": "C.UTF-8"}

INIT_BYTES = (b"[Language]\r\nIndex = 0\r\n\r\n"
              b"[Mode]\r\nUse HID TPT = True\r\nAuto Hide Cursor = True\r\nScreen Lock Animation = True\r\n\r\n"
              b"[Sidebar]\r\nPosition = Right\r\n\r\n"
              b"[Sound]\r\nClick = False\r\n\r\n")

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


def windows_path(s, path):
    return subprocess.run(["winepath", "-w", str(path)], env=s.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=True).stdout.decode("utf-8").strip()


def reg_delete(s, key, value=None):
    args = ["wine", "reg", "delete", key] + (["/v", value] if value else []) + ["/f"]
    subprocess.run(args, env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def commands(s, cfg):
    cfg.unlink(missing_ok=True)
    for word in ("/run:INIT", "/run:init ", "/run:nothing"):
        code, _ = s.run(CFG, word, env=ENV)
        assert code == 0 and not cfg.exists(), f"{word!r} wrote the settings file"
    code, _ = s.run(CFG, "/run:init", env=ENV)
    assert code == 0
    assert cfg.read_bytes() == INIT_BYTES, cfg.read_bytes()

    expected = '"' + windows_path(s, s.bin) + '\\Scribora.exe" /tray'
    s.run(CFG, "/run:run_autorun", env=ENV)
    assert s.reg_query(RUN_KEY, RUN_VALUE) == expected, s.reg_query(RUN_KEY, RUN_VALUE)
    s.run(CFG, "/run:stop_autorun", env=ENV)
    assert s.reg_query(RUN_KEY, RUN_VALUE) is None, "stop_autorun left the entry"
    print("commands: passed")


def main():
    with Session() as s:
        cfg = s.documents / "Scribora" / "ScriboraCfg.ini"
        cfg.parent.mkdir(parents=True, exist_ok=True)
        saved = cfg.read_bytes() if cfg.exists() else None
        reg_delete(s, LANG_KEY)
        try:
            commands(s, cfg)
        finally:
            reg_delete(s, RUN_KEY, RUN_VALUE)
            reg_delete(s, LANG_KEY)
            if saved is None:
                cfg.unlink(missing_ok=True)
            else:
                cfg.write_bytes(saved)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
