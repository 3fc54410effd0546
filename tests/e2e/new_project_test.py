#!/usr/bin/env python3
"""A project made with Ctrl+N (File > New Project > Create...) and Return in
the creation dialog, whose last used size was 320 x 200, shows its area in the work view and the
preview apart from the workspace around it; a pencil stroke in a colour picked
from the palette bar shows in both views and is in the file saved with
Ctrl+S, whose palette is the program's default palette."""
import os
import subprocess
import time

import e2e_support as e2e

TITLE = 'Untitled'
WIDTH, HEIGHT = 320, 200
WORK_ZOOM = 8
STROKE_PIXELS = 12


def find_palette_red(image, main_window):
    """A pure red entry of the palette bar in the upper control panel of the
    main window (left, top, width, height)."""
    left, top, width, _ = main_window
    pixels = image.load()
    for y in range(top + 25, top + 110):
        for x in range(left, left + width):
            red, green, blue = pixels[x, y]
            if red >= 200 and green <= 60 and blue <= 60:
                return x, y
    raise e2e.E2eFailure('no red entry in the palette bar')


def find_preview(program, main_window, home_window, timeout=30):
    """The preview tool window, among the tool windows a first start arranges
    beside the home screen: the one titled "Preview", or without a project
    the one with no title of its own (it shows the program's name)."""
    found = []

    def look():
        found.clear()
        for candidate in e2e.program_windows(program):
            if candidate in (main_window, home_window):
                continue
            name = subprocess.run(['xdotool', 'getwindowname', candidate], env=program.env, capture_output=True,
                                  text=True).stdout.strip()
            left, top, width, height = e2e.window_geometry(program, candidate)
            if name in ('Preview', 'Tessary') and 0 < width < 1280 and 0 < height < 1024:
                found.append(candidate)
        return len(found) == 1

    e2e.wait_until(look, timeout, 'no preview window showed beside the home screen', program)
    return found[0]


def runs_along(image, x, top, bottom):
    """The runs of equal colour down the column x: (first row, end row, colour)."""
    pixels = image.load()
    runs = []
    for y in range(top, bottom):
        colour = pixels[x, y]
        if runs and runs[-1][2] == colour:
            runs[-1][1] = y + 1
        else:
            runs.append([y, y + 1, colour])
    return runs


