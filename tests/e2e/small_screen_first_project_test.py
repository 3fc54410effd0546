#!/usr/bin/env python3
"""At QT_SCALE_FACTOR=2 on a 1600 x 1000 screen (800 x 500 of the program's
own pixels), where a first start arranges the tool windows once and again
after the window manager has maximised the main window:

- the first project made after a first start (Ctrl+N, Return: 64 x 64 at
  8x) shows its checkerboard in the middle of the work view;
- a project of four frames, saved with its fourth frame current and opened
  on another first start, shows that frame's box in the time line, and the
  strip fills its room: it shows as many boxes as it does once the first
  frame is current. Stepping with the Next key ("2") from there reaches
  every frame, each one's box shown as the current one.

The time line is read from the screen: the current frame's frame (colour
(255, 248, 64), 36 x 26 at scale 1) and the playback range's bar under the
shown boxes (0, 192, 0), which spans them all (the range is the whole
project)."""
import os

import e2e_support as e2e

SCREEN = (1600, 1000)
SCALE = 2
ACTIVE_FRAME = (255, 248, 64)
RANGE_BAR = (0, 192, 0)
BOX_ADVANCE = 30
BORDER = 2
# The default transparency pattern's two colours.
BOARD = ((128, 128, 128), (192, 192, 192))
# The time line lies in the lowest part of the main window.
STRIP_BAND_TOP = 700


def start(display, arguments, workspace, name, project_arguments):
    home = os.path.join(workspace, name)
    os.makedirs(home)
    return e2e.Program(display, arguments.tessary, project_arguments, home, {'QT_SCALE_FACTOR': str(SCALE)})


def board_share(image, canvas):
    """The share of each checkerboard colour in a square around the middle
    of the work view (its upper part: the zoom controls are at the bottom)."""
    left, top, width, height = canvas
    middle_x, middle_y = left + width // 2, top + height * 2 // 5
    pixels = image.load()
    counts = [0, 0]
    side = 40 * SCALE
    for y in range(middle_y - side // 2, middle_y + side // 2):
        for x in range(middle_x - side // 2, middle_x + side // 2):
            if pixels[x, y] in BOARD:
                counts[BOARD.index(pixels[x, y])] += 1
    return [count / (side * side) for count in counts]


def make_first_project(arguments, program, workspace, saved):
    """Ctrl+N and Return on the home screen of a first start; the work view
    must show the checkerboard. Three Insert keys make four frames, the
    fourth current, saved with Ctrl+S."""
    window = program.wait_for_window()
    e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
    e2e.new_project_by_keys(program, window)
    e2e.wait_until(lambda: e2e.visible_windows(program, '^Canvas : '), 30, 'Return made no project', program)
    canvas = e2e.visible_windows(program, '^Canvas : ')[0]

    def board(image):
        shares = board_share(image, e2e.window_geometry(program, canvas))
        if min(shares) < 0.2:
            raise e2e.E2eFailure(f'the middle of the work view is {shares[0]:.0%} and {shares[1]:.0%} '
                                 f'checkerboard colours {BOARD}')
        return shares
    program.wait_for_screen(os.path.join(workspace, 'first-project.png'), board,
                            'the first new project after a first start', timeout=30)

    program.xdotool('windowfocus', '--sync', window)
    for _ in range(3):
        program.xdotool('key', 'Insert')
    program.xdotool('key', 'ctrl+s')
    e2e.answer_file_dialog(program, '^Save Project', saved)
    delays = []
    e2e.wait_until(lambda: delays.append(e2e.project_reading(arguments, 'read-delays', saved))
                   or len((delays[-1] or '').split()) == 4, 30,
                   'the saved project does not hold four frames (its delays)', program)


def read_strip(image):
    """The current frame's box (left, top, right, bottom) and the shown
    boxes' span along the range bar (left, right), or a failure."""
    band = image.crop((0, STRIP_BAND_TOP, image.width, image.height))
    actives = [box for box in e2e.find_blocks(band, ACTIVE_FRAME)
               if (box[2] - box[0], box[3] - box[1]) == (36 * SCALE, 26 * SCALE)]
    if not actives:
        raise e2e.E2eFailure('the time line shows no current frame\'s box')
    left, top, right, bottom = actives[0]
    bars = [box for box in e2e.find_blocks(band.crop((0, top, band.width, bottom + 2 * SCALE)), RANGE_BAR)]
    if not bars:
        raise e2e.E2eFailure('the time line shows no playback range under its boxes')
    box = (left, top + STRIP_BAND_TOP, right, bottom + STRIP_BAND_TOP)
    return box, (min(bar[0] for bar in bars), max(bar[2] for bar in bars))


def boxes_in(span):
    return round((span[1] - span[0] - BORDER * SCALE) / (BOX_ADVANCE * SCALE))


def strip_look(image, reading):
    box, _ = reading
    return image.crop((0, box[1], image.width, box[3])).tobytes()


def check_strip(program, workspace):
    """The strip of the opened project, then each frame made current by the
    Next key, starting over at the first after the fourth."""
    window = program.wait_for_window(r'^Tessary - four\.tsr')
    e2e.work_window(program)
    path = os.path.join(workspace, 'strip.png')
    readings = [program.wait_for_screen(path, read_strip, 'the opened project\'s time line', timeout=30)]
    looks = [strip_look(e2e.read_image(path), readings[0])]
    for frame in (1, 2, 3, 4):
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', '2')

        def next_reading(image):
            reading = read_strip(image)
            return reading if strip_look(image, reading) != looks[-1] else None
        readings.append(program.wait_for_screen(path, next_reading, f'frame {frame} made current', timeout=30))
        looks.append(strip_look(e2e.read_image(path), readings[-1]))

    def edge(reading):
        (left, _, right, _), (bar_left, bar_right) = reading
        return ('first' if bar_left == left + BORDER * SCALE else
                'last' if bar_right == right - BORDER * SCALE else 'inner')
    opened, first, *_, fourth = readings
    if edge(first) != 'first':
        raise e2e.E2eFailure(f'with frame 1 current its box is not the first shown: {first}')
    for name, reading in (('opened with frame 4 current', opened), ('stepped to frame 4', fourth)):
        if edge(reading) != 'last':
            raise e2e.E2eFailure(f'{name}, the strip does not end with its box: {reading}')
        if boxes_in(reading[1]) != boxes_in(first[1]):
            raise e2e.E2eFailure(f'{name}, the strip shows {boxes_in(reading[1])} boxes, with frame 1 current '
                                 f'{boxes_in(first[1])}: room is left empty while frames are hidden')


def test(arguments, workspace):
    display = e2e.VirtualDisplay(*SCREEN)
    saved = os.path.join(workspace, 'four.tsr')
    try:
        program = start(display, arguments, workspace, 'first-home', [])
        try:
            make_first_project(arguments, program, workspace, saved)
        except e2e.E2eFailure as failure:
            raise e2e.E2eFailure(f'{failure}\n{program.output()}')
        finally:
            program.close()

        program = start(display, arguments, workspace, 'second-home', [saved])
        try:
            check_strip(program, workspace)
        except e2e.E2eFailure as failure:
            raise e2e.E2eFailure(f'{failure}\n{program.output()}')
        finally:
            program.close()
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
