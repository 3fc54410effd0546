#!/usr/bin/python3
"""Draws the pictures of the intro, the start-up tips and the about box into data/.

- intro.logo.png: the intro's logo, 480 x 86, on black.
- tips.png: the small picture beside a tip.
- about.background.png: the about box, 840 x 512; the grey (193, 193, 193)
  around its rounded shape is see-through.
- about.screenalpha.png: the alpha levels of the credits screen (grey
  levels, as large as the screen), fading the text in and out at its edges.
- about.scrolltext.png: the credits, one indexed picture as wide as the
  screen; index 0 is no text.

Only the standard library is needed:  python3 scripts/draw_window_pictures.py
The PNGs are committed, so a build needs no run of this script.
"""

import os
import struct
import zlib

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

# A 5 x 7 pixel font of the letters the pictures use.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    "-": ["00000", "00000", "00000", "01110", "00000", "00000", "00000"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, width, height, fill):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]

    def set(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = value

    def rect(self, left, top, right, bottom, value):
        """Fills the rectangle, right and bottom excluded."""
        for y in range(max(top, 0), min(bottom, self.height)):
            row = self.pixels[y]
            for x in range(max(left, 0), min(right, self.width)):
                row[x] = value

    def text(self, left, top, text, scale, value):
        x = left
        for char in text:
            glyph = FONT[char]
            for gy, line in enumerate(glyph):
                for gx, bit in enumerate(line):
                    if bit == "1":
                        self.rect(x + gx * scale, top + gy * scale, x + (gx + 1) * scale, top + (gy + 1) * scale, value)
            x += 6 * scale
        return x


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def write_png(name, canvas, color_type, palette=None):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in canvas.pixels:
        raw.append(0)
        for value in row:
            if color_type == 2:
                raw.extend(value)
            else:
                raw.append(value)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, color_type, 0, 0, 0))
    if palette is not None:
        png += chunk(b"PLTE", b"".join(bytes(colour) for colour in palette))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(DATA, name), "wb") as handle:
        handle.write(png)


# Tile colours of the little mosaics beside the name.
MOSAIC = [(220, 90, 60), (240, 180, 60), (90, 170, 90), (60, 130, 200), (150, 90, 180)]


def mosaic(canvas, left, top, cell, columns, rows):
    for row in range(rows):
        for column in range(columns):
            if (row * 3 + column * 5) % 7 in (0, 2, 5):
                colour = MOSAIC[(row + column * 2) % len(MOSAIC)]
                canvas.rect(left + column * cell, top + row * cell, left + (column + 1) * cell - 1,
                            top + (row + 1) * cell - 1, colour)


def draw_intro():
    canvas = Canvas(480, 86, (0, 0, 0))
    mosaic(canvas, 16, 11, 16, 4, 4)
    canvas.text(100, 15, "TESSARY", 8, (240, 236, 226))
    canvas.rect(100, 77, 100 + text_width("TESSARY", 8), 80, (240, 180, 60))
    write_png("intro.logo.png", canvas, 2)


def draw_tips_picture():
    canvas = Canvas(48, 48, (255, 255, 225))
    for y in range(48):
        for x in range(48):
            if (x - 24) ** 2 + (y - 19) ** 2 <= 14 ** 2:
                canvas.set(x, y, (250, 210, 70))
    canvas.rect(18, 33, 30, 36, (120, 120, 120))
    canvas.rect(18, 37, 30, 40, (120, 120, 120))
    canvas.rect(20, 41, 28, 44, (90, 90, 90))
    canvas.rect(22, 12, 26, 26, (255, 245, 180))
    write_png("tips.png", canvas, 2)


KEY = (193, 193, 193)
PAPER = (236, 224, 200)
INK = (150, 82, 59)
BEZEL = (60, 58, 64)
SCREEN = (18, 22, 30)
SCREEN_LEFT, SCREEN_TOP, SCREEN_WIDTH, SCREEN_HEIGHT = 256, 230, 321, 240


def draw_about_background():
    width, height, radius = 840, 512, 28
    canvas = Canvas(width, height, KEY)
    for y in range(height):
        for x in range(width):
            dx = max(radius - x, x - (width - 1 - radius), 0)
            dy = max(radius - y, y - (height - 1 - radius), 0)
            if dx * dx + dy * dy <= radius * radius:
                edge = dx * dx + dy * dy > (radius - 4) ** 2 or x < 4 or y < 4 or x >= width - 4 or y >= height - 4
                canvas.set(x, y, INK if edge else PAPER)
    mosaic(canvas, 40, 36, 18, 4, 4)
    canvas.text(132, 40, "TESSARY", 9, INK)
    canvas.text(134, 120, "PIXEL GRAPHICS AND SPRITE ANIMATION", 3, (110, 96, 80))
    canvas.rect(SCREEN_LEFT - 8, SCREEN_TOP - 8, SCREEN_LEFT + SCREEN_WIDTH + 8, SCREEN_TOP + SCREEN_HEIGHT + 8, BEZEL)
    canvas.rect(SCREEN_LEFT, SCREEN_TOP, SCREEN_LEFT + SCREEN_WIDTH, SCREEN_TOP + SCREEN_HEIGHT, SCREEN)
    mosaic(canvas, 630, 250, 14, 10, 14)
    mosaic(canvas, 40, 250, 14, 12, 14)
    # The link to the maker's site: the rectangle (20, 480) to (190, 500).
    canvas.text(24, 484, "WWW.VELNARA.EXAMPLE", 1, (40, 90, 170))
    canvas.rect(24, 493, 24 + text_width("WWW.VELNARA.EXAMPLE", 1), 494, (40, 90, 170))
    write_png("about.background.png", canvas, 2)


def draw_about_screen_alpha():
    canvas = Canvas(SCREEN_WIDTH, SCREEN_HEIGHT, 255)
    fade = 48
    for y in range(SCREEN_HEIGHT):
        level = min(y, SCREEN_HEIGHT - 1 - y, fade) * 255 // fade
        canvas.rect(0, y, SCREEN_WIDTH, y + 1, level)
    write_png("about.screenalpha.png", canvas, 0)


CREDITS = [
    ("TESSARY", 3, 2), ("", 1, 0), ("PIXEL GRAPHICS", 2, 1), ("AND SPRITE ANIMATION", 2, 1), ("", 1, 0),
    ("INDEXED COLOURS", 2, 1), ("LAYERS AND FRAMES", 2, 1), ("TILE MAPS", 2, 1), ("", 1, 0), ("MADE BY", 2, 3),
    ("VELNARA", 3, 2), ("", 1, 0), ("THANKS TO EVERY", 2, 1), ("PIXEL ARTIST", 2, 1), ("WHO TRIED IT", 2, 1),
]
PALETTE = [(0, 0, 0), (236, 232, 220), (245, 185, 70), (140, 170, 210)]


def draw_about_scroll_text():
    line_heights = [(7 * scale + 10) if text else 24 for text, scale, _ in CREDITS]
    height = SCREEN_HEIGHT + sum(line_heights) + SCREEN_HEIGHT // 2
    canvas = Canvas(SCREEN_WIDTH, height, 0)
    y = SCREEN_HEIGHT
    for (text, scale, index), line_height in zip(CREDITS, line_heights):
        if text:
            canvas.text((SCREEN_WIDTH - text_width(text, scale)) // 2, y, text, scale, index)
        y += line_height
    write_png("about.scrolltext.png", canvas, 3, PALETTE)


if __name__ == "__main__":
    draw_intro()
    draw_tips_picture()
    draw_about_background()
    draw_about_screen_alpha()
    draw_about_scroll_text()
