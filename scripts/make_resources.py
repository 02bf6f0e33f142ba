#!/usr/bin/env python3
"""Draws the suite's bitmaps, icons, cursors, PNG images and sounds from small descriptions.

    make_resources.py SPEC.json OUTDIR [--depfile FILE]

writes into OUTDIR one file per resource, <stem>.rc naming them by id, and <stem>.h with the ids
(<stem> is the description file's name without .json). Standard library only.

A spec:
    {
      "drawings": {"dot": {...drawing...}, "arrow": "drawings/arrow.json", "pen": "stock:pen"},
      "resources": [
        {"kind": "icon",   "symbol": "IDI_APP",   "id": 101, "drawing": "dot", "sizes": [16, 32, 48]},
        {"kind": "cursor", "symbol": "IDC_PEN",   "id": 102, "drawing": "pen", "sizes": [32, 48],
         "hotspot": [0.0, 1.0]},
        {"kind": "bitmap", "symbol": "IDB_DOT",   "id": 103, "drawing": "dot", "size": [24, 16], "bits": 24},
        {"kind": "bitmap", "symbol": "IDB_TOOL",  "id": 106, "drawing": "dot", "size": [16, 16], "bits": 8},
        {"kind": "png",    "symbol": "IDP_DOT",   "id": 104, "drawing": "dot", "size": [20, 20]},
        {"kind": "wave",   "symbol": "IDW_CLICK", "id": 105, "sound": "stock:click"}
      ]
    }
A drawing path is relative to the description file; "stock:NAME" is platform/resources/drawings/NAME.json.
A drawing: {"background": "#RRGGBB[AA]", "shapes": [...]} in unit coordinates (0..1 across the
image, y downwards); shapes, painted in order:
    {"rect":    [x0, y0, x1, y1], "fill": colour, "stroke": colour, "width": w}
    {"ellipse": [x0, y0, x1, y1], "fill": colour, "stroke": colour, "width": w}
    {"polygon": [[x, y], ...], "fill": colour}
    {"line":    [[x, y], ...], "stroke": colour, "width": w}
A sound: {"rate": 22050, "tones": [{"freq": Hz (0 for noise), "ms": n, "amp": 0..1, "decay": k}]}.

Resource kinds: bitmap (8, 24 or 32 bits; 32-bit pixels are premultiplied BGRA, rows bottom-up;
8-bit pixels index a 64-colour table, the cube of the levels 0, 85, 170 and 255 per channel, each
pixel over white taking the nearest level),
icon and cursor (one file holding every size, 32-bit with an AND mask; the cursor hotspot is a
fraction of the image), png (RGBA), wave (16-bit mono PCM). In the .rc: BITMAP, ICON, CURSOR,
PNG (custom type "PNG") and WAVE.
"""

import argparse
import json
import math
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
STOCK = os.path.join(os.path.dirname(HERE), "platform", "resources", "drawings")
KINDS = {"bitmap": ("BITMAP", ".bmp"), "icon": ("ICON", ".ico"), "cursor": ("CURSOR", ".cur"),
         "png": ("PNG", ".png"), "wave": ("WAVE", ".wav")}


class SpecError(Exception):
    pass


# ---- drawing ----------------------------------------------------------------------------------

def parse_colour(text):
    if not isinstance(text, str) or not re.fullmatch(r"#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})", text):
        raise SpecError(f"colour {text!r} is not #RRGGBB or #RRGGBBAA")
    v = [int(text[i:i + 2], 16) for i in range(1, len(text), 2)]
    return (v[0], v[1], v[2], v[3] if len(v) == 4 else 255)


