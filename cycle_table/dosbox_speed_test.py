#!/usr/bin/env python3
"""The analysis of dosbox_speed.py on made-up captures: frame classes, passes, flashes, figures."""
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox_speed  # noqa: E402

WIDTH, HEIGHT = dosbox_speed.WIDTH, dosbox_speed.HEIGHT
WHITE, BLACK, YELLOW, GREEN = (255, 255, 255), (0, 0, 0), (255, 255, 0), (0, 255, 0)


def palette(entry0, lit):
    """256 RGB entries: entry 0, the lit values 129..254 in one colour, the rest black."""
    entries = [BLACK] * 256
    entries[0] = entry0
    for value in range(129, 255):
        entries[value] = lit
    return bytes(component for entry in entries for component in entry)


def picture(lit_value, lit_rows):
    """Zero everywhere, and `lit_value` in the first `lit_rows` rows from row 26."""
    pixels = bytearray(WIDTH * HEIGHT)
    for y in range(26, 26 + lit_rows):
        pixels[y * WIDTH:(y + 1) * WIDTH] = bytes([lit_value]) * WIDTH
    return bytes(pixels)


class ClassifyTest(unittest.TestCase):
    def test_frames(self):
        cases = [
            ("white entry 0 over empty lit rows", picture(200, 40), palette(WHITE, YELLOW), "F"),
            ("title: lit pixels yellow", picture(200, 40), palette(BLACK, YELLOW), "T"),
            ("greetings: lit pixels green", picture(200, 40), palette(BLACK, GREEN), "G"),
            ("fade-in: lit pixels still black", picture(200, 40), palette(BLACK, BLACK), "D"),
            ("empty band before the first greetings frame", picture(0, 0), palette(BLACK, GREEN), "D"),
            ("white entry 0 that no lit-row pixel shows", picture(200, 134), palette(WHITE, YELLOW), "T"),
            ("band values only (63), no lit pixels", picture(63, 40), palette(BLACK, YELLOW), "D"),
        ]
        for name, pixels, rgb, expected in cases:
            with self.subTest(name):
                self.assertEqual(dosbox_speed.classify(pixels, rgb), expected)


class PassesTest(unittest.TestCase):
    def test_runs(self):
        cases = [
            # The first title pass has no flash before it and the last pass no flash after it.
            ("two passes, three flashes", "DDTTTFFGGGGDDFFFTTTTFGG",
             [("greetings", 6), ("title", 4)], [("title", 2), ("greetings", 3), ("title", 1)]),
            ("a capture that starts and ends in a flash", "FFTTFGGF", [("title", 2), ("greetings", 2)],
             [("title", 1)]),
            ("no flash", "TTTT", [], []),
            ("one flash, no whole pass", "TTFFGG", [], [("title", 2)]),
        ]
        for name, classes, passes, flashes in cases:
            with self.subTest(name):
                self.assertEqual(dosbox_speed.passes_and_flashes(classes), (passes, flashes))

    def test_figures(self):
        # 735 refreshes of 1/70.086 s for 201 frames at 20000 cycles per millisecond.
        result = dosbox_speed.summary(20000, 70.086, [("greetings", 734), ("title", 736)],
                                      [("title", 10), ("greetings", 9), ("title", 11)], 1.0, None)
        self.assertEqual(result["pass_refreshes"], 735)
        self.assertAlmostEqual(result["pass_seconds"], 735 / 70.086, places=3)
        self.assertAlmostEqual(result["fps"], 201 / (735 / 70.086), places=1)
        self.assertEqual(result["cycles_per_frame"], round(20000 * 1000 * 735 / 70.086 / 201))
        # A flash after the title is the greetings composition, and the other way round.
        self.assertEqual(result["greetings_flash_refreshes"], 10.5)
        self.assertEqual(result["title_flash_refreshes"], 9)
        self.assertEqual(result["title_composition_cycles"], round(20000 * 1000 * 9 / 70.086))


class ScreenshotTest(unittest.TestCase):
    @staticmethod
    def png(width, height, rgb):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        rows = b"".join(b"\0" + bytes(width) for _ in range(height))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
                chunk(b"PLTE", rgb) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    def test_scene_from_the_palette(self):
        cases = [
            ("title palette", WIDTH, HEIGHT, palette(BLACK, YELLOW), "T"),
            ("greetings palette", WIDTH, HEIGHT, palette(WHITE, GREEN), "G"),
            ("black palette", WIDTH, HEIGHT, palette(BLACK, BLACK), None),
            ("text mode", 720, 400, palette(BLACK, YELLOW), None),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for name, width, height, rgb, expected in cases:
                with self.subTest(name):
                    path = os.path.join(folder, "shot.png")
                    with open(path, "wb") as file:
                        file.write(self.png(width, height, rgb))
                    self.assertEqual(dosbox_speed.screenshot_class(path), expected)


if __name__ == "__main__":
    unittest.main()
