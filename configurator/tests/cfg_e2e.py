"""What the configurator's end-to-end tests share: names, the English user interface, and the
prefix made ready for a run: the settings file in Documents\\Scribora kept aside and put back, the
configurator's language choice and the start-up entry gone before and after."""

import contextlib

CFG = "ScriboraCfg.exe"
DLG = "Scribora Configurator Dialog"
HOST = "Quorvik Interactive Board 1.0"
RUN_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "Scribora Auto Start"
LANG_KEY = r"HKCU\Software\Scribora\ScriboraCfg"
# English user interface (language index 0) and the ANSI code page 1252.
ENV = {"LC_ALL": "C.UTF-8"}


def autorun_entry(s):
    """The start-up entry the configurator writes: the quoted host beside it, started in tray mode."""
    return '"' + s.windows_path(s.bin) + '\\Scribora.exe" /tray'


@contextlib.contextmanager
def settings_prefix(s):
    """Yields the path of the settings file. On the way out every program the session started is
    stopped first (a host still running could write the file again), then the file is put back as
    it was (or removed when there was none) and the registry entries are deleted."""
    cfg = s.documents / "Scribora" / "ScriboraCfg.ini"
    cfg.parent.mkdir(parents=True, exist_ok=True)
    saved = cfg.read_bytes() if cfg.exists() else None
    s.reg_delete(LANG_KEY)
    try:
        yield cfg
    finally:
        s.stop_all()
        s.reg_delete(RUN_KEY, RUN_VALUE)
        s.reg_delete(LANG_KEY)
        if saved is None:
            cfg.unlink(missing_ok=True)
        else:
            cfg.write_bytes(saved)
