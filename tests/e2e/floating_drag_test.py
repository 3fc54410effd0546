#!/usr/bin/env python3
"""A pasted selection dragged by the pointer lands where the pointer says:
the red block of the white project with a navy outline is selected, copied
and pasted, then dragged from the middle of its pixel (41, 9) by -10, +6
screen pixels at zoom 8 in steps of two screen pixels. The pointer ends over
pixel (40, 10), so the pasted block moves by (-1, +1); Return places it and
Ctrl+S saves the project, whose layer pixels are compared with the
fixture's picture plus the block at its new place."""
import io
import os
import subprocess
import time
import zipfile

from PIL import Image

import e2e_support as e2e
from fill_tools_test import RED, Session

BLOCK = (40, 8, 4, 4)  # the fixture's red block: left, top, width, height
GRIP = (41, 9)         # the pixel whose middle is pressed
DRAG = (-10, 6)        # screen pixels
STEP = 2


def drag_by_screen_pixels(program, view, grip, drag, step):
    """Presses in the middle of project pixel `grip` and moves by `drag`
    screen pixels, at most `step` pixels along each axis at a time."""
    x, y = (int(value) for value in view.point(*grip))
    end_x, end_y = x + drag[0], y + drag[1]
    program.xdotool('mousemove', str(x), str(y))
    time.sleep(0.3)
    program.xdotool('mousedown', '1')
    time.sleep(0.2)
    while (x, y) != (end_x, end_y):
        x += max(-step, min(step, end_x - x))
        y += max(-step, min(step, end_y - y))
        program.xdotool('mousemove', str(x), str(y))
        time.sleep(0.05)
    program.xdotool('mouseup', '1')
    # The pixel under the pointer at the end, relative to the pixel pressed.
    return (end_x - view.left) // view.zoom - grip[0], (end_y - view.top) // view.zoom - grip[1]


def saved_layer(project):
    """The first layer's pixels as the saved project holds them (its frames
    are stored as an FLC animation), or None while the file cannot be read."""
    try:
        with zipfile.ZipFile(project) as archive:
            names = [name for name in archive.namelist() if name.endswith('.layer-0.tsd')]
            if len(names) != 1:
                return None
            return Image.open(io.BytesIO(archive.read(names[0]))).convert('RGB')
    except (OSError, zipfile.BadZipFile, KeyError):
        return None


def readable_layer(project):
    layer = saved_layer(project)
    if layer is None:
        raise e2e.E2eFailure('the saved project has no readable first layer')
    return layer


def test(arguments, workspace):
    project = os.path.join(workspace, 'outlined.tsr')
    picture = os.path.join(workspace, 'outlined.png')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, picture], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        session = Session(program, window, workspace)
        view = session.view
        if view.zoom != 8:
            raise e2e.E2eFailure(f'the work view shows zoom {view.zoom}, not the stored 8')

        left, top, width, height = BLOCK
        e2e.choose_tool(program, window, 'shortCutRectangularSelection')
        program.xdotool('mousemove', *view.point(left, top))
        program.xdotool('mousedown', '1')
        for step in range(1, 7):
            program.xdotool('mousemove', *view.point(left + (width - 1) * step // 6, top + (height - 1) * step // 6))
            time.sleep(0.03)
        program.xdotool('mouseup', '1')
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+c')
        program.xdotool('key', 'ctrl+v')

        # Over the pasted pixels the selection tool hands the drag to the mover.
        moved = drag_by_screen_pixels(program, view, GRIP, DRAG, STEP)
        if moved != (-1, 1):
            raise e2e.E2eFailure(f'the drag was meant to end one pixel left of and below the grip, not {moved}')
        e2e.wait_for_active(program, e2e.work_window(program), 'the drag did not give the work window the keyboard')
        program.xdotool('key', 'Return')

        stamp = e2e.file_stamp(project)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        expected = Image.open(picture).convert('RGB')
        for y in range(top + moved[1], top + moved[1] + height):
            for x in range(left + moved[0], left + moved[0] + width):
                expected.putpixel((x, y), RED)
        saved = e2e.wait_for_file(program, project, 'Ctrl+S saving the project', readable_layer, before=stamp)
        differing = [(x, y) for y in range(expected.height) for x in range(expected.width)
                     if saved.getpixel((x, y)) != expected.getpixel((x, y))]
        if differing:
            raise e2e.E2eFailure(f'the saved layer differs from the block moved by {moved} at {differing[:20]}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
