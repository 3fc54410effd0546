#!/usr/bin/env python3
"""The brush windows as a new user meets them: "Show Brush Container" shows
the brush container above the main window, a right click on its "+" stores
the current brush (a second cell appears); "AnimBrush Settings" with
"Rewind after drawing" ticked and OK leaves rewindAnimbrush = 1 in the
settings once the program has quit."""
import glob
import os
import subprocess
import time

import e2e_support as e2e

TITLE = r'^Tessary - frames\.tsr'
CONTAINER = r'^Brush Container$'
SETTINGS = r'^AnimBrush Settings$'
KEYS = {'miShowBrushContainer': 'B', 'miAnimBrushSettings': 'N'}


def press(program, window, command):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + KEYS[command].lower())


def test(arguments, workspace):
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write('\n[ShortCuts]\n')
        for command, letter in KEYS.items():
            handle.write(f'{command}={e2e.SHIFT_CTRL_ALT | ord(letter)}\n')
    try:
        # First run: the settings dialog, then quit with nothing to save.
        program = e2e.Program(display, arguments.tessary, [project], home)
        try:
            window = program.wait_for_window(TITLE)
            time.sleep(1.0)
            press(program, window, 'miAnimBrushSettings')
            e2e.wait_until(lambda: e2e.visible_windows(program, SETTINGS), 20, 'no "AnimBrush Settings" dialog',
                           program)
            dialog = e2e.visible_windows(program, SETTINGS)[0]
            time.sleep(0.5)
            program.xdotool('windowfocus', '--sync', dialog)
            # From "Frames to grab": the step, then the check box ("Current Frame" is off for one frame).
            program.xdotool('key', 'Tab', 'Tab', 'space', 'Return')
            e2e.wait_until(lambda: not e2e.visible_windows(program, SETTINGS), 20, 'OK left the dialog open',
                           program)
            program.xdotool('windowfocus', '--sync', window)
            program.xdotool('key', 'alt+F4')
            e2e.wait_until(lambda: program.process.poll() is not None, 30, 'the program did not quit', program)
        finally:
            program.close()
        stored = ''
        for name in glob.glob(os.path.join(home, '.config', 'Velnara', '**', '*.ini'), recursive=True):
            with open(name, errors='replace') as handle:
                stored += handle.read()
        if 'rewindAnimbrush=1' not in stored and 'rewindAnimbrush=true' not in stored:
            raise e2e.E2eFailure('the settings hold no rewindAnimbrush = 1')

        # Second run: the brush container.
        program = e2e.Program(display, arguments.tessary, [project], home)
        try:
            window = program.wait_for_window(TITLE)
            time.sleep(1.0)
            # A first start arranges it with the other tool windows; else the View item shows it.
            if not e2e.visible_windows(program, CONTAINER):
                press(program, window, 'miShowBrushContainer')
            found = []
            e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, CONTAINER)) or found, 20,
                           '"Show Brush Container" showed no window', program)
            container = found[0]
            order = e2e.stacking_order(program)
            if container in order and window in order and order.index(container) < order.index(window):
                raise e2e.E2eFailure('the brush container is below the main window')
            # The "+" cell is the grid's first, under the title and tab bars.
            left, top, _, _ = e2e.window_geometry(program, container)
            before = program.settled_screenshot(os.path.join(workspace, 'empty.png'))
            program.xdotool('mousemove', '--sync', str(left + 24), str(top + 68))
            program.xdotool('click', '3')
            time.sleep(0.8)
            after = program.settled_screenshot(os.path.join(workspace, 'stored.png'))
            # A new user's settings give cells of 84 pixels: the middle of the second.
            second = (left + 124, top + 68)
            if before.getpixel(second) == after.getpixel(second):
                raise e2e.E2eFailure('a right click on "+" showed no second cell')
        finally:
            program.close()
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
