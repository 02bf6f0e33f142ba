"""Reads back what scripts/make_resources.py writes, with parsers of its own."""

import copy
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "..", "scripts", "make_resources.py")
SPEC = os.path.join(HERE, "lxres_test.json")

RED, BLUE, GREEN = (255, 0, 0), (0, 0, 255), (0, 255, 0)


def run(spec_path, out_dir, *extra):
    return subprocess.run([sys.executable, SCRIPT, spec_path, out_dir, *extra], capture_output=True, text=True)


def read_dib(blob, offset=0):
    """(width, height field, bits, top-down rows of pixels as tuples) of a BITMAPINFOHEADER DIB."""
    size, w, h, planes, bits, compression = struct.unpack_from("<IiiHHI", blob, offset)
    assert size == 40 and planes == 1 and compression == 0
    rows_h = abs(h)
    stride = ((w * bits + 31) // 32) * 4
    data = offset + 40
    rows = []
    for y in range(rows_h):
        line = blob[data + y * stride:data + (y + 1) * stride]
        step = bits // 8
        rows.append([tuple(line[x * step:(x + 1) * step]) for x in range(w)])
    return w, h, bits, rows[::-1] if h > 0 else rows, data + rows_h * stride


class GeneratedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.out = os.path.join(cls.tmp.name, "out")
        result = run(SPEC, cls.out, "--depfile", os.path.join(cls.tmp.name, "res.d"))
        assert result.returncode == 0, result.stderr

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def read(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def test_bitmaps_keep_size_orientation_and_alpha(self):
        blob = self.read("idb_split24.bmp")
        magic, file_size, _, _, offset = struct.unpack_from("<2sIHHI", blob)
        self.assertEqual((magic, file_size, offset), (b"BM", len(blob), 54))
        w, h, bits, rows, end = read_dib(blob, 14)
        self.assertEqual((w, h, bits, end), (7, 6, 24, len(blob)))  # rows padded to 4 bytes
        self.assertEqual(rows[0][0][::-1], RED)   # BGR, top row first after reading bottom-up
        self.assertEqual(rows[5][6][::-1], BLUE)

        w, h, bits, rows, _ = read_dib(self.read("idb_corner32.bmp"), 14)
        self.assertEqual((w, h, bits), (8, 4, 32))
        self.assertEqual(rows[0][0], (0, 255, 0, 255))
        self.assertEqual(rows[3][7], (0, 0, 0, 0))

    def test_eight_bit_bitmap_indexes_the_colour_cube(self):
        blob = self.read("idb_split8.bmp")
        _, file_size, _, _, offset = struct.unpack_from("<2sIHHI", blob)
        size, w, h, planes, bits, compression, image, _, _, used, important = struct.unpack_from("<IiiHHIIiiII", blob, 14)
        self.assertEqual((file_size, w, h, bits, used, important), (len(blob), 5, 4, 8, 64, 64))
        self.assertEqual(offset, 14 + 40 + 64 * 4)
        table = [tuple(blob[54 + i * 4:54 + i * 4 + 3][::-1]) for i in range(64)]  # as (red, green, blue)
        self.assertEqual(len(set(table)), 64)
        self.assertTrue(all(c in (0, 85, 170, 255) for colour in table for c in colour))
        stride = 8  # 5 bytes padded to 4
        self.assertEqual(image, stride * 4)
        rows = [blob[offset + y * stride:offset + y * stride + 5] for y in range(4)][::-1]  # top row first
        self.assertEqual([table[i] for i in rows[0]], [RED] * 5)
        self.assertEqual([table[i] for i in rows[3]], [BLUE] * 5)

    def check_icon_file(self, blob, kind, sizes):
        reserved, file_kind, count = struct.unpack_from("<HHH", blob)
        self.assertEqual((reserved, file_kind, count), (0, kind, len(sizes)))
        entries = []
        for i, size in enumerate(sizes):
            w, h, colours, _, f1, f2, length, offset = struct.unpack_from("<BBBBHHII", blob, 6 + 16 * i)
            self.assertEqual((w, h, colours), (size % 256, size % 256, 0))
            header_size, dw, dh, planes, bits = struct.unpack_from("<IiiHH", blob, offset)
            self.assertEqual((header_size, dw, dh, planes, bits), (40, size, 2 * size, 1, 32))  # XOR and AND halves
            # The AND mask follows the colour rows: 1 bit per pixel, rows bottom-up, padded to 4 bytes.
            end = offset + 40 + size * size * 4
            mask_stride = ((size + 31) // 32) * 4
            mask = blob[end:end + mask_stride * size]
            self.assertEqual(end + len(mask), offset + length)
            entries.append((f1, f2, read_dib_half(blob, offset, size), mask, mask_stride))
        return entries

    def test_icon_holds_every_size_with_a_matching_mask(self):
        for f1, f2, rows, mask, stride in self.check_icon_file(self.read("idi_corner.ico"), 1, [16, 32, 48]):
            size = len(rows)
            self.assertEqual((f1, f2), (1, 32))
            self.assertEqual(rows[0][0], (0, 255, 0, 255))  # top-left quarter is opaque green
            self.assertEqual(rows[size - 1][size - 1][3], 0)
            top_row_mask = mask[(size - 1) * stride]      # the last mask row is the top row
            bottom_row_mask = mask[0]
            self.assertEqual(top_row_mask & 0x80, 0)        # opaque: mask clear
            self.assertEqual(bottom_row_mask & 0x80, 0x80)  # transparent: mask set

    def test_cursor_carries_its_hotspot_per_size(self):
        entries = self.check_icon_file(self.read("idc_pen.cur"), 2, [32, 48])
        self.assertEqual([(e[0], e[1]) for e in entries], [(0, 31), (0, 47)])  # bottom-left tip

    def test_png_has_signature_valid_chunks_and_pixels(self):
        blob = self.read("idp_split.png")
        self.assertEqual(blob[:8], b"\x89PNG\r\n\x1a\n")
        pos, chunks = 8, {}
        while pos < len(blob):
            length, kind = struct.unpack_from(">I4s", blob, pos)
            data = blob[pos + 8:pos + 8 + length]
            (crc,) = struct.unpack_from(">I", blob, pos + 8 + length)
            self.assertEqual(crc, zlib.crc32(kind + data), kind)
            chunks.setdefault(kind, b"")
            chunks[kind] += data
            pos += 12 + length
        self.assertEqual(list(chunks), [b"IHDR", b"IDAT", b"IEND"])
        w, h, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
        self.assertEqual((w, h, depth, colour_type, interlace), (5, 4, 8, 6, 0))
        raw = zlib.decompress(chunks[b"IDAT"])
        self.assertEqual(len(raw), h * (1 + 4 * w))
        rows = [raw[y * (1 + 4 * w):(y + 1) * (1 + 4 * w)] for y in range(h)]
        self.assertTrue(all(r[0] == 0 for r in rows))  # filter "none"
        self.assertEqual(tuple(rows[0][1:5]), RED + (255,))
        self.assertEqual(tuple(rows[3][1:5]), BLUE + (255,))

    def test_wave_header_matches_the_samples(self):
        blob = self.read("idw_click.wav")
        riff, riff_size, wave = struct.unpack_from("<4sI4s", blob)
        self.assertEqual((riff, riff_size, wave), (b"RIFF", len(blob) - 8, b"WAVE"))
        fmt_id, fmt_size, tag, channels, rate, byte_rate, align, bits = struct.unpack_from("<4sIHHIIHH", blob, 12)
        self.assertEqual((fmt_id, fmt_size, tag, channels, bits), (b"fmt ", 16, 1, 1, 16))
        self.assertEqual((rate, byte_rate, align), (22050, 44100, 2))
        data_id, data_size = struct.unpack_from("<4sI", blob, 36)
        self.assertEqual(data_id, b"data")
        self.assertEqual(data_size, len(blob) - 44)
        with open(os.path.join(HERE, "..", "drawings", "click.json")) as f:
            tones = json.load(f)["tones"]
        self.assertEqual(data_size // 2, sum(int(rate * t["ms"] / 1000) for t in tones))
        samples = struct.unpack_from(f"<{data_size // 2}h", blob, 44)
        self.assertGreater(max(abs(s) for s in samples), 3000)  # audible
        self.assertEqual(samples[0], 0)                          # fades in

    def test_rc_header_and_depfile_name_everything(self):
        header = self.read("lxres_test.h").decode()
        rc = self.read("lxres_test.rc").decode()
        with open(SPEC) as f:
            spec = json.load(f)
        kinds = {"bitmap": "BITMAP", "icon": "ICON", "cursor": "CURSOR", "png": "PNG", "wave": "WAVE"}
        for res in spec["resources"]:
            self.assertIn(f"#define {res['symbol']} {res['id']}\n", header)
            self.assertIn(f"{res['symbol']} {kinds[res['kind']]} \"", rc)
        with open(os.path.join(self.tmp.name, "res.d")) as f:
            depfile = f.read()
        self.assertTrue(depfile.startswith(os.path.join(os.path.abspath(self.out), "lxres_test.rc") + ":"))
        for needed in ("lxres_test.json", "make_resources.py", "pen.json", "click.json"):
            self.assertIn(needed, depfile)


def read_dib_half(blob, offset, size):
    """The colour rows of an icon image (the first half of its doubled height), top row first."""
    stride = size * 4
    data = offset + 40
    rows = [[tuple(blob[data + y * stride + x * 4:data + y * stride + x * 4 + 4]) for x in range(size)]
            for y in range(size)]
    return rows[::-1]


class BadSpecs(unittest.TestCase):
    def test_errors_name_the_resource_and_write_nothing_wrong(self):
        with open(SPEC) as f:
            good = json.load(f)
        # Drawings named by path must resolve next to the copied spec: use the inline ones only.
        good["drawings"]["pen"] = good["drawings"]["corner"]

        def change(fn):
            spec = copy.deepcopy(good)
            fn(spec)
            return spec

        def res(spec, symbol):
            return next(r for r in spec["resources"] if r["symbol"] == symbol)

        cases = [
            ("unknown kind", lambda s: res(s, "IDI_CORNER").update(kind="movie"), "unknown kind"),
            ("same symbol", lambda s: res(s, "IDC_PEN").update(symbol="IDI_CORNER"), "IDI_CORNER: symbol used twice"),
            ("same id and type", lambda s: res(s, "IDB_CORNER32").update(id=101), "IDB_CORNER32: id 101 used twice"),
            ("hotspot outside", lambda s: res(s, "IDC_PEN").update(hotspot=[0.5, 1.5]), "IDC_PEN: hotspot"),
            ("bad colour", lambda s: s["drawings"]["split"].update(background="red"), "IDB_SPLIT24: colour"),
            ("missing drawing", lambda s: res(s, "IDP_SPLIT").update(drawing="nope"), "IDP_SPLIT: no drawing"),
            ("size zero", lambda s: res(s, "IDI_CORNER").update(sizes=[16, 0]), "IDI_CORNER: size 0"),
            ("bad bits", lambda s: res(s, "IDB_SPLIT24").update(bits=16), "IDB_SPLIT24: bits 16"),
            ("not a C name", lambda s: res(s, "IDW_CLICK").update(symbol="1ID"), "symbol '1ID'"),
            ("path escapes stock", lambda s: res(s, "IDW_CLICK").update(sound="stock:../x"), "bad stock name"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            spec_path = os.path.join(tmp, "spec.json")
            with open(spec_path, "w") as f:
                json.dump(good, f)
            self.assertEqual(run(spec_path, os.path.join(tmp, "ok")).returncode, 0)
            for name, fn, message in cases:
                with self.subTest(name):
                    with open(spec_path, "w") as f:
                        json.dump(change(fn), f)
                    out = os.path.join(tmp, name.replace(" ", "_"))
                    result = run(spec_path, out)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertIn(message, result.stderr)
                    self.assertFalse(os.path.exists(os.path.join(out, "spec.rc")))


if __name__ == "__main__":
    unittest.main()
