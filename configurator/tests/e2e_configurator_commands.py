"""The configurator's silent commands end to end: "/run:init" writes the six default keys
(and "/run:INIT", "/run:init " or another word write nothing); "/run:run_autorun" writes the
start-up entry with the quoted host path and " /tray", "/run:stop_autorun" deletes it."""

import sys

from cfg_e2e import CFG, ENV, RUN_KEY, RUN_VALUE, autorun_entry, settings_prefix
from scribora_e2e import Session

INIT_BYTES = (b"[Language]\r\nIndex = 0\r\n\r\n"
              b"[Mode]\r\nUse HID TPT = True\r\nAuto Hide Cursor = True\r\nScreen Lock Animation = True\r\n\r\n"
              b"[Sidebar]\r\nPosition = Right\r\n\r\n"
              b"[Sound]\r\nClick = False\r\n\r\n")


def commands(s, cfg):
    cfg.unlink(missing_ok=True)
    for word in ("/run:INIT", "/run:init ", "/run:nothing"):
        code, _ = s.run(CFG, word, env=ENV)
        assert code == 0 and not cfg.exists(), f"{word!r} wrote the settings file"
    code, _ = s.run(CFG, "/run:init", env=ENV)
    assert code == 0
    assert cfg.read_bytes() == INIT_BYTES, cfg.read_bytes()

    expected = autorun_entry(s)
    s.run(CFG, "/run:run_autorun", env=ENV)
    assert s.reg_query(RUN_KEY, RUN_VALUE) == expected, s.reg_query(RUN_KEY, RUN_VALUE)
    s.run(CFG, "/run:stop_autorun", env=ENV)
    assert s.reg_query(RUN_KEY, RUN_VALUE) is None, "stop_autorun left the entry"
    print("commands: passed")


def main():
    with Session() as s, settings_prefix(s) as cfg:
        commands(s, cfg)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
