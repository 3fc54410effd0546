#!/usr/bin/env python3
"""Animation > Create Sprite Sheet on a project of three frames (red, green,
blue, 64 x 48): one row asked for, a new project opens in the work view
showing the three frames side by side, red, green and blue, each the size of
a frame. The command is reached by the key the user gave it."""
import os
import subprocess

import e2e_support as e2e

RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)
WIDTH, HEIGHT = 64, 48
SHEET_KEY = 'J'
ROWS_DIALOG = '^Sprite Sheet'


def sheet_cells(image):
    """The red, green and blue areas of one size lying side by side in that
    order on one row; None when the screen shows no such row."""
    for red in e2e.find_blocks(image, RED):
        width, height = red[2] - red[0], red[3] - red[1]
        if width < WIDTH or height < HEIGHT or width * HEIGHT != height * WIDTH:
            continue
        green = (red[2], red[1], red[2] + width, red[3])
        blue = (green[2], red[1], green[2] + width, red[3])
        if green in e2e.find_blocks(image, GREEN) and blue in e2e.find_blocks(image, BLUE):
            return red, green, blue
    return None


def test(arguments, workspace):
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiCreateSpriteSheet={e2e.SHIFT_CTRL_ALT | ord(SHEET_KEY)}\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(r'^Tessary - frames\.tsr')
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + SHEET_KEY.lower())
        e2e.wait_until(lambda: e2e.visible_windows(program, ROWS_DIALOG), 20,
                       'the key opened no row dialog for the sprite sheet', program)
        e2e.wait_for_active(program, e2e.visible_windows(program, ROWS_DIALOG)[0],
                            'the row dialog did not get the keyboard')
        # One row: the spin box has the focus and starts at one.
        program.xdotool('key', 'ctrl+a', '1', 'Return')
        # The confirmation of the new project's size and frame count.
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Tessary$'), 20,
                       'no question about the sheet project came', program)
        box = e2e.visible_windows(program, '^Tessary$')[0]
        program.xdotool('windowfocus', '--sync', box)
        program.xdotool('key', 'Return')
        cells = []
        e2e.wait_until(lambda: cells.append(sheet_cells(program.screenshot(os.path.join(workspace, 'sheet.png'))))
                       or cells[-1], 30, 'the work view shows no red, green and blue cells side by side', program)
        red = cells[-1][0]
        if (red[2] - red[0]) * HEIGHT != (red[3] - red[1]) * WIDTH:
            raise e2e.E2eFailure(f'a cell of the sheet is {red[2] - red[0]} x {red[3] - red[1]}, not a frame')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
