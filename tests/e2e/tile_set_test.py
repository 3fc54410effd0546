#!/usr/bin/env python3
"""The tile set window as a user meets it: "Show Tile Set..." on a tile-map
project of six coloured tiles shows them as cells; dragging tile 5 onto tile
2 moves it there, and Ctrl+S saves the library and the map cells re-pointed."""
import os
import subprocess
import time

import e2e_support as e2e

# The key this user gave "Show Tile Set...": Ctrl+Alt+Shift+J.
SHOW_TILE_SET = e2e.SHIFT_CTRL_ALT | ord('J')
MAGENTA = (255, 0, 255)  # tile 5
GREEN = (0, 255, 0)      # tile 2


def read_tiles(arguments, project):
    """The library's tile colours and the first map row, or None while the file cannot be read."""
    return e2e.project_reading(arguments, 'read-tiles', project)


def cell_centre(program, window, colour, path):
    """The screen centre of the tile set window's cell of this colour."""
    left, top, width, height = e2e.window_geometry(program, window)
    found = []

    def look():
        image = program.settled_screenshot(path).crop((left, top, left + width, top + height))
        found[:] = e2e.find_blocks(image, colour)
        return found
    e2e.wait_until(look, 30, f'the tile set window shows no cell of colour {colour}', program)
    box_left, box_top, box_right, box_bottom = found[0]
    return left + (box_left + box_right) // 2, top + (box_top + box_bottom) // 2


def test(arguments, workspace):
    project = os.path.join(workspace, 'tiles.tsr')
    subprocess.run([arguments.make_fixture, 'tiles-6', project, os.path.join(workspace, 'tiles.png')], check=True)
    before = read_tiles(arguments, project)
    if before is None or not before.endswith('1 2 3 4 5 6\ncells 1 2 3 4 5 6'):
        raise e2e.E2eFailure(f'the fixture holds other tiles:\n{before}')
    background = before.split()[1]

    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiShowTilePaletteWindow={SHOW_TILE_SET}\n')

    display = e2e.VirtualDisplay()
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - tiles\.tsr'), 30,
                       'tiles.tsr did not become the current project', program)
        main = e2e.visible_windows(program, r'^Tessary - tiles\.tsr')[0]
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+j')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Tile Set$'), 30, 'no tile set window appeared', program)
        window = e2e.visible_windows(program, '^Tile Set$')[0]

        shot = os.path.join(workspace, 'screen.png')
        source = cell_centre(program, window, MAGENTA, shot)
        target = cell_centre(program, window, GREEN, shot)
        program.xdotool('mousemove', '--sync', str(source[0]), str(source[1]))
        program.xdotool('mousedown', '1')
        for step in range(1, 6):
            x = source[0] + (target[0] - source[0]) * step // 5
            y = source[1] + (target[1] - source[1]) * step // 5
            program.xdotool('mousemove', '--sync', str(x), str(y))
            time.sleep(0.05)
        program.xdotool('mouseup', '1')

        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+s')
        expected = f'tiles {background} 1 5 2 3 4 6\ncells 1 3 4 5 2 6'
        e2e.wait_for_reading(arguments, 'read-tiles', project, expected, 'tiles.tsr holds the moved tile', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
