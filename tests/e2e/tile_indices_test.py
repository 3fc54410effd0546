#!/usr/bin/env python3
"""The Tile Mapping menu's "Show All" key on a tile-map project: Alt+D shows
every tile index, which the project file keeps on Ctrl+S; pressed again it
switches the display off."""
import os
import subprocess

import e2e_support as e2e

# The tile index display modes as the project file stores them.
NONE = '0'
ALL = '1'


def stored_mode(arguments, project):
    """The tile index display the project reader finds, or None while it cannot read the file."""
    return e2e.project_reading(arguments, 'read-tile-indices', project)


def save_and_expect(arguments, project, expected, program):
    """Saves with Ctrl+S and waits for the file to hold the mode (the save may still be writing it)."""
    program.xdotool('key', 'ctrl+s')
    e2e.wait_for_reading(arguments, 'read-tile-indices', project, expected, 'tiles.tsr holds tile index display',
                         program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'tiles.tsr')
    subprocess.run([arguments.make_fixture, 'tilemap-16', project, os.path.join(workspace, 'tiles.png')], check=True)
    if stored_mode(arguments, project) != NONE:
        raise e2e.E2eFailure(f'the fixture holds tile index display {stored_mode(arguments, project)!r}')

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - tiles\.tsr'), 30,
                       'tiles.tsr did not become the current project', program)
        window = e2e.visible_windows(program, r'^Tessary - tiles\.tsr')[0]
        program.xdotool('windowfocus', '--sync', window)

        program.xdotool('key', 'alt+d')
        save_and_expect(arguments, project, ALL, program)
        program.xdotool('key', 'alt+d')
        save_and_expect(arguments, project, NONE, program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
