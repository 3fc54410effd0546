#!/usr/bin/python3
"""Draws the program's system font, data/fonts/system-font.bmp.

A bitmap font image: row 0 separates the characters (pixel 0 holds the
separator colour, pixel 1 the transparent colour, and each character runs up
to the next separator pixel); rows 1 onward hold the characters "!" to "~".
The glyphs are Pillow's built-in bitmap font.

Run with Pillow installed:  /usr/bin/python3 scripts/draw_system_font.py
The BMP is committed, so a build needs no run of this script.
"""

import os
from PIL import Image, ImageDraw, ImageFont

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "fonts", "system-font.bmp")

TRANSPARENT, INK, SEPARATOR = 0, 1, 2


def main():
    font = ImageFont.load_default()
    chars = [chr(c) for c in range(33, 127)]
    boxes = [font.getbbox(c) for c in chars]
    height = max(b[3] for b in boxes)
    widths = [max(1, b[2]) for b in boxes]
    width = 1 + sum(w + 1 for w in widths)
    image = Image.new("P", (width, height + 1), TRANSPARENT)
    palette = [0, 0, 0, 255, 255, 255, 255, 0, 255] + [0, 0, 0] * 253
    image.putpalette(palette)
    draw = ImageDraw.Draw(image)
    image.putpixel((0, 0), SEPARATOR)
    x = 1
    for char, glyph_width in zip(chars, widths):
        image.putpixel((x, 0), TRANSPARENT)
        draw.text((x, 1), char, fill=INK, font=font)
        x += glyph_width
        image.putpixel((x, 0), SEPARATOR)
        x += 1
    # The separator row of the first character starts with the transparent colour.
    image.putpixel((1, 0), TRANSPARENT)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    image.save(OUT)


if __name__ == "__main__":
    main()
