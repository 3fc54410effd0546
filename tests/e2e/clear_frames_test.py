#!/usr/bin/env python3
"""Shift+K asks which frames to clear ("Select Range of Frames"); frames 2 to
3 of a project of three frames (red, green, blue) typed in and OK clears
them to the background colour (entry 0, red); Ctrl+S saves it, frame 1
untouched."""
import os
import subprocess

import e2e_support as e2e

DIALOG = '^Select Range of Frames$'
TITLE = r'^Tessary - frames\.tsr'


def test(arguments, workspace):
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    before = e2e.project_reading(arguments, 'read-frame-corners', project)
    if before != 'frame 1: 0\nframe 2: 1\nframe 3: 2':
        raise e2e.E2eFailure(f'the fixture reads {before!r}')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'shift+k')
        e2e.wait_until(lambda: e2e.visible_windows(program, DIALOG), 20, 'Shift+K asked for no range', program)
        dialog = e2e.visible_windows(program, DIALOG)[0]
        program.xdotool('windowfocus', '--sync', dialog)
        # The first frame's box has the focus; Tab reaches the last frame's.
        program.xdotool('key', 'ctrl+a', '2', 'Tab', 'ctrl+a', '3', 'Return')
        e2e.wait_until(lambda: e2e.visible_windows(program, TITLE + r'\*'), 20, 'OK cleared nothing', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_reading(arguments, 'read-frame-corners', project, 'frame 1: 0\nframe 2: 0\nframe 3: 0',
                             'the saved frames read', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
