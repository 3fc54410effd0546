#!/usr/bin/env python3
""""Turn Project into Tile Maps..." on a 100 x 50 project: OK in the tile
mapping settings (16 x 16 tiles), Yes to the question about the undo
history, Ctrl+S: the file holds a 112 x 64 tile map."""
import os
import subprocess

import e2e_support as e2e

# The key this user gave "Turn Project into Tile Maps...": Ctrl+Alt+Shift+K.
TURN_INTO_TILE_MAPS = e2e.SHIFT_CTRL_ALT | ord('K')


def test(arguments, workspace):
    project = os.path.join(workspace, 'plain.tsr')
    subprocess.run([arguments.make_fixture, 'plain-100x50', project, os.path.join(workspace, 'plain.png')],
                   check=True)
    if e2e.project_reading(arguments, 'read-size', project) != '100 50':
        raise e2e.E2eFailure('the fixture is not 100 x 50')

    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiTurnProjectIntoTileMaps={TURN_INTO_TILE_MAPS}\n')

    display = e2e.VirtualDisplay()
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - plain\.tsr'), 30,
                       'plain.tsr did not become the current project', program)
        main = e2e.visible_windows(program, r'^Tessary - plain\.tsr')[0]
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+k')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Tile Mapping Settings$'), 30,
                       'the tile mapping settings did not open', program)
        dialog = e2e.visible_windows(program, '^Tile Mapping Settings$')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'Return')
        # The question about the undo history (a box titled with the program's name), answered Yes.
        e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 30, 'no question was asked', program)
        e2e.close_message_box(program)
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Tile Mapping Settings$'), 30,
                       'the tile mapping settings stayed open', program)

        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_reading(arguments, 'read-size', project, '112 64', 'plain.tsr holds a canvas of', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
