#!/usr/bin/env python3
"""The tool palette's group buttons show the icon run of their group's
current tool. M is doubled by default: the chooser asks, Return keeps it for
the rectangular selection, and the selection button shows run 136's pressed
cell; M again steps to the elliptical selection and run 140's. Holding the
line button opens its menu beside it; choosing "Curve Tool" there shows run
20's pressed cell. The cells are read off the screen and compared with the
shipped strip."""
import os
import subprocess
import time

from PIL import Image

import e2e_support as e2e

CHOOSER = '^Choose Shortcut Operation$'
STRIP = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'icons.multi-32x32.png')
CELL = 32
# The pressed cell of a run is its fourth; its rounded face has this colour.
PRESSED_FACE = (160, 190, 230)
FREEHAND_RUN, SELECTION_RUN, OVAL_SELECTION_RUN, CURVE_RUN = 4, 136, 140, 20
# Buttons stand 32 px apart: selection, freehand, line.
BUTTON_STEP = 32
LINE_BUTTON_BELOW_SELECTION = 2 * BUTTON_STEP
# A button's icon matches a cell when its colours differ by less than this on average.
MATCHING_DIFFERENCE = 3


def pressed_cells():
    """The pressed cell of every run that has one (its face is a rounded square)."""
    strip = Image.open(STRIP).convert('RGBA')
    cells = {}
    for run in range(0, strip.width // CELL, 4):
        index = run + 3
        cell = strip.crop((index * CELL, 0, index * CELL + CELL, CELL))
        face = e2e.find_blocks(cell.convert('RGB'), PRESSED_FACE)
        if face and face[0] == (0, 0, CELL, CELL):
            cells[run] = cell
    return cells


def difference(image, box, cell):
    """Mean colour difference between the screen in box and the cell drawn
    there (the button draws its 32 px icon a little smaller, smoothly)."""
    size = (box[2] - box[0], box[3] - box[1])
    drawn = cell.resize(size, Image.BILINEAR)
    shown = image.crop(box)
    total, count = 0, 0
    for (r, g, b, a), screen in zip(drawn.getdata(), shown.getdata()):
        if a == 255:
            total += abs(r - screen[0]) + abs(g - screen[1]) + abs(b - screen[2])
            count += 1
    return total / (3 * count) if count else 255


def shown_runs(image, cells):
    """(runs, face box) of each pressed button on the screen: the runs whose
    pressed cell is nearest to what the button shows (several runs share a
    picture, e.g. the rectangle tool, rectangular grab and selection)."""
    found = []
    for box in e2e.find_blocks(image, PRESSED_FACE):
        if box[2] - box[0] < 20 or box[3] - box[1] < 20:
            continue
        differences = {run: difference(image, box, cell) for run, cell in cells.items()}
        best = min(differences.values())
        if best < MATCHING_DIFFERENCE:
            found.append(({run for run, value in differences.items() if value < best + 1}, box))
    return found


def settled_area(program, path, area):
    """The pixels of the area once two screenshots in a row agree."""
    previous = None
    for _ in range(40):
        current = program.screenshot(path).crop(area).tobytes()
        if current == previous:
            break
        previous = current
    return current


def wait_for_run(program, cells, run, path, what):
    """The face box of the pressed button showing `run`."""
    deadline = time.time() + 15
    while True:
        shown = shown_runs(program.screenshot(path), cells)
        found = [box for runs, box in shown if run in runs]
        if found:
            return found[0]
        if time.time() > deadline:
            raise e2e.E2eFailure(f'{what}: no pressed button shows run {run}; pressed runs: '
                                 f'{[sorted(runs) for runs, _ in shown]}\n{program.output()}')
        time.sleep(0.2)


def test(arguments, workspace):
    project = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'a.png')], check=True)
    cells = pressed_cells()
    for run in (SELECTION_RUN, OVAL_SELECTION_RUN, CURVE_RUN):
        if run not in cells:
            raise e2e.E2eFailure(f'the strip has no pressed cell for run {run}')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    shot = os.path.join(workspace, 'screen.png')
    try:
        program.wait_for_window()
        canvas = e2e.work_window(program)
        e2e.wait_until(lambda: e2e.visible_windows(program, r'a\.tsr'), 30, 'a.tsr did not open', program)
        # The mouse rests on the canvas, off every button (a hovered button shows another cell).
        left, top, width, height = e2e.window_geometry(program, canvas)
        program.xdotool('mousemove', str(left + width // 2), str(top + height // 2))

        # The paint tool starts; its button lies right below the selection button.
        freehand = wait_for_run(program, cells, FREEHAND_RUN, shot, 'the start')
        program.xdotool('windowfocus', '--sync', canvas)
        program.xdotool('key', 'm')
        e2e.wait_until(lambda: e2e.visible_windows(program, CHOOSER), 20, 'M opened no shortcut chooser', program)
        program.xdotool('windowfocus', '--sync', e2e.visible_windows(program, CHOOSER)[0])
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, CHOOSER), 20, 'Return did not close the chooser',
                       program)
        selection = wait_for_run(program, cells, SELECTION_RUN, shot, 'M kept for the rectangular selection')
        if selection[1] != freehand[1] - BUTTON_STEP:
            raise e2e.E2eFailure(f'run {SELECTION_RUN} showed at {selection}, not on the selection button')

        program.xdotool('windowfocus', '--sync', canvas)
        program.xdotool('key', 'm')
        oval = wait_for_run(program, cells, OVAL_SELECTION_RUN, shot, 'M again')
        if oval != selection:
            raise e2e.E2eFailure(f'the elliptical selection showed at {oval}, not on the selection button {selection}')

        # Hold the line button until its menu opens at the button's top-right.
        centre = ((selection[0] + selection[2]) // 2, (selection[1] + selection[3]) // 2 + LINE_BUTTON_BELOW_SELECTION)
        windows_before = set(e2e.program_windows(program))
        program.xdotool('mousemove', str(centre[0]), str(centre[1]))
        program.xdotool('mousedown', '1')
        opened = []
        e2e.wait_until(lambda: opened.extend(set(e2e.program_windows(program)) - windows_before) or opened, 10,
                       'holding the line button opened no menu', program)
        program.xdotool('mouseup', '1')
        menu_left, menu_top, menu_width, menu_height = e2e.window_geometry(program, opened[0])
        if abs(menu_left - selection[2]) > 3 or abs(menu_top - (selection[1] + LINE_BUTTON_BELOW_SELECTION)) > 3:
            raise e2e.E2eFailure(f'the line tools menu opened at {menu_left}, {menu_top}, not beside the button')
        # Down highlights Line Tool, then Curve Tool; each waits for the menu to show it.
        menu = (menu_left, menu_top, menu_left + menu_width, menu_top + menu_height)
        for _ in range(2):
            shown = settled_area(program, shot, menu)
            program.xdotool('key', 'Down')
            e2e.wait_until(lambda: program.screenshot(shot).crop(menu).tobytes() != shown, 10,
                           'Down moved no highlight in the line tools menu', program)
        program.xdotool('key', 'Return')
        program.xdotool('mousemove', str(left + width // 2), str(top + height // 2))
        curve = wait_for_run(program, cells, CURVE_RUN, shot, 'Curve Tool chosen from the held line button')
        if curve[1] != selection[1] + LINE_BUTTON_BELOW_SELECTION:
            raise e2e.E2eFailure(f'the curve showed at {curve}, not on the line button')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
