#!/usr/bin/env python3
"""Colors > Gradients... (Q) opens the gradient manager; "Add..." opens the
gradient editor on a new gradient, "Define Colors..." the palette picker,
where entry 200 (the only white one) is clicked and added; OK adds the gradient and
"Select" makes it the project's, so the upper panel's gradient bar turns
from the palette's green to white. Ctrl+Z takes the gradient away again and
the bar shows as before."""
import os
import subprocess
import time

import e2e_support as e2e

GREEN = (0, 255, 0)
WHITE = (255, 255, 255)
CELL = 16
PICKED = 200


def gradient_bar(image):
    """The upper panel's gradient bar: the widest green block 20 pixels high
    in the upper part of the screen (the palette is green but for entry 200)."""
    bars = [box for box in e2e.find_blocks(image, GREEN)
            if box[3] - box[1] == 20 and box[2] - box[0] > 100 and box[1] < 300]
    if not bars:
        raise e2e.E2eFailure('the gradient bar of the upper panel is not shown green')
    return max(bars, key=lambda box: box[2] - box[0])


def share_of(image, box, colour):
    pixels = image.load()
    left, top, right, bottom = box
    inside = [pixels[x, y] == colour for y in range(top, bottom) for x in range(left, right)]
    return sum(inside) / len(inside)


def crop_bytes(image, box):
    return image.crop(box).tobytes()


def wait_window(program, title, what):
    found = []
    e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, title)) or found, 20, what, program)
    return found[0]


def wait_gone(program, title, what):
    e2e.wait_until(lambda: not e2e.visible_windows(program, title), 20, what, program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, 'white.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        start = program.settled_screenshot(os.path.join(workspace, 'start.png'))
        bar = gradient_bar(start)

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'q')
        manager = wait_window(program, '^Gradient$', 'Q did not open the gradient manager')
        program.xdotool('windowfocus', '--sync', manager)
        program.xdotool('key', 'alt+a')
        editor = wait_window(program, '^Edit Gradient$', '"Add..." did not open the gradient editor')

        program.xdotool('windowfocus', '--sync', editor)
        program.xdotool('key', 'alt+d')
        picker = wait_window(program, '^Colors$', '"Define Colors..." showed no palette picker')
        time.sleep(0.5)
        left, top, width, height = e2e.window_geometry(program, picker)
        shown = program.settled_screenshot(os.path.join(workspace, 'picker.png'))
        # Entry 200 is the palette's only white one: its cell in the picker's grid.
        cells = [box for box in e2e.find_blocks(shown, WHITE)
                 if left <= box[0] and box[2] <= left + width and top <= box[1] and box[3] <= top + height
                 and 6 <= box[2] - box[0] <= 40 and 6 <= box[3] - box[1] <= 40]
        if not cells:
            raise e2e.E2eFailure('the palette picker shows no white entry')
        cell = cells[0]
        program.xdotool('mousemove', str((cell[0] + cell[2]) // 2), str((cell[1] + cell[3]) // 2))
        time.sleep(0.3)
        program.xdotool('click', '1')
        time.sleep(0.3)
        program.xdotool('key', 'Return')
        wait_gone(program, '^Colors$', 'the palette picker stayed open')

        program.xdotool('windowfocus', '--sync', editor)
        program.xdotool('key', 'Return')
        wait_gone(program, '^Edit Gradient$', 'OK did not close the gradient editor')
        program.xdotool('windowfocus', '--sync', manager)
        program.xdotool('key', 'Return')
        wait_gone(program, '^Gradient$', '"Select" did not close the gradient manager')

        program.xdotool('mousemove', '5', str(display_height(program) - 5))
        chosen = program.settled_screenshot(os.path.join(workspace, 'chosen.png'))
        white = share_of(chosen, bar, WHITE)
        if white < 0.9:
            raise e2e.E2eFailure(f'the gradient bar is {white:.0%} white after "Select", not the picked white entry')

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+z')
        undone = program.settled_screenshot(os.path.join(workspace, 'undone.png'))
        if crop_bytes(undone, bar) != crop_bytes(start, bar):
            raise e2e.E2eFailure(f'Ctrl+Z left the gradient bar {share_of(undone, bar, GREEN):.0%} green, '
                                 'not as it was')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def display_height(program):
    return e2e.work_area(program)[3]


if __name__ == '__main__':
    e2e.run(test)
