#!/usr/bin/env python3
"""Holding the brush-tip button of the upper control panel opens the tip
menu; "Square 8x8" chosen there shows on the button, and a click in the work
view paints an 8 x 8 square."""
import os
import subprocess
import time

import e2e_support as e2e

WHITE = (255, 255, 255)
GREEN = (0, 255, 0)
WIDTH, HEIGHT = 64, 48
ZOOM = 8
# The colour boxes are 40 x 34 with a two-pixel frame.
COLOR_BOX_INSIDE = (36, 30)


def find_work_view(image):
    work = e2e.project_areas(image, WHITE, WIDTH, HEIGHT, ZOOM)
    if len(work) != 1:
        raise e2e.E2eFailure(f'expected one white {WIDTH * ZOOM} x {HEIGHT * ZOOM} area, '
                             f'found {e2e.find_blocks(image, WHITE)[:6]}')
    return work[0]


def panel_band(image):
    """The rows of the upper panel: those of the first-colour box (the first
    colour is green in this palette)."""
    boxes = [box for box in e2e.find_blocks(image, GREEN)
             if (box[2] - box[0], box[3] - box[1]) == COLOR_BOX_INSIDE]
    if len(boxes) != 2:
        raise e2e.E2eFailure(f'expected the two colour boxes of the upper panel, found {boxes}')
    return min(box[0] for box in boxes), boxes[0][1] - 14, boxes[0][3] + 14


def shown_panel(program, path, timeout=30):
    """A settled screenshot that shows the upper panel, and the panel's band:
    on a busy machine the window may look settled before its panel is painted."""
    deadline = time.time() + timeout
    while True:
        image = program.settled_screenshot(path)
        try:
            return image, panel_band(image)
        except e2e.E2eFailure:
            if time.time() > deadline:
                raise
        time.sleep(0.5)


def brightness(pixel):
    return sum(pixel) // 3


def gradient_right(image, top, bottom):
    """The right edge of the gradient image: green (the palette) 20 pixels high."""
    edges = [box[2] for box in e2e.find_blocks(image, GREEN)
             if top <= box[1] and box[3] <= bottom and box[3] - box[1] == 20]
    if not edges:
        raise e2e.E2eFailure('the gradient of the upper panel is not shown')
    return max(edges)


def tip_glyph_pixels(image, left, top, bottom):
    """The lone bright pixels of the band right of the gradient: a one-pixel
    tip's glyph is the only bright pixel with nothing bright around it."""
    pixels = image.load()
    found = []
    for y in range(top + 3, bottom - 3):
        for x in range(left, image.size[0] - 3):
            if pixels[x, y] == GREEN:
                continue
            around = [brightness(pixels[x + dx, y + dy]) for dx in range(-3, 4) for dy in range(-3, 4) if dx or dy]
            if brightness(pixels[x, y]) > max(around) + 40:
                found.append((x, y))
    return found


def bright_block(image, centre, glyph_brightness, radius=11):
    """The bounding box of the pixels as bright as the glyph around centre."""
    pixels = image.load()
    xs, ys = [], []
    for y in range(centre[1] - radius, centre[1] + radius + 1):
        for x in range(centre[0] - radius, centre[0] + radius + 1):
            if abs(brightness(pixels[x, y]) - glyph_brightness) <= 10:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def test(arguments, workspace):
    project = os.path.join(workspace, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, 'white.png')], check=True)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        start, (left, top, bottom) = shown_panel(program, os.path.join(workspace, 'start.png'))
        work = find_work_view(start)
        glyphs = tip_glyph_pixels(start, gradient_right(start, top, bottom), top, bottom)
        if len(glyphs) != 1:
            raise e2e.E2eFailure(f'expected the one-pixel glyph of the tip button, found {glyphs}')
        button = glyphs[0]

        # Held for longer than 200 ms the button opens its menu.
        menus_before = set(e2e.visible_windows(program, '.*'))
        program.xdotool('mousemove', str(button[0]), str(button[1]))
        program.xdotool('mousedown', '1')
        e2e.wait_until(lambda: set(e2e.visible_windows(program, '.*')) - menus_before, 10,
                       'holding the tip button opened no menu', program)
        program.xdotool('mouseup', '1')
        # Round 1, 2, 3, 7, 15, then square 1, 2, 4, 8.
        for _ in range(9):
            program.xdotool('key', 'Down')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not (set(e2e.visible_windows(program, '.*')) - menus_before), 10,
                       'the tip menu stayed open', program)

        # The mouse rests in the work view's margin, where the brush's outline misses the project.
        program.xdotool('mousemove', str(work[0] - 60), str(work[1] - 60))
        chosen = program.settled_screenshot(os.path.join(workspace, 'chosen.png'))
        block = bright_block(chosen, button, brightness(start.load()[button]))
        if block is None or (block[2] - block[0], block[3] - block[1]) != (8, 8):
            raise e2e.E2eFailure(f'the tip button does not show an 8 x 8 square: {block}')

        # One click paints the tip centred under the mouse.
        program.xdotool('mousemove', str(work[0] + 20 * ZOOM + ZOOM // 2), str(work[1] + 20 * ZOOM + ZOOM // 2))
        program.xdotool('click', '1')
        program.xdotool('mousemove', str(work[0] - 60), str(work[1] - 60))
        painted = program.settled_screenshot(os.path.join(workspace, 'painted.png'))
        pixels = painted.load()
        green = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)
                 if pixels[work[0] + x * ZOOM + ZOOM // 2, work[1] + y * ZOOM + ZOOM // 2] == GREEN]
        xs = sorted({x for x, _ in green})
        ys = sorted({y for _, y in green})
        if len(green) != 64 or len(xs) != 8 or len(ys) != 8 or not (xs[0] <= 20 <= xs[-1] and ys[0] <= 20 <= ys[-1]):
            raise e2e.E2eFailure(f'the click painted {len(green)} green pixels in columns {xs} and rows {ys}, '
                                 'not an 8 x 8 square around (20, 20)')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