def _inside_polygon(px, py, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def _segment_distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def _shape_tests(shape, w, h):
    """Yields (colour, inside(x, y), bounds) for the fill and the stroke of one shape, in pixels."""
    scale = min(w, h)
    width = float(shape.get("width", 0.05)) * scale
    if "rect" in shape or "ellipse" in shape:
        key = "rect" if "rect" in shape else "ellipse"
        x0, y0, x1, y1 = (float(v) for v in shape[key])
        x0, x1, y0, y1 = x0 * w, x1 * w, y0 * h, y1 * h
        if key == "rect":
            def inside(x, y, a=0.0):
                return x0 + a <= x <= x1 - a and y0 + a <= y <= y1 - a
        else:
            cx, cy, rx, ry = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2

            def inside(x, y, a=0.0):
                if rx - a <= 0 or ry - a <= 0:
                    return False
                return ((x - cx) / (rx - a)) ** 2 + ((y - cy) / (ry - a)) ** 2 <= 1.0
        bounds = (x0, y0, x1, y1)
        if "fill" in shape:
            yield parse_colour(shape["fill"]), inside, bounds
        if "stroke" in shape:
            yield parse_colour(shape["stroke"]), (lambda x, y: inside(x, y) and not inside(x, y, width)), bounds
    elif "polygon" in shape:
        pts = [(float(x) * w, float(y) * h) for x, y in shape["polygon"]]
        if len(pts) < 3:
            raise SpecError("a polygon needs three points")
        bounds = (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))
        yield parse_colour(shape.get("fill", "#000000")), (lambda x, y: _inside_polygon(x, y, pts)), bounds
    elif "line" in shape:
        pts = [(float(x) * w, float(y) * h) for x, y in shape["line"]]
        if len(pts) < 2:
            raise SpecError("a line needs two points")
        half = width / 2
        bounds = (min(p[0] for p in pts) - half, min(p[1] for p in pts) - half,
                  max(p[0] for p in pts) + half, max(p[1] for p in pts) + half)

        def on_line(x, y):
            return any(_segment_distance(x, y, pts[i], pts[i + 1]) <= half for i in range(len(pts) - 1))
        yield parse_colour(shape.get("stroke", "#000000")), on_line, bounds
    else:
        raise SpecError(f"unknown shape {sorted(shape)}")


def render(drawing, w, h):
    """Straight-alpha RGBA rows, top row first, each pixel a 4-tuple of ints."""
    if not isinstance(drawing, dict):
        raise SpecError("a drawing is an object")
    bg = [float(c) for c in parse_colour(drawing.get("background", "#00000000"))]
    pixels = [[list(bg) for _ in range(w)] for _ in range(h)]
    ss = 4 if max(w, h) <= 64 else 2
    offsets = [(i + 0.5) / ss for i in range(ss)]
    for shape in drawing.get("shapes", []):
        for colour, inside, (bx0, by0, bx1, by1) in _shape_tests(shape, w, h):
            sa = colour[3] / 255.0
            for y in range(max(0, int(by0) - 1), min(h, int(math.ceil(by1)) + 1)):
                for x in range(max(0, int(bx0) - 1), min(w, int(math.ceil(bx1)) + 1)):
                    hits = sum(1 for oy in offsets for ox in offsets if inside(x + ox, y + oy))
                    if not hits:
                        continue
                    a = sa * hits / (ss * ss)
                    p = pixels[y][x]
                    da = p[3] / 255.0
                    out_a = a + da * (1 - a)
                    for c in range(3):
                        p[c] = (colour[c] * a + p[c] * da * (1 - a)) / out_a if out_a else 0.0
                    p[3] = out_a * 255.0
    return [[tuple(int(round(min(255.0, max(0.0, v)))) for v in p) for p in row] for row in pixels]


# ---- file formats -----------------------------------------------------------------------------

