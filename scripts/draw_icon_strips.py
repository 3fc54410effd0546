#!/usr/bin/python3
"""Draws the program's icon and cursor strips into data/.

Each strip is a horizontal row of square cells. In the "multi" strips a
control's icon is a run of four cells: normal, hot, disabled, pressed. The
cursor strip uses the cursor colour code: transparent keeps the screen, white
and black show as such, green is white and dark green (0, 128, 0) black, both
marking the hot spot.

Run with Pillow installed:  /usr/bin/python3 scripts/draw_icon_strips.py
The PNGs are committed, so a build needs no run of this script.
"""

import math
import os
from PIL import Image, ImageDraw, ImageFilter

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

INK = (40, 40, 48, 255)
ACCENT = (40, 110, 200, 255)
FILL = (120, 170, 230, 255)
GREY = (150, 150, 150, 255)
HOT_BACK = (205, 225, 250, 255)
PRESSED_BACK = (160, 190, 230, 255)
WARN = (230, 170, 20, 255)
REMOVE = (200, 50, 40, 255)
PAPER = (250, 250, 250, 255)
# A light rim around every glyph keeps the dark ink readable on dark styles;
# on light backs it vanishes into the back.
HALO = (250, 250, 250, 200)

# Runs of the 32 x 32 strip by their first cell.
TOOL_RUNS = {
    0: "dots", 4: "pencil", 8: "line", 12: "polyline", 16: "polygon_filled", 20: "curve",
    24: "spray", 28: "rectangle", 32: "rectangle_filled", 36: "ellipse", 40: "ellipse_filled",
    44: "pickup_rectangle", 52: "pickup_freeform", 56: "pickup_wand", 60: "bucket", 64: "magnifier",
    68: "grid", 72: "tiles", 76: "clear", 80: "text", 84: "undo", 88: "redo", 92: "hand",
    96: "antialias", 100: "pipette", 104: "background", 108: "mask", 112: "crop", 120: "symmetry",
    136: "select_rectangle", 140: "select_ellipse", 148: "select_freeform", 152: "select_wand",
    156: "move",
}
# Runs of the 16 x 16 strip: the tool-window title buttons, then the
# playback, frame and delay buttons of the main window's lower row.
SMALL_RUNS = {
    36: "pin", 40: "options", 44: "close",
    64: "loop_backward", 68: "stop", 72: "first_frame", 76: "previous_frame", 80: "next_frame",
    84: "last_frame", 88: "play_backward", 92: "play_forward", 96: "ping_pong", 100: "loop_forward",
    104: "insert_frame", 108: "delete_frame", 112: "frame_delay", 116: "delay_to_all",
}


# The layer rows' toggles. Their pressed cell (the "on" state) shows its own
# glyph, so that a row's state reads at a glance: an open eye or a shut one, a
# closed padlock or an open one. Runs of the 20 x 20 strip follow the tools'.
LAYER_ROW_SMALL_RUNS = {0: "lock", 4: "lock_inherited", 8: "effects", 12: "light_table", 16: "palette"}
LAYER_ROW_MEDIUM_RUNS = {64: "eye", 68: "eye_inherited", 72: "fold"}
GOLD = (235, 180, 40, 255)
SWATCHES = ((220, 60, 50, 255), (70, 170, 70, 255), (50, 100, 210, 255), (240, 200, 40, 255))


def box(s, a, b, c, d):
    return [a * s, b * s, c * s - 1, d * s - 1]


