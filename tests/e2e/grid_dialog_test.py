#!/usr/bin/env python3
"""View > Adjust Zoom Grid... opens the drawing-grid dialog; Add (Alt+A)
puts a 1 x 1 silver grid on top and OK (Return) makes the work view draw
its lines between the pixels of the white project at zoom 8."""
import os
import subprocess

import e2e_support as e2e

WHITE = (255, 255, 255)
SILVER = (192, 192, 192)
WIDTH, HEIGHT, ZOOM = 64, 48, 8


def work_area(image):
    areas = e2e.project_areas(image, WHITE, WIDTH, HEIGHT, ZOOM)
    if len(areas) != 1:
        raise e2e.E2eFailure(f'expected one white 512 x 384 work view area, found {e2e.find_blocks(image, WHITE)[:4]}')
    return areas[0]


def silver_rows_and_columns(image, area):
    """The screen rows and columns of the area that are silver at the middle
    of a pixel's span, looked at along one pixel row and one pixel column."""
    pixels = image.load()
    left, top, right, bottom = area
    middle_y = top + 20 * ZOOM + ZOOM // 2
    middle_x = left + 30 * ZOOM + ZOOM // 2
    columns = [x - left for x in range(left, right) if pixels[x, middle_y] == SILVER]
    rows = [y - top for y in range(top, bottom) if pixels[middle_x, y] == SILVER]
    return columns, rows


def test(arguments, workspace):
    project = os.path.join(workspace, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, 'white.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        area = work_area(program.settled_screenshot(os.path.join(workspace, 'start.png')))
        program.xdotool('mousemove', str(area[0] - 20), str(area[1] - 20))

        # The View menu's third item.
        e2e.open_view_menu(program, window)
        program.xdotool('key', 'Down', 'Down', 'Return')
        e2e.wait_until(lambda: e2e.visible_windows(program, 'Drawing Grid Settings'), 20,
                       'the drawing-grid dialog did not open', program)
        dialog = e2e.visible_windows(program, 'Drawing Grid Settings')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        shot = os.path.join(workspace, 'dialog.png')
        before = e2e.window_look(program, dialog, shot)
        program.xdotool('key', 'alt+a')
        e2e.wait_for_new_look(program, dialog, before, shot, 'Add (Alt+A) changed nothing in the dialog')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, 'Drawing Grid Settings'), 20,
                       'OK did not close the drawing-grid dialog', program)

        image = program.settled_screenshot(os.path.join(workspace, 'grid.png'))
        columns, rows = silver_rows_and_columns(image, area)
        # One line per pixel boundary: a silver screen column every 8, as many as pixels.
        steps = {b - a for a, b in zip(columns, columns[1:])}
        if len(columns) < WIDTH - 2 or steps != {ZOOM}:
            raise e2e.E2eFailure(f'silver columns along a pixel row: {columns[:12]}... ({len(columns)}), '
                                 f'not one every {ZOOM}')
        if len(rows) < HEIGHT - 2 or {b - a for a, b in zip(rows, rows[1:])} != {ZOOM}:
            raise e2e.E2eFailure(f'silver rows along a pixel column: {rows[:12]}... ({len(rows)})')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
