#!/usr/bin/env python3
"""Draws the host program's pictures: the application icon, the eleven tool cursors and the three
cursors of the captured screen, the screen-lock mark (64 x 55, magenta around it), the splash
picture (297 x 297, pure magenta outside the splash shape so the window region cuts it away) and
the new-page background pictures that are installed beside the program.

    make_host_resources.py <resource-folder> <newpage-folder>

Python standard library only; every picture is drawn from code, so the build needs no binary
files in the repository.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

MAGENTA = (255, 0, 255)


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP file; pixel(x, y) gives (r, g, b) with y counted from the top."""
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def png(width, height, pixel):
    """An RGB PNG file."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def dib32_with_mask(size, pixel):
    """The image part of an icon or cursor entry: a 32-bit DIB (double height) and its AND mask.
    pixel(x, y) gives (r, g, b, a)."""
    xor = bytearray()
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row_mask = bytearray(mask_row)
        for x in range(size):
            r, g, b, a = pixel(x, y)
            xor += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def icon_file(images, cursor_hotspot=None):
    """An .ico (or .cur with a hot spot) file of several square images [(size, pixel)]."""
    kind = 2 if cursor_hotspot else 1
    blobs = [(size, dib32_with_mask(size, pixel)) for size, pixel in images]
    out = struct.pack("<HHH", 0, kind, len(blobs))
    offset = 6 + 16 * len(blobs)
    for size, blob in blobs:
        if cursor_hotspot:
            p1, p2 = cursor_hotspot
        else:
            p1, p2 = 1, 32
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, p1, p2, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blob for _, blob in blobs)


def app_icon_pixel(size):
    # A white board with a blue frame and a red stroke across it.
    def pixel(x, y):
        s = size
        if x < 1 or y < 1 or x >= s - 1 or y >= s - 1:
            return (0, 0, 0, 0)
        if x < 3 or y < 3 or x >= s - 3 or y >= s - 3:
            return (30, 80, 170, 255)
        if abs(y - (s * 0.75 - x * 0.5)) < max(1.0, s / 16):
            return (210, 30, 40, 255)
        return (250, 250, 250, 255)
    return pixel


# Cursor shapes by resource number: a tool-coloured circle with a dot, or a pen tip.
CURSORS = {
    133: ((0, 0, 0), "pen"), 134: ((230, 200, 0), "pen"), 135: ((0, 0, 0), "cross"),
    136: ((120, 120, 120), "circle"), 137: ((0, 0, 0), "arrow"), 138: ((40, 40, 200), "pen"),
    147: ((200, 60, 60), "circle"), 148: ((60, 160, 60), "pen"), 149: ((60, 60, 200), "cross"),
    150: ((140, 70, 20), "pen"), 151: ((90, 0, 120), "circle"),
}


def cursor_pixel(colour, shape):
    def pixel(x, y):
        if shape == "arrow":
            inside = x <= y and x + y // 2 < 16 and y < 20
            edge = inside and (x == 0 or x == y or x + y // 2 >= 15 or y == 19)
        elif shape == "cross":
            inside = (abs(x - 16) <= 1 and y < 32) or (abs(y - 16) <= 1 and x < 32)
            edge = False
        elif shape == "circle":
            d = math.hypot(x - 16, y - 16)
            inside = 9 <= d <= 12
            edge = False
        else:  # pen: a diagonal tip from the hot spot (0, 0)
            inside = abs(x - y) <= 2 and x < 20 and y < 20
            edge = inside and abs(x - y) == 2
        if not inside:
            return (0, 0, 0, 0)
        r, g, b = (255, 255, 255) if edge else colour
        return (r, g, b, 255)
    return pixel


# The captured screen's cursors: the touch device, the stylus, and an invisible one.
LAYER_CURSORS = {207: ((20, 120, 200), "cross"), 214: ((20, 20, 20), "pen"), 212: (None, "none")}


def layer_cursor_pixel(colour, shape):
    if shape == "none":
        return lambda x, y: (0, 0, 0, 0)
    return cursor_pixel(colour, shape)


def lock_mark_pixel(x, y):
    # A padlock on the magenta key colour (64 x 55).
    if 22 <= x <= 41 and 6 <= y <= 26 and not (26 <= x <= 37 and 10 <= y <= 26):
        return (90, 90, 90)      # shackle
    if 14 <= x <= 49 and 24 <= y <= 50:
        return (205, 160, 30)    # body
    return MAGENTA


def close_button_pixel(x, y):
    # Two 32 x 32 red crosses on a clear ground (premultiplied BGRA): the pressed button (left,
    # bright) and the normal one (right, paler).
    u, v = x % 32, y
    pressed = x < 32
    on_cross = 6 <= u <= 25 and 6 <= v <= 25 and (abs(u - v) <= 2 or abs(u + v - 31) <= 2)
    ring = 13 * 13 <= (u - 15.5) ** 2 + (v - 15.5) ** 2 <= 15 * 15
    if on_cross or ring:
        a = 255 if pressed else 200
        red = 235 if pressed else 200
        return (0, 0, red * a // 255, a)
    return (0, 0, 0, 0)


def bmp32(width, height, pixel):
    # A bottom-up 32-bit DIB; pixel gives (blue, green, red, alpha).
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        for x in range(width):
            rows += bytes(pixel(x, y))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + header + bytes(rows)


def hotspot(shape):
    return (16, 16) if shape in ("cross", "circle") else (0, 0)


def splash_pixel(x, y):
    # A rounded card; everything outside it is the magenta key colour.
    w = h = 297
    radius = 36
    cx = min(max(x, radius), w - 1 - radius)
    cy = min(max(y, radius), h - 1 - radius)
    if math.hypot(x - cx, y - cy) > radius:
        return MAGENTA
    if y < 100:
        t = y / 100
        return (int(30 + 40 * t), int(80 + 50 * t), int(170 + 40 * t))
    if 100 <= y < 104:
        return (210, 30, 40)
    return (245, 245, 245)


def newpage_pictures():
    """(file name, bytes) of the installed new-page backgrounds."""
    w, h = 320, 240

    def lined(x, y):
        if y % 24 == 23:
            return (170, 200, 235)
        if x == 40:
            return (235, 150, 150)
        return (255, 255, 250)

    def grid(x, y):
        return (200, 215, 200) if x % 20 == 0 or y % 20 == 0 else (250, 255, 250)

    def staff(x, y):
        return (60, 60, 60) if (y % 60) in (20, 26, 32, 38, 44) else (255, 255, 255)

    return [("Lined.png", png(w, h, lined)), ("Grid.png", png(w, h, grid)), ("Staff.png", png(w, h, staff))]


def write(path, data):
    path = Path(path)
    if path.exists() and path.read_bytes() == data:
        return
    path.write_bytes(data)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    res, newpage = Path(argv[1]), Path(argv[2])
    res.mkdir(parents=True, exist_ok=True)
    newpage.mkdir(parents=True, exist_ok=True)
    write(res / "scribora.ico", icon_file([(32, app_icon_pixel(32)), (16, app_icon_pixel(16))]))
    for number, (colour, shape) in CURSORS.items():
        write(res / f"tool{number}.cur", icon_file([(32, cursor_pixel(colour, shape))], hotspot(shape)))
    for number, (colour, shape) in LAYER_CURSORS.items():
        write(res / f"tool{number}.cur", icon_file([(32, layer_cursor_pixel(colour, shape))], hotspot(shape)))
    write(res / "splash.bmp", bmp24(297, 297, splash_pixel))
    write(res / "lockmark.bmp", bmp24(64, 55, lock_mark_pixel))
    write(res / "closebutton.bmp", bmp32(64, 32, close_button_pixel))
    for name, data in newpage_pictures():
        write(newpage / name, data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