def _dib_rows_bgra(rows, premultiply):
    out = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            if premultiply:
                r, g, b = (r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255
            out += bytes((b, g, r, a))
    return bytes(out)


CUBE_LEVELS = (0, 85, 170, 255)


def _over_white(r, g, b, a):
    return tuple((c * a + 255 * (255 - a) + 127) // 255 for c in (r, g, b))


def _cube_index(r, g, b):
    """The index of the nearest colour of the 64-colour table (blue fastest, red slowest)."""
    def level(c):
        return min(range(4), key=lambda i: abs(CUBE_LEVELS[i] - c))
    return level(r) * 16 + level(g) * 4 + level(b)


def bmp_bytes(rows, bits):
    h, w = len(rows), len(rows[0])
    colours = b""
    if bits == 8:
        stride = (w + 3) & ~3
        data = bytearray()
        for row in reversed(rows):
            line = bytes(_cube_index(*_over_white(*p)) for p in row)
            data += line + bytes(stride - len(line))
        data = bytes(data)
        colours = b"".join(bytes((CUBE_LEVELS[i % 4], CUBE_LEVELS[i // 4 % 4], CUBE_LEVELS[i // 16], 0))
                           for i in range(64))  # RGBQUAD: blue, green, red, reserved
    elif bits == 32:
        data = _dib_rows_bgra(rows, premultiply=True)
    else:
        stride = (w * 3 + 3) & ~3
        data = bytearray()
        for row in reversed(rows):
            line = bytearray()
            for p in row:  # over white, as a 24-bit picture has no alpha
                line += bytes(_over_white(*p)[::-1])
            data += line + bytes(stride - len(line))
        data = bytes(data)
    used = len(colours) // 4
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2835, 2835, used, used)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(colours) + len(data), 0, 0,
                         14 + len(info) + len(colours))
    return header + info + colours + data


def icon_bytes(images, cursor_hotspots=None):
    """images: list of RGBA rows per size; cursor_hotspots: (x, y) per image for a cursor."""
    count = len(images)
    directory = struct.pack("<HHH", 0, 2 if cursor_hotspots else 1, count)
    blobs = []
    for rows in images:
        h, w = len(rows), len(rows[0])
        xor = _dib_rows_bgra(rows, premultiply=False)
        mask_stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            line = bytearray(mask_stride)
            for x, p in enumerate(row):
                if p[3] == 0:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += line
        info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blobs.append(info + xor + bytes(mask))
    offset = 6 + 16 * count
    entries = b""
    for i, (rows, blob) in enumerate(zip(images, blobs)):
        h, w = len(rows), len(rows[0])
        if cursor_hotspots:
            field1, field2 = cursor_hotspots[i]
        else:
            field1, field2 = 1, 32  # planes, bits
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, field1, field2, len(blob), offset)
        offset += len(blob)
    return directory + entries + b"".join(blobs)


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_bytes(rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            _png_chunk(b"IDAT", zlib.compress(raw, 9)) + _png_chunk(b"IEND", b""))


def wave_bytes(sound):
    rate = int(sound.get("rate", 22050))
    if not 8000 <= rate <= 96000:
        raise SpecError(f"sample rate {rate} is out of 8000..96000")
    samples = []
    seed = 12345
    for tone in sound.get("tones", []):
        freq, ms = float(tone.get("freq", 0)), float(tone.get("ms", 20))
        amp, decay = float(tone.get("amp", 0.5)), float(tone.get("decay", 0))
        n = int(rate * ms / 1000)
        ramp = max(1, rate // 1000)  # 1 ms fades keep the edges from clicking twice
        for i in range(n):
            t = i / rate
            if freq > 0:
                v = math.sin(2 * math.pi * freq * t)
            else:
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                v = seed / 0x3FFFFFFF - 1.0
            envelope = amp * math.exp(-decay * i / n) * min(1.0, i / ramp, (n - 1 - i) / ramp)
            samples.append(int(max(-32767, min(32767, round(v * envelope * 32767)))))
    if not samples:
        raise SpecError("a sound needs at least one tone")
    data = struct.pack(f"<{len(samples)}h", *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


# ---- spec -------------------------------------------------------------------------------------

def _load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except OSError as e:
        raise SpecError(f"cannot read {path}: {e.strerror}")
    except json.JSONDecodeError as e:
        raise SpecError(f"{path}: {e}")


def _resolve(ref, spec_dir, inputs):
    """A drawing or sound: inline, a path relative to the description file, or stock:NAME."""
    if isinstance(ref, dict):
        return ref
    if not isinstance(ref, str):
        raise SpecError(f"{ref!r} is neither a description nor a file name")
    if ref.startswith("stock:"):
        name = ref[len("stock:"):]
        if not re.fullmatch(r"[A-Za-z0-9_-]+", name):
            raise SpecError(f"bad stock name {name!r}")
        path = os.path.join(STOCK, name + ".json")
    else:
        path = os.path.join(spec_dir, ref)
    inputs.append(os.path.abspath(path))
    return _load_json(path)


def _size(value, what):
    if not isinstance(value, int) or isinstance(value, bool) or not 1 <= value <= 256:
        raise SpecError(f"{what} {value!r} is out of 1..256")
    return value


def build(spec_path, out_dir):
    """Writes every file; returns the list of inputs (for the depfile)."""
    spec_path = os.path.abspath(spec_path)
    spec_dir = os.path.dirname(spec_path)
    inputs = [spec_path, os.path.abspath(__file__)]
    spec = _load_json(spec_path)
    stem = os.path.splitext(os.path.basename(spec_path))[0]
    drawings_src = spec.get("drawings", {})
    drawings = {}
    resources = spec.get("resources")
    if not isinstance(resources, list) or not resources:
        raise SpecError("the description lists no resources")

    os.makedirs(out_dir, exist_ok=True)
    symbols, ids, rc_lines, header_lines = set(), set(), [], []
    for index, res in enumerate(resources):
        where = f"resource {index + 1}"
        kind, symbol, rid = res.get("kind"), res.get("symbol"), res.get("id")
        if kind not in KINDS:
            raise SpecError(f"{where}: unknown kind {kind!r}")
        if not isinstance(symbol, str) or not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", symbol):
            raise SpecError(f"{where}: symbol {symbol!r} is not a C name")
        where = symbol
        if symbol in symbols:
            raise SpecError(f"{where}: symbol used twice")
        if not isinstance(rid, int) or isinstance(rid, bool) or not 1 <= rid <= 32767:
            raise SpecError(f"{where}: id {rid!r} is out of 1..32767")
        if (KINDS[kind][0], rid) in ids:
            raise SpecError(f"{where}: id {rid} used twice for {KINDS[kind][0]}")
        symbols.add(symbol)
        ids.add((KINDS[kind][0], rid))

        try:
            if kind == "wave":
                data = wave_bytes(_resolve(res.get("sound"), spec_dir, inputs))
            else:
                name = res.get("drawing")
                if name not in drawings:
                    if name not in drawings_src:
                        raise SpecError(f"no drawing {name!r}")
                    drawings[name] = _resolve(drawings_src[name], spec_dir, inputs)
                drawing = drawings[name]
                if kind in ("bitmap", "png"):
                    size = res.get("size")
                    if not isinstance(size, list) or len(size) != 2:
                        raise SpecError("size is [width, height]")
                    w, h = _size(size[0], "width"), _size(size[1], "height")
                    rows = render(drawing, w, h)
                    if kind == "png":
                        data = png_bytes(rows)
                    else:
                        bits = res.get("bits", 32)
                        if bits not in (8, 24, 32):
                            raise SpecError(f"bits {bits!r} is not 8, 24 or 32")
                        data = bmp_bytes(rows, bits)
                else:
                    sizes = res.get("sizes")
                    if not isinstance(sizes, list) or not sizes:
                        raise SpecError("sizes lists the square sizes")
                    sizes = [_size(s, "size") for s in sizes]
                    if len(set(sizes)) != len(sizes):
                        raise SpecError("a size is listed twice")
                    images = [render(drawing, s, s) for s in sizes]
                    hotspots = None
                    if kind == "cursor":
                        hx, hy = res.get("hotspot", [0, 0])
                        if not (0 <= hx <= 1 and 0 <= hy <= 1):
                            raise SpecError("hotspot is a fraction of the image, 0..1")
                        hotspots = [(int(round(hx * (s - 1))), int(round(hy * (s - 1)))) for s in sizes]
                    data = icon_bytes(images, hotspots)
        except SpecError as e:
            raise SpecError(f"{where}: {e}")
        except (TypeError, ValueError, KeyError) as e:
            raise SpecError(f"{where}: malformed description ({e})")

        file_name = symbol.lower() + KINDS[kind][1]
        _write_if_changed(os.path.join(out_dir, file_name), data)
        path_for_rc = os.path.join(os.path.abspath(out_dir), file_name).replace("\\", "/")
        rc_lines.append(f'{symbol} {KINDS[kind][0]} "{path_for_rc}"')
        header_lines.append(f"#define {symbol} {rid}")

    header = "// Generated by scripts/make_resources.py; do not edit.\n#pragma once\n\n" + "\n".join(header_lines) + "\n"
    _write_if_changed(os.path.join(out_dir, stem + ".h"), header.encode())
    rc = f'// Generated by scripts/make_resources.py; do not edit.\n#include "{stem}.h"\n\n' + "\n".join(rc_lines) + "\n"
    # Written every time: the resource compiler reruns only when this file changes.
    with open(os.path.join(out_dir, stem + ".rc"), "wb") as f:
        f.write(rc.encode())
    return inputs


def _write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Draw the suite's resources from a spec.")
    parser.add_argument("spec")
    parser.add_argument("outdir")
    parser.add_argument("--depfile")
    args = parser.parse_args(argv)
    try:
        inputs = build(args.spec, args.outdir)
    except SpecError as e:
        print(f"make_resources: {args.spec}: {e}", file=sys.stderr)
        return 2
    if args.depfile:
        stem = os.path.splitext(os.path.basename(args.spec))[0]
        target = os.path.join(os.path.abspath(args.outdir), stem + ".rc")

        def esc(p):
            return p.replace("\\", "/").replace(" ", "\\ ")
        with open(args.depfile, "w", encoding="utf-8") as f:
            f.write(esc(target) + ": " + " ".join(esc(p) for p in inputs) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