def check_preview_shows_project(image, preview, workspace_colour):
    """Down the middle of the preview, the project (at 1:1, maybe in a
    one-pixel frame) is the one stretch that is not the workspace colour."""
    left, top, width, height = preview
    runs = runs_along(image, left + width // 2, top + 30, top + height - 40)
    stretches = []
    for first, end, colour in runs:
        if colour == workspace_colour:
            continue
        if stretches and stretches[-1][1] == first:
            stretches[-1][1] = end
        else:
            stretches.append([first, end])
    sizes = [end - first for first, end in stretches]
    if not any(HEIGHT <= size <= HEIGHT + 2 for size in sizes):
        raise e2e.E2eFailure(f'the preview shows no {HEIGHT} rows apart from the workspace colour '
                             f'{workspace_colour}; stretches {stretches}')


def check_work_view_shows_project(image, centre, workspace_colour):
    """The middle of the work view (the project fills it at 8x) has no pixel of the workspace colour."""
    pixels = image.load()
    for y in range(centre[1] - 40, centre[1] + 40):
        for x in range(centre[0] - 40, centre[0] + 40):
            if pixels[x, y] == workspace_colour:
                raise e2e.E2eFailure(f'the work view shows the workspace colour at {(x, y)}')


def saved_pixels(arguments, path, program, timeout=30):
    """The palette line and the drawn pixels of the saved project, once the file reads."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        reading = e2e.project_reading(arguments, 'read-pixels', path)
        if reading is not None:
            lines = reading.splitlines()
            return lines[0], [tuple(line.split()) for line in lines[1:]]
        time.sleep(0.2)
    raise e2e.E2eFailure(f'the saved project {path} could not be read\n{program.output()}')


def test(arguments, workspace):
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write('\n[Dialogs\\TDlgCreateProject\\settings]\ncanvasWidth=320\ncanvasHeight=200\n')
    program = e2e.Program(display, arguments.tessary, [], home)
    try:
        window = program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
        home_window = e2e.visible_windows(program, '^Home$')[0]
        preview_window = find_preview(program, window, home_window)
        # The empty preview shows the workspace colour near its top left.
        shot = program.settled_screenshot(os.path.join(workspace, 'empty.png'))
        preview = e2e.window_geometry(program, preview_window)
        workspace_colour = shot.getpixel((preview[0] + 10, preview[1] + 40))

        e2e.new_project_by_keys(program, window)
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Canvas : ' + TITLE), 30,
                       'Ctrl+N made no project named ' + TITLE, program)
        canvas = e2e.visible_windows(program, '^Canvas : ' + TITLE)[0]
        left, top, width, height = e2e.window_geometry(program, canvas)
        centre = (left + width // 2, top + height // 2)
        # The pointer rests away from both views.
        program.xdotool('mousemove', str(left + width // 2), str(top + height + 60))
        shot = program.settled_screenshot(os.path.join(workspace, 'new.png'))
        preview = e2e.window_geometry(program, preview_window)
        check_work_view_shows_project(shot, centre, workspace_colour)
        check_preview_shows_project(shot, preview, workspace_colour)

        # A red of the palette bar becomes the first colour.
        red = find_palette_red(shot, e2e.window_geometry(program, window))
        program.xdotool('mousemove', str(red[0]), str(red[1]))
        program.xdotool('click', '1')

        # A stroke of twelve project pixels across the middle of the work view.
        start = centre[0] - STROKE_PIXELS * WORK_ZOOM // 2
        program.xdotool('mousemove', str(start), str(centre[1]))
        time.sleep(0.2)
        program.xdotool('mousedown', '1')
        for x in range(start, start + STROKE_PIXELS * WORK_ZOOM, 2):
            program.xdotool('mousemove', str(x), str(centre[1]))
        program.xdotool('mouseup', '1')
        program.xdotool('mousemove', str(left + width // 2), str(top + height + 60))
        drawn = program.settled_screenshot(os.path.join(workspace, 'drawn.png'))

        project = os.path.join(workspace, 'new.tsr')
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.answer_file_dialog(program, '^Save Project', project)
        palette, pixels = saved_pixels(arguments, project, program)
        if palette != 'palette default':
            raise e2e.E2eFailure(f'the saved project does not have the default palette: {palette}')
        if len(pixels) < STROKE_PIXELS - 2:
            raise e2e.E2eFailure(f'the saved project holds {len(pixels)} drawn pixels: {pixels[:20]}')
        rows = {y for _, y, _, _ in pixels}
        colours = {(index, colour) for _, _, index, colour in pixels}
        if len(rows) != 1 or len(colours) != 1:
            raise e2e.E2eFailure(f'the stroke is not one row of one colour: {pixels[:20]}')
        _, colour = colours.pop()
        rgb = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
        if rgb[0] < 200 or rgb[1] > 60 or rgb[2] > 60:
            raise e2e.E2eFailure(f'the stroke was saved in {colour}, not the red picked')

        # Both views show it in that colour.
        if drawn.getpixel(centre) != rgb:
            raise e2e.E2eFailure(f'the work view shows {drawn.getpixel(centre)} in the stroke, not {rgb}')
        p_left, p_top, p_width, p_height = preview
        in_preview = sum(1 for y in range(p_top, p_top + p_height) for x in range(p_left, p_left + p_width)
                         if drawn.getpixel((x, y)) == rgb)
        if in_preview < STROKE_PIXELS - 2:
            raise e2e.E2eFailure(f'the preview shows {in_preview} pixels of the stroke')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
