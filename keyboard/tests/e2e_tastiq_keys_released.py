"""A newcomer's session with Tastiq.exe under Wine, with real X input, leaves no key down in the
focused program: typing on the face; a face key held while keys of the physical keyboard go down
and up (the face key keeps its one press, repeats on and gets its one release; the physical keys
are never repeated by the keyboard); a modifier latched on the face while the other hand's key
goes down and up on the physical keyboard (the face's key, the left one, stays down until the face
sends it up, once); and the close button with Ctrl latched on the face (Ctrl is sent up once as the
keyboard ends). What the logger received is checked, not the system's key state; the logger tells
left from right."""

import contextlib
import ctypes
import os
import sys

from scribora_e2e import Session
from tastiq_e2e import CLOSE, OWNER, Logger, chars, clear_settings, click_on, held, key_point, start_keyboard

VK_A, VK_X = 0x41, 0x58
# Shift and Ctrl as the logger writes them: the key of their side.
VK_LSHIFT, VK_RSHIFT, VK_LCTRL, VK_RCTRL = 0xA0, 0xA1, 0xA2, 0xA3
# The physical keys pressed while the face key is held: xdotool's name and the key the logger sees.
PHYSICAL = [("Shift_L", VK_LSHIFT), ("Control_L", VK_LCTRL), ("x", VK_X)]


@contextlib.contextmanager
def no_autorepeat():
    """The display repeats no held key of its own while the block runs: every down the logger
    sees is one that was sent. The display's setting is given back afterwards."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    for name in ("XAutoRepeatOff", "XAutoRepeatOn", "XCloseDisplay"):
        getattr(x11, name).argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    assert display, "no display"
    x11.XAutoRepeatOff(display)
    x11.XSync(display, 0)
    try:
        yield
    finally:
        x11.XAutoRepeatOn(display)
        x11.XCloseDisplay(display)


def typing(s, log, kb):
    mark = log.mark()
    for name in ("q", "a"):
        click_on(s, kb, key_point(name))
    # The release of "a" comes after its character: it is waited for too, so that the checks
    # after this mark see only their own keys.
    log.wait_since(mark, lambda l: chars(l) == "qa" and f"up {VK_A:02X}" in l, "qa typed and released")


def held_with_physical_keys(s, log, kb):
    mark = log.mark()
    with held(s, kb, "a"):
        log.wait_since(mark, lambda l: f"down {VK_A:02X} 0" in l, "the face key's press")
        for name, vk in PHYSICAL:
            s.xdotool("keydown", name)
            log.wait_since(mark, lambda l, vk=vk: f"down {vk:02X} 0" in l, f"physical {name} down")
            s.xdotool("keyup", name)
            log.wait_since(mark, lambda l, vk=vk: f"up {vk:02X}" in l, f"physical {name} up")
        # The face key goes on repeating after them.
        repeats = log.since(mark).count(f"down {VK_A:02X} 1")
        log.wait_since(mark, lambda l: l.count(f"down {VK_A:02X} 1") > repeats, "the face key repeating on")
    lines = log.wait_since(mark, lambda l: f"up {VK_A:02X}" in l, "the face key's release")
    assert lines.count(f"up {VK_A:02X}") == 1, lines
    assert lines.count(f"down {VK_A:02X} 0") == 1, lines
    for name, vk in PHYSICAL:
        downs = [line for line in lines if line.startswith(f"down {vk:02X}")]
        assert downs == [f"down {vk:02X} 0"] and lines.count(f"up {vk:02X}") == 1, (name, lines)
    assert log.held() == [], (log.held(), log.since(mark))
    log.keeps_focus()


def other_hand_while_latched(s, log, kb):
    """The face's modifiers go down as the left keys. The right key pressed and released on the
    physical keyboard must not leave the face's left key down: it goes up once, by the face after
    the next face key where the right key's up leaves it down, or with the right key's up where the
    system reports the left key's down and up around the right key's (Wine does), and nothing is
    left held. The logger tells left from right, so a left key left down is seen."""
    for face, physical, left, right in (("Ctrl", "Control_R", VK_LCTRL, VK_RCTRL),
                                        ("Shift", "Shift_R", VK_LSHIFT, VK_RSHIFT)):
        mark = log.mark()
        click_on(s, kb, key_point(face))
        log.wait_since(mark, lambda l, left=left: f"down {left:02X} 0" in l, f"{face} latched, as the left key")
        s.xdotool("keydown", physical)
        log.wait_since(mark, lambda l, right=right: any(x.startswith(f"down {right:02X}") for x in l),
                       f"physical {physical} down")
        s.xdotool("keyup", physical)
        log.wait_since(mark, lambda l, right=right: f"up {right:02X}" in l, f"physical {physical} up")
        click_on(s, kb, key_point("a"))
        lines = log.wait_since(mark, lambda l, left=left: f"up {VK_A:02X}" in l and f"up {left:02X}" in l,
                               f"the face's left {face} up")
        assert lines.count(f"up {left:02X}") == 1, lines
        assert log.held() == [], (log.held(), lines)
    log.keeps_focus()


def close_with_ctrl_latched(s, log, kb, proc):
    mark = log.mark()
    click_on(s, kb, key_point("Ctrl"))
    log.wait_since(mark, lambda l: f"down {VK_LCTRL:02X} 0" in l, "Ctrl latched")
    click_on(s, kb, CLOSE)
    proc.wait(60)
    assert s.wait_gone(OWNER, 10)
    lines = log.wait_since(mark, lambda l: f"up {VK_LCTRL:02X}" in l, "Ctrl sent up")
    assert lines.count(f"up {VK_LCTRL:02X}") == 1, lines
    assert log.held() == [], log.held()


def main():
    with Session() as s, no_autorepeat():
        clear_settings(s)
        proc, kb = start_keyboard(s)
        log = Logger(s)
        typing(s, log, kb)
        held_with_physical_keys(s, log, kb)
        other_hand_while_latched(s, log, kb)
        close_with_ctrl_latched(s, log, kb, proc)
        s.screenshot("tastiq-keys-released.png")
    print("4 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
