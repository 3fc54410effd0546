#!/usr/bin/env python3
"""Keyboard-only view and history commands on the white 64 x 48 project,
whose empty layer group above the white layer is active at first: Alt+F
("Background fixed", which needs a layer with frames) does nothing there,
shows no box and opens no menu, and Ctrl+3 after it zooms the work view to
1:3. Ctrl+Alt+M makes the white layer active; W swaps to the second zoom
level (8) and back, Alt+Backspace fills the frame with the first colour
(green) and Ctrl+U (Undo All) takes the fill back to the white frame."""
import os
import re
import subprocess

import e2e_support as e2e

WHITE = (255, 255, 255)
GREEN = (0, 255, 0)
WIDTH, HEIGHT = 64, 48


def shown(program, workspace, colour, zoom):
    """The work view's areas showing the whole project in this colour at this zoom."""
    image = program.settled_screenshot(os.path.join(workspace, f'zoom{zoom}.png'))
    return e2e.project_areas(image, colour, WIDTH, HEIGHT, zoom)


def wait_for_zoom(program, workspace, zoom, what):
    e2e.wait_until(lambda: shown(program, workspace, WHITE, zoom), 20, what, program)
    return shown(program, workspace, WHITE, zoom)[0]


def test(arguments, workspace):
    project = os.path.join(workspace, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200-group', project, os.path.join(workspace, 'white.png')],
                   check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        area = wait_for_zoom(program, workspace, 8, 'the project did not show at zoom 8')
        # The work view receives the keys while the pointer is over it.
        program.xdotool('mousemove', str((area[0] + area[2]) // 2), str((area[1] + area[3]) // 2))
        program.xdotool('windowfocus', '--sync', window)

        e2e.wait_until(lambda: e2e.visible_windows(program, r'white\.tsr'), 30,
                       'white.tsr did not become the current project', program)
        title = program.xdotool('getwindowname', e2e.visible_windows(program, r'white\.tsr')[0])
        windows = set(e2e.program_windows(program))
        # A box or a menu would take the keys after Alt+F: Ctrl+3 zooms only without them.
        program.xdotool('key', 'alt+f')
        program.xdotool('key', 'ctrl+3')
        e2e.wait_until(lambda: shown(program, workspace, WHITE, 3) or e2e.boxes_and_main_window(program)
                       or set(e2e.program_windows(program)) - windows, 20, 'Ctrl+3 after Alt+F did nothing', program)
        if e2e.boxes_and_main_window(program):
            raise e2e.E2eFailure('Alt+F with a layer group active showed a box')
        if set(e2e.program_windows(program)) - windows:
            raise e2e.E2eFailure('Alt+F with a layer group active opened a window or menu')
        wait_for_zoom(program, workspace, 3, 'Ctrl+3 did not zoom the work view to 1:3')
        e2e.wait_for_title(program, e2e.visible_windows(program, r'white\.tsr')[0], '^' + re.escape(title) + '$',
                           'Alt+F with a layer group active changed the project')
        # The white layer below becomes the active one.
        program.xdotool('key', 'ctrl+alt+m')
        program.xdotool('key', 'w')
        wait_for_zoom(program, workspace, 8, 'W did not swap to the second zoom level')
        program.xdotool('key', 'w')
        wait_for_zoom(program, workspace, 3, 'W again did not swap back to 1:3')

        # The fixture's first colour, index 0, is green.
        program.xdotool('key', 'alt+BackSpace')
        e2e.wait_until(lambda: shown(program, workspace, GREEN, 3), 20,
                       'Alt+Backspace did not fill the frame with the first colour', program)
        program.xdotool('key', 'ctrl+u')
        e2e.wait_until(lambda: not shown(program, workspace, GREEN, 3), 20,
                       'Undo All did not take the fill back', program)
        wait_for_zoom(program, workspace, 3, 'Undo All did not bring the white frame back')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