def glyph(draw, kind, s, ink, accent, fill, index, on=False):
    """Draws one glyph on a cell of 32 s pixels; `on` for the pressed cell."""
    w = max(1, round(2 * s))
    if kind in LAYER_ROW_KINDS:
        layer_row_glyph(draw, kind, s, w, ink, accent, fill, on)
        return
    # Frames and dials are white, grey like the rest when disabled.
    paper = fill if accent == GREY else PAPER
    if kind == "dots":
        for x in (8, 14, 20, 26):
            draw.ellipse(box(s, x - 2, x - 2, x + 1, x + 1), fill=ink)
    elif kind == "pencil":
        draw.line([6 * s, 26 * s, 24 * s, 8 * s], fill=ink, width=max(1, round(4 * s)))
        draw.line([22 * s, 6 * s, 26 * s, 10 * s], fill=accent, width=max(1, round(4 * s)))
    elif kind == "line":
        draw.line([6 * s, 26 * s, 26 * s, 6 * s], fill=ink, width=w)
    elif kind in ("polyline", "polygon_filled", "select_freeform", "pickup_freeform"):
        points = [(6 * s, 24 * s), (12 * s, 6 * s), (26 * s, 12 * s), (20 * s, 26 * s)]
        if kind == "polygon_filled":
            draw.polygon(points, fill=fill, outline=ink)
        else:
            draw.line(points + ([points[0]] if kind != "polyline" else []), fill=ink, width=w)
    elif kind == "curve":
        draw.arc(box(s, 4, 6, 28, 40), 200, 340, fill=ink, width=w)
    elif kind == "spray":
        for i in range(14):
            x, y = 8 + (i * 7) % 17, 8 + (i * 11) % 17
            draw.point((x * s, y * s), fill=ink)
            draw.point((x * s + 1, y * s), fill=accent)
    elif kind in ("rectangle", "select_rectangle", "pickup_rectangle"):
        draw.rectangle(box(s, 6, 8, 26, 24), outline=ink, width=w)
    elif kind == "rectangle_filled":
        draw.rectangle(box(s, 6, 8, 26, 24), fill=fill, outline=ink, width=w)
    elif kind in ("ellipse", "select_ellipse"):
        draw.ellipse(box(s, 5, 8, 27, 24), outline=ink, width=w)
    elif kind == "ellipse_filled":
        draw.ellipse(box(s, 5, 8, 27, 24), fill=fill, outline=ink, width=w)
    elif kind in ("pickup_wand", "select_wand"):
        draw.line([8 * s, 26 * s, 20 * s, 14 * s], fill=ink, width=w)
        draw.polygon([(22 * s, 6 * s), (24 * s, 11 * s), (28 * s, 12 * s), (24 * s, 14 * s)], fill=accent)
    elif kind == "bucket":
        draw.polygon([(8 * s, 14 * s), (16 * s, 6 * s), (24 * s, 14 * s), (16 * s, 22 * s)], fill=fill, outline=ink)
        draw.ellipse(box(s, 23, 18, 28, 25), fill=accent)
    elif kind == "magnifier":
        draw.ellipse(box(s, 6, 6, 20, 20), outline=ink, width=w)
        draw.line([18 * s, 18 * s, 26 * s, 26 * s], fill=ink, width=max(1, round(3 * s)))
    elif kind in ("grid", "tiles"):
        for v in (8, 16, 24):
            draw.line([v * s, 6 * s, v * s, 26 * s], fill=ink)
            draw.line([6 * s, v * s, 26 * s, v * s], fill=ink)
        if kind == "tiles":
            draw.rectangle(box(s, 9, 9, 16, 16), fill=fill)
    elif kind in ("clear", "close"):
        draw.line([8 * s, 8 * s, 24 * s, 24 * s], fill=ink, width=w)
        draw.line([8 * s, 24 * s, 24 * s, 8 * s], fill=ink, width=w)
    elif kind == "text":
        draw.line([8 * s, 8 * s, 24 * s, 8 * s], fill=ink, width=w)
        draw.line([16 * s, 8 * s, 16 * s, 26 * s], fill=ink, width=w)
    elif kind in ("undo", "redo"):
        draw.arc(box(s, 8, 8, 26, 26), 180, 360 + 90, fill=ink, width=w)
        tip = (8, 17) if kind == "undo" else (26, 17)
        draw.polygon([(tip[0] * s - 4 * s, tip[1] * s - 3 * s), (tip[0] * s + 4 * s, tip[1] * s - 3 * s),
                      (tip[0] * s, tip[1] * s + 3 * s)], fill=accent)
    elif kind == "hand":
        draw.rounded_rectangle(box(s, 9, 12, 23, 27), radius=3 * s, fill=fill, outline=ink)
        for x in (10, 14, 18):
            draw.rectangle(box(s, x, 6, x + 3, 14), fill=fill, outline=ink)
    elif kind == "antialias":
        draw.line([6 * s, 24 * s, 26 * s, 8 * s], fill=ink, width=w)
        draw.line([6 * s, 26 * s, 26 * s, 10 * s], fill=GREY, width=1)
    elif kind == "pipette":
        draw.line([8 * s, 24 * s, 20 * s, 12 * s], fill=ink, width=max(1, round(3 * s)))
        draw.ellipse(box(s, 19, 5, 27, 13), fill=accent)
    elif kind == "background":
        draw.rectangle(box(s, 6, 6, 20, 20), fill=fill, outline=ink)
        draw.rectangle(box(s, 12, 12, 26, 26), outline=ink, width=w)
    elif kind == "mask":
        for x in range(6, 26, 4):
            draw.line([x * s, 6 * s, (x + 2) * s, 6 * s], fill=ink)
            draw.line([x * s, 25 * s, (x + 2) * s, 25 * s], fill=ink)
        draw.rectangle(box(s, 10, 10, 22, 22), fill=fill)
    elif kind == "crop":
        draw.line([10 * s, 4 * s, 10 * s, 22 * s, 28 * s, 22 * s], fill=ink, width=w)
        draw.line([4 * s, 10 * s, 22 * s, 10 * s, 22 * s, 28 * s], fill=ink, width=w)
    elif kind == "symmetry":
        draw.line([16 * s, 4 * s, 16 * s, 28 * s], fill=accent)
        draw.polygon([(14 * s, 10 * s), (6 * s, 16 * s), (14 * s, 22 * s)], fill=ink)
        draw.polygon([(18 * s, 10 * s), (26 * s, 16 * s), (18 * s, 22 * s)], outline=ink)
    elif kind == "move":
        draw.line([16 * s, 5 * s, 16 * s, 27 * s], fill=ink, width=w)
        draw.line([5 * s, 16 * s, 27 * s, 16 * s], fill=ink, width=w)
        draw.rectangle(box(s, 13, 13, 19, 19), fill=accent)
    elif kind == "pin":
        draw.rectangle(box(s, 10, 6, 22, 18), outline=ink, width=w)
        draw.line([16 * s, 18 * s, 16 * s, 28 * s], fill=ink, width=w)
    elif kind == "options":
        draw.polygon([(8 * s, 12 * s), (24 * s, 12 * s), (16 * s, 22 * s)], fill=ink)
    elif kind in ("play_forward", "play_backward"):
        triangle(draw, s, 16, 16, 11, kind == "play_forward", fill, ink)
    elif kind == "ping_pong":
        triangle(draw, s, 9, 16, 8, False, fill, ink)
        triangle(draw, s, 23, 16, 8, True, fill, ink)
    elif kind in ("loop_forward", "loop_backward"):
        # A ring open at the top, its arrow head at one end of the gap
        # pointing across it: clockwise forward, anticlockwise backward.
        forward = kind == "loop_forward"
        draw.arc(box(s, 5, 5, 28, 28), 300, 600, fill=ink, width=max(1, round(3 * s)))
        side = -1 if forward else 1
        end = (16 + side * 5.5, 16 - 9.5)
        along = (-side, -0.2)
        across = (0.2 * side, 1)
        tip = (end[0] + along[0] * 7, end[1] + along[1] * 7)
        draw.polygon([(tip[0] * s, tip[1] * s),
                      ((end[0] + across[0] * 5) * s, (end[1] + across[1] * 5) * s),
                      ((end[0] - across[0] * 5) * s, (end[1] - across[1] * 5) * s)], fill=ink)
        triangle(draw, s, 16, 17, 5, forward, fill, ink)
    elif kind == "stop":
        draw.rectangle(box(s, 8, 8, 24, 24), fill=fill, outline=ink, width=w)
    elif kind in ("first_frame", "last_frame"):
        forward = kind == "last_frame"
        draw.rectangle(box(s, 24, 7, 28, 25) if forward else box(s, 4, 7, 8, 25), fill=ink)
        triangle(draw, s, 13 if forward else 19, 16, 9, forward, fill, ink)
    elif kind in ("previous_frame", "next_frame"):
        forward = kind == "next_frame"
        draw.rectangle(box(s, 6, 9, 10, 23) if forward else box(s, 22, 9, 26, 23), fill=ink)
        triangle(draw, s, 19 if forward else 13, 16, 7, forward, fill, ink)
    elif kind in ("insert_frame", "delete_frame"):
        draw.rectangle(box(s, 3, 6, 23, 26), fill=paper, outline=ink, width=w)
        # Red for removal, grey like the rest when disabled.
        sign = accent if kind == "insert_frame" or accent == GREY else REMOVE
        thick = max(2, round(5 * s))
        draw.line([17 * s, 22 * s, 31 * s, 22 * s], fill=sign, width=thick)
        if kind == "insert_frame":
            draw.line([24 * s, 15 * s, 24 * s, 29 * s], fill=sign, width=thick)
    elif kind in ("frame_delay", "delay_to_all"):
        if kind == "delay_to_all":
            for offset in (0, 6):
                draw.rectangle(box(s, 2 + offset, 2 + offset, 20 + offset, 20 + offset), fill=paper, outline=ink)
        centre = (16, 16) if kind == "frame_delay" else (20, 20)
        radius = 11 if kind == "frame_delay" else 10
        draw.ellipse(box(s, centre[0] - radius, centre[1] - radius, centre[0] + radius, centre[1] + radius),
                     fill=paper, outline=ink, width=w)
        draw.line([centre[0] * s, centre[1] * s, centre[0] * s, (centre[1] - radius + 4) * s], fill=ink, width=w)
        draw.line([centre[0] * s, centre[1] * s, (centre[0] + radius - 4) * s, centre[1] * s], fill=accent, width=w)
    elif kind == "warning":
        draw.polygon([(16 * s, 3 * s), (29 * s, 28 * s), (3 * s, 28 * s)], fill=WARN, outline=ink)
        draw.line([16 * s, 11 * s, 16 * s, 20 * s], fill=ink, width=w)
        draw.point((16 * s, 24 * s), fill=ink)
    else:
        # A plain mark that still tells the icons apart: the index in dots.
        draw.rounded_rectangle(box(s, 6, 6, 26, 26), radius=3 * s, outline=ink, width=1)
        for bit in range(6):
            if index >> bit & 1:
                x = 9 + (bit % 3) * 6
                y = 11 + (bit // 3) * 7
                draw.rectangle(box(s, x, y, x + 3, y + 3), fill=accent)


LAYER_ROW_KINDS = set(LAYER_ROW_SMALL_RUNS.values()) | set(LAYER_ROW_MEDIUM_RUNS.values())


def layer_row_glyph(draw, kind, s, w, ink, accent, fill, on):
    """A layer row's toggle. Off is drawn grey and light, on in full colour;
    a twin ("inherited") stands for a state its group imposes."""
    disabled = accent == GREY
    faint = GREY
    if kind in ("lock", "lock_inherited"):
        closed = on or kind == "lock_inherited"
        line = ink if on else faint
        lift = 0 if closed else 4
        # The shackle: a half ring on two legs; open, it is lifted and its
        # left leg stands free of the body.
        draw.arc(box(s, 10, 5 - lift, 22, 17 - lift), 180, 360, fill=line, width=w)
        draw.line([21 * s, (11 - lift) * s, 21 * s, 15 * s], fill=line, width=w)
        draw.line([10 * s, (11 - lift) * s, 10 * s, (15 if closed else 8) * s], fill=line, width=w)
        body = (GOLD if not disabled else fill) if on else None
        draw.rectangle(box(s, 6, 15, 26, 29), fill=body, outline=line, width=w)
        draw.rectangle(box(s, 15, 19, 17, 25), fill=line)
    elif kind in ("eye", "eye_inherited"):
        shown = on and kind == "eye"
        line = ink if shown else faint
        if on:
            # An open eye: lids as two arcs, the iris and its pupil.
            draw.arc(box(s, 2, 8, 30, 40), 212, 328, fill=line, width=w)
            draw.arc(box(s, 2, -8, 30, 24), 32, 148, fill=line, width=w)
            draw.ellipse(box(s, 10, 10, 22, 22), fill=accent if shown else fill)
            draw.ellipse(box(s, 13, 13, 19, 19), fill=line)
        else:
            # A shut eye: the lower lid with its lashes fanning out.
            draw.arc(box(s, 4, 2, 28, 18), 0, 180, fill=line, width=w)
            for angle in (45, 90, 135):
                dx, dy = math.cos(math.radians(angle)), math.sin(math.radians(angle))
                x, y = 16 + 12 * dx, 10 + 8 * dy
                draw.line([x * s, y * s, (x + 6 * dx) * s, (y + 6 * dy) * s], fill=line, width=w)
    elif kind == "fold":
        # The group's arrow: right while it is closed, down while it is open.
        triangle_down = [(8 * s, 11 * s), (24 * s, 11 * s), (16 * s, 22 * s)]
        triangle_right = [(11 * s, 8 * s), (22 * s, 16 * s), (11 * s, 24 * s)]
        draw.polygon(triangle_down if on else triangle_right, fill=ink)
    elif kind == "effects":
        # A sparkle: a large four-pointed star and a small one.
        line = ink if on else faint
        star = lambda cx, cy, r, k: [(cx * s, (cy - r) * s), ((cx + k) * s, (cy - k) * s), ((cx + r) * s, cy * s),
                                     ((cx + k) * s, (cy + k) * s), (cx * s, (cy + r) * s), ((cx - k) * s, (cy + k) * s),
                                     ((cx - r) * s, cy * s), ((cx - k) * s, (cy - k) * s)]
        draw.polygon(star(13, 18, 11, 3), fill=(GOLD if not disabled else fill) if on else None, outline=line)
        draw.polygon(star(25, 7, 5, 1.5), fill=(accent if on else None), outline=line)
    elif kind == "light_table":
        # Two sheets, the back one seen through the front where they overlap.
        line = ink if on else faint
        draw.rectangle(box(s, 3, 3, 21, 21), fill=accent if on else None, outline=line, width=w)
        draw.rectangle(box(s, 11, 11, 29, 29), fill=PAPER if on else None, outline=line, width=w)
        if on:
            draw.rectangle(box(s, 12, 12, 20, 20), fill=fill)
    elif kind == "palette":
        # Four colour swatches: coloured while the layer keeps one palette.
        line = ink if on else faint
        for i, (x, y) in enumerate(((3, 3), (17, 3), (3, 17), (17, 17))):
            colour = (SWATCHES[i] if not disabled else fill) if on else None
            draw.rectangle(box(s, x, y, x + 12, y + 12), fill=colour, outline=line, width=w)


def triangle(draw, s, x, y, half, forward, fill, ink):
    """A play triangle centred on (x, y) of the 32-unit cell, pointing right
    when forward, else left."""
    tip, back = (x + half, x - half) if forward else (x - half, x + half)
    draw.polygon([(back * s, (y - half) * s), (tip * s, y * s), (back * s, (y + half) * s)], fill=fill, outline=ink)


def cell(size, kind, index, state):
    """One cell; state 0 normal, 1 hot, 2 disabled, 3 pressed (on a darker
    back, the glyph a pixel down and right)."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    back = {1: HOT_BACK, 3: PRESSED_BACK}.get(state)
    if back:
        ImageDraw.Draw(image).rounded_rectangle([0, 0, size - 1, size - 1], radius=max(1, size // 8), fill=back)
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    ink, accent, fill = (GREY, GREY, (210, 210, 210, 255)) if state == 2 else (INK, ACCENT, FILL)
    glyph(ImageDraw.Draw(layer), kind, size / 32, ink, accent, fill, index, on=state == 3)
    layer = with_halo(layer)
    offset = (1, 1) if state == 3 else (0, 0)
    image.alpha_composite(layer, dest=offset, source=(0, 0, size - offset[0], size - offset[1]))
    return image


def with_halo(layer):
    rim = layer.getchannel("A").filter(ImageFilter.MaxFilter(3)).point(lambda a: HALO[3] if a else 0)
    halo = Image.new("RGBA", layer.size, HALO[:3] + (0,))
    halo.putalpha(rim)
    halo.alpha_composite(layer)
    return halo


def multi_strip(size, runs, run_count):
    strip = Image.new("RGBA", (size * 4 * run_count, size), (0, 0, 0, 0))
    for run in range(run_count):
        base = run * 4
        kind = runs.get(base, "plain")
        for state in range(4):
            strip.paste(cell(size, kind, run, state), ((base + state) * size, 0))
    return strip


def single_strip(size, kinds, count):
    strip = Image.new("RGBA", (size * count, size), (0, 0, 0, 0))
    for index in range(count):
        strip.paste(cell(size, kinds.get(index, "plain"), index, 0), (index * size, 0))
    return strip


def cursor_cell(number):
    """A cross hair with its hot spot in the middle and a mark of the number
    beside it; black-rimmed white lines show on any background."""
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    centre = 10
    for d in (-1, 1):
        draw.line([centre - 8, centre + d, centre + 8, centre + d], fill=(0, 0, 0, 255))
        draw.line([centre + d, centre - 8, centre + d, centre + 8], fill=(0, 0, 0, 255))
    draw.line([centre - 8, centre, centre + 8, centre], fill=(255, 255, 255, 255))
    draw.line([centre, centre - 8, centre, centre + 8], fill=(255, 255, 255, 255))
    draw.point((centre, centre), fill=(0, 255, 0, 255))  # white, the hot spot
    # The number in binary as white squares with a black rim.
    for bit in range(6):
        if number >> bit & 1:
            x = 18 + (bit % 3) * 4
            y = 20 + (bit // 3) * 4
            draw.rectangle([x, y, x + 3, y + 3], fill=(0, 0, 0, 255))
            draw.rectangle([x + 1, y + 1, x + 2, y + 2], fill=(255, 255, 255, 255))
    return image


def main():
    os.makedirs(DATA, exist_ok=True)
    strips = {
        "icons.multi-32x32.png": multi_strip(32, TOOL_RUNS, 40),
        "icons.multi-20x20.png": multi_strip(20, {**TOOL_RUNS, **LAYER_ROW_MEDIUM_RUNS}, 19),
        "icons.multi-16x16.png": multi_strip(16, {**SMALL_RUNS, **LAYER_ROW_SMALL_RUNS}, 32),
        "icons.single-16x16.png": single_strip(16, {}, 32),
        "icons.single-13x13.png": single_strip(13, {9: "warning"}, 16),
    }
    cursors = Image.new("RGBA", (32 * 59, 32), (0, 0, 0, 0))
    for number in range(1, 60):
        cursors.paste(cursor_cell(number), ((number - 1) * 32, 0))
    strips["cursors.32x32.png"] = cursors
    for name, image in strips.items():
        save_with_palette(image, os.path.join(DATA, name))


def save_with_palette(image, path):
    """The strips hold a few colours only: stored as a palette with an alpha
    per entry, they decode about three times faster at start-up than RGBA."""
    colours = sorted(colour for _, colour in image.getcolors(256))
    index = {colour: i for i, colour in enumerate(colours)}
    paletted = Image.new("P", image.size)
    paletted.putdata([index[colour] for colour in image.getdata()])
    paletted.putpalette([channel for colour in colours for channel in colour[:3]])
    paletted.save(path, optimize=True, transparency=bytes(colour[3] for colour in colours))


if __name__ == "__main__":
    main()
