#!/usr/bin/env python3
"""Keyboard-only view and history commands on the white 64 x 48 project:
Ctrl+3 zooms the work view to 1:3, W swaps to the second zoom level (8) and
back, Alt+Backspace fills the frame with the first colour (green) and Ctrl+U
(Undo All) takes the fill back to the white frame."""
import os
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
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, 'white.png')], check=True)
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

        program.xdotool('key', 'ctrl+3')
        wait_for_zoom(program, workspace, 3, 'Ctrl+3 did not zoom the work view to 1:3')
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
