#!/usr/bin/env python3
"""Ctrl+Alt+B hides the active layer on the screen at once and shows it
again: on the white project with a navy outline and a red block, the work
view (zoom 8) and the preview (zoom 1) lose the outline and the block with
the next paint after the key, while the pointer rests, and get them back
with the next Ctrl+Alt+B. Only the views' project areas are looked at: the
upper panel's gradient bar shows the palette's navy and red as well."""
import os
import subprocess
import time

import e2e_support as e2e
from fill_tools_test import NAVY, RED, WHITE, Session

WIDTH, HEIGHT = 64, 48

# How long the views may take to show the key's change while the pointer
# rests (a view that waits for the pointer to move never shows it).
PAINT_TIMEOUT = 30


def layer_colours(image, areas):
    """The red and navy screen pixels inside the areas."""
    red = navy = 0
    for area in areas:
        for pixel in image.crop(area).getdata():
            red += pixel == RED
            navy += pixel == NAVY
    return red, navy


def shown_after_key(program, window, workspace, name, areas, expected):
    """Presses Ctrl+Alt+B in the main window, leaves the pointer resting and
    counts the red and navy pixels of the views in screenshots until they
    are the expected ones or PAINT_TIMEOUT has passed; returns the last counts."""
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+b')
    deadline = time.time() + PAINT_TIMEOUT
    while True:
        counts = layer_colours(program.screenshot(os.path.join(workspace, f'{name}.png')), areas)
        if counts == expected or time.time() > deadline:
            return counts


def test(arguments, workspace):
    project = os.path.join(workspace, 'outlined.tsr')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, os.path.join(workspace, 'outlined.png')],
                   check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        session = Session(program, window, workspace)
        session.rest_mouse()
        before = session.screenshot()
        # The white around the outline spans each view's whole project area.
        areas = e2e.project_areas(before, WHITE, WIDTH, HEIGHT, 8) + e2e.project_areas(before, WHITE, WIDTH, HEIGHT, 1)
        if len(areas) != 2:
            raise e2e.E2eFailure(f'expected the project in the work view and the preview, found {areas}')
        # The block is 4 x 4 pixels and the outline 76: 64 screen pixels each in the work view, 1 in the preview.
        shown = layer_colours(before, areas)
        if shown != (16 * 65, 76 * 65):
            raise e2e.E2eFailure(f'before the key the views show {shown} red and navy pixels')

        hidden = shown_after_key(program, window, workspace, 'hidden', areas, (0, 0))
        if hidden != (0, 0):
            raise e2e.E2eFailure(f'{PAINT_TIMEOUT} s after Ctrl+Alt+B the views still show {hidden[0]} red and '
                                 f'{hidden[1]} navy pixels of the hidden layer')

        again = shown_after_key(program, window, workspace, 'shown', areas, shown)
        if again != shown:
            raise e2e.E2eFailure(f'{PAINT_TIMEOUT} s after the second Ctrl+Alt+B the views show {again} red and navy '
                                 f'pixels, not {shown}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
