#!/usr/bin/env python3
"""Files named on the command line, of the program's own start and of a
second start: a folder is reported in one error box, not two; every file of
a command line opens, not only the first; pictures handed over in a row open
as the next "Untitled" projects, numbered by the projects of the session
without a gap."""
import os
import subprocess
import time

from PIL import Image

import e2e_support as e2e


def hand_over(arguments, program, folder, *names):
    second = subprocess.run([arguments.tessary, *names], cwd=folder, env=program.env, capture_output=True, text=True,
                            timeout=30)
    if second.returncode != 0:
        raise e2e.E2eFailure(f'the second start with {names} ended with {second.returncode}: {second.stderr}')


def test(arguments, workspace):
    folder = os.path.join(workspace, 'sprites')
    os.makedirs(folder)
    for name in ('first.png', 'second.png', 'one.png', 'two.png', 'three.png', 'four.png'):
        picture = Image.new('P', (24, 16), 1)
        picture.putpalette([0, 0, 0, 0, 0, 255] + [0] * (3 * 254))
        picture.save(os.path.join(folder, name))

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary,
                          [folder, os.path.join(folder, 'first.png'), os.path.join(folder, 'second.png')], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: len(e2e.boxes_and_main_window(program)) == 2, 30,
                       'the folder on the command line was not reported', program)
        e2e.close_message_box(program)
        # The files after the folder open once its error box is closed, in order.
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Canvas : Untitled 2\|second\.png$'), 30,
                       'second.png, the last file of the command line, did not open as "Untitled 2"', program)
        # With a project open the main window carries its name: what is left
        # under the program's name alone is a message box.
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - '), 30,
                       'the main window does not name the open project', program)
        # A second box has this long to show: that none comes cannot be awaited.
        time.sleep(2)
        if e2e.boxes_and_main_window(program):
            raise e2e.E2eFailure('a second error box followed the first for the folder (or the first stayed)')

        hand_over(arguments, program, folder, 'one.png')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Canvas : Untitled 3\|one\.png$'), 30,
                       'one.png did not open as "Untitled 3"', program)
        hand_over(arguments, program, folder, 'two.png')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Canvas : Untitled [0-9]+\|two\.png$'), 30,
                       'two.png did not open', program)
        if not e2e.visible_windows(program, r'^Canvas : Untitled 4\|two\.png$'):
            titles = [program.xdotool('getwindowname', window) for window in e2e.visible_windows(program, '^Canvas')]
            raise e2e.E2eFailure(f'the second picture is not "Untitled 4": {titles}')

        # A second start with two files hands over both.
        hand_over(arguments, program, folder, 'three.png', 'four.png')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Canvas : Untitled 6\|four\.png$'), 30,
                       'four.png, the last of two handed-over files, did not open as "Untitled 6"', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
