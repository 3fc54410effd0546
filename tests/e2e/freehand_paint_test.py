#!/usr/bin/env python3
"""A drag with the left button paints along its way in both views; Esc during
a drag takes the unfinished stroke back; Ctrl+Z undoes the stroke and Ctrl+Y
redoes it."""
import os
import subprocess
import time

import e2e_support as e2e

WHITE = (255, 255, 255)
GREEN = (0, 255, 0)
WIDTH, HEIGHT = 64, 48
ZOOM = 8


def find_views(image):
    """The white project areas of the work view (zoom 8) and the preview (1:1)."""
    work = e2e.project_areas(image, WHITE, WIDTH, HEIGHT, ZOOM)
    preview = e2e.project_areas(image, WHITE, WIDTH, HEIGHT, 1)
    if len(work) != 1 or len(preview) != 1:
        raise e2e.E2eFailure(f'expected one white {WIDTH * ZOOM} x {HEIGHT * ZOOM} and one {WIDTH} x {HEIGHT} '
                             f'area, found {e2e.find_blocks(image, WHITE)[:6]}')
    return work[0], preview[0]


def project_pixels(image, box, zoom):
    """The project's pixels as one view shows them, read at the pixel centres."""
    pixels = image.load()
    return [[pixels[box[0] + x * zoom + zoom // 2, box[1] + y * zoom + zoom // 2] for x in range(WIDTH)]
            for y in range(HEIGHT)]


def view_state(program, path, work, preview):
    """Both views' pixels; they must agree with each other."""
    image = program.settled_screenshot(path)
    shown = project_pixels(image, work, ZOOM)
    if shown != project_pixels(image, preview, 1):
        raise e2e.E2eFailure(f'the work view and the preview disagree ({path})')
    return shown


def screen_point(work, x, y):
    return str(work[0] + x * ZOOM + ZOOM // 2), str(work[1] + y * ZOOM + ZOOM // 2)


def drag(program, work, start, end, steps=20):
    program.xdotool('mousemove', *screen_point(work, *start))
    program.xdotool('mousedown', '1')
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i / steps
        y = start[1] + (end[1] - start[1]) * i / steps
        program.xdotool('mousemove', str(work[0] + round(x * ZOOM) + ZOOM // 2),
                        str(work[1] + round(y * ZOOM) + ZOOM // 2))
        time.sleep(0.02)


def test(arguments, workspace):
    project = os.path.join(workspace, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, 'white.png')], check=True)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        work, preview = find_views(program.settled_screenshot(os.path.join(workspace, 'start.png')))
        # The mouse rests in the work view's margin, away from the project.
        program.xdotool('mousemove', str(work[0] - 20), str(work[1] - 20))
        a = view_state(program, os.path.join(workspace, 'a.png'), work, preview)
        if any(pixel != WHITE for row in a for pixel in row):
            raise e2e.E2eFailure('the fixture does not show white')

        drag(program, work, (10, 10), (50, 30))
        program.xdotool('mouseup', '1')
        program.xdotool('mousemove', str(work[0] - 20), str(work[1] - 20))
        b = view_state(program, os.path.join(workspace, 'b.png'), work, preview)
        for x, y in ((10, 10), (30, 20), (50, 30)):
            if b[y][x] != GREEN:
                raise e2e.E2eFailure(f'after the drag project pixel ({x}, {y}) shows {b[y][x]}, not green')
        for x, y in ((10, 30), (50, 10), (0, 0), (63, 47)):
            if b[y][x] != WHITE:
                raise e2e.E2eFailure(f'after the drag project pixel ({x}, {y}) off the drag shows {b[y][x]}')

        # A second drag cancelled with Esc before the button comes up leaves nothing.
        drag(program, work, (10, 40), (50, 40))
        program.xdotool('windowfocus', '--sync', e2e.work_window(program))
        program.xdotool('key', 'Escape')
        time.sleep(0.3)
        program.xdotool('mouseup', '1')
        program.xdotool('mousemove', str(work[0] - 20), str(work[1] - 20))
        if view_state(program, os.path.join(workspace, 'cancelled.png'), work, preview) != b:
            raise e2e.E2eFailure('a drag cancelled with Esc changed the project')

        program.xdotool('key', 'ctrl+z')
        if view_state(program, os.path.join(workspace, 'undone.png'), work, preview) != a:
            raise e2e.E2eFailure('Ctrl+Z did not bring back the white project')
        program.xdotool('key', 'ctrl+y')
        if view_state(program, os.path.join(workspace, 'redone.png'), work, preview) != b:
            raise e2e.E2eFailure('Ctrl+Y did not bring back the stroke')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
