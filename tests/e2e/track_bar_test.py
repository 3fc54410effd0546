#!/usr/bin/env python3
"""A click into the opacity box of the upper control panel opens its pop-up
slider, 154 x 24 pixels, just below the box at its left edge; dragging the
slider's thumb changes the box at once, and dragged to the right end it makes
the box read 100 again."""
import os
import subprocess
import time

import e2e_support as e2e
from upper_panel_test import gradient_right, shown_panel

POPUP = (154, 24)
# The slider sits 2 pixels inside the pop-up; its thumb is about 15 wide.
SLIDER_INSET = 2
THUMB = 15


def opacity_box(image, top, bottom):
    """The inside of the opacity box: the first box-sized area of one colour
    right of the gradient (the opacity group comes next in the panel), in
    screen coordinates."""
    left = gradient_right(image, top, bottom) + 2
    band = image.crop((left, top, left + 250, bottom + 20))
    boxes = []
    for _, colour in band.getcolors(band.size[0] * band.size[1]):
        boxes += [box for box in e2e.find_blocks(band, colour)
                  if 30 <= box[2] - box[0] <= 120 and 14 <= box[3] - box[1] <= 30]
    if not boxes:
        raise e2e.E2eFailure('no spin box right of the gradient')
    inside = min(boxes)
    return (inside[0] + left, inside[1] + top, inside[2] + left, inside[3] + top)


def popup_frame(before, after, box):
    """The rows below the box that the pop-up changed: (left, top, right, bottom), exclusive."""
    old, new = before.load(), after.load()
    rows = []
    for y in range(box[3], min(box[3] + 80, after.size[1])):
        xs = [x for x in range(max(0, box[0] - 200), min(after.size[0], box[0] + 400)) if old[x, y] != new[x, y]]
        if xs and xs[-1] - xs[0] + 1 >= POPUP[0] - 4:
            rows.append((y, xs[0], xs[-1] + 1))
    if not rows:
        return None
    return (min(r[1] for r in rows), rows[0][0], max(r[2] for r in rows), rows[-1][0] + 1)


def reads_alike(image, box, reading):
    """The box shows the same as `reading`, but for the blinking text cursor
    (at most a narrow upright line of differences)."""
    now, then = image.crop(box).load(), reading.load()
    columns = {x for x in range(box[2] - box[0]) for y in range(box[3] - box[1]) if now[x, y] != then[x, y]}
    return not columns or max(columns) - min(columns) <= 2


def drag(program, start, end):
    program.xdotool('mousemove', str(start[0]), str(start[1]))
    program.xdotool('mousedown', '1')
    steps = 8
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        program.xdotool('mousemove', str(x), str(end[1]))
        time.sleep(0.05)
    program.xdotool('mouseup', '1')


def test(arguments, workspace):
    project = os.path.join(workspace, 'alpha.tsr')
    subprocess.run([arguments.make_fixture, 'white-alpha', project, os.path.join(workspace, 'alpha.png')], check=True)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        start, (_, top, bottom) = shown_panel(program, os.path.join(workspace, 'start.png'))
        box = opacity_box(start, top, bottom)
        reading_100 = start.crop(box)

        # Open, close (the second click) and open again: what the pop-up
        # changes is the difference between the first two pictures.
        program.xdotool('mousemove', str(box[0] + 6), str((box[1] + box[3]) // 2))
        program.xdotool('click', '1')
        shown = program.settled_screenshot(os.path.join(workspace, 'shown.png'))
        program.xdotool('click', '1')
        hidden = program.settled_screenshot(os.path.join(workspace, 'hidden.png'))
        frame = popup_frame(hidden, shown, box)
        if frame is None or (frame[2] - frame[0], frame[3] - frame[1]) != POPUP:
            raise e2e.E2eFailure(f'no {POPUP[0]} x {POPUP[1]} pop-up below the box {box}: found {frame} '
                                 '(shown.png, hidden.png)')
        # The box's frame lies a few pixels around its inside.
        if not (0 <= box[0] - frame[0] <= 4 and 0 <= frame[1] - box[3] <= 4):
            raise e2e.E2eFailure(f'the pop-up {frame} is not at the bottom-left of the box {box}')
        program.xdotool('click', '1')
        program.settled_screenshot(os.path.join(workspace, 'reopened.png'))

        # The thumb starts at the right end (the box reads 100): drag it left...
        middle = (frame[1] + frame[3]) // 2
        right_thumb = frame[0] + SLIDER_INSET + POPUP[0] - 2 * SLIDER_INSET - THUMB // 2 - 1
        drag(program, (right_thumb, middle), (frame[0] + 40, middle))
        program.xdotool('mousemove', str(frame[0] + 40), str(middle))
        lowered = program.settled_screenshot(os.path.join(workspace, 'lowered.png'))
        if reads_alike(lowered, box, reading_100):
            raise e2e.E2eFailure('dragging the thumb to the left left the box at 100 (lowered.png)')
        if popup_frame(hidden, lowered, box) is None:
            raise e2e.E2eFailure('the pop-up went away while the pointer rested on it (lowered.png)')

        # ... and to the right end, where the pointer stays on the slider.
        drag(program, (frame[0] + 40, middle), (frame[2] - 3, middle))
        e2e.wait_until(lambda: reads_alike(program.screenshot(os.path.join(workspace, 'raised.png')), box,
                                           reading_100), 10,
                       'the box does not read 100 after the drag to the right end (raised.png)', program)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
