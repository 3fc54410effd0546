#!/usr/bin/env python3
"""Colors > Modify Channel Bit Depth on a project whose outline is dark blue
(0, 0, 160): one bit of blue previews the outline as (0, 0, 255) in the work
view; Escape takes the preview back and leaves the project unchanged; one bit
again and Return, then Ctrl+S, saves the outline as (0, 0, 255). The command
is reached by the key the user gave it."""
import os
import subprocess

import e2e_support as e2e

DARK_BLUE, FULL_BLUE = (0, 0, 160), (0, 0, 255)
KEY = 'K'
DIALOG = '^Modify Color Channels$'
TITLE = r'^Tessary - outlined\.tsr'


def shows(program, workspace, colour):
    image = program.screenshot(os.path.join(workspace, 'view.png'))
    return any((right - left) * (bottom - top) >= 64 for left, top, right, bottom in e2e.find_blocks(image, colour))


def one_blue_bit(program, window):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + KEY.lower())
    e2e.wait_until(lambda: e2e.visible_windows(program, DIALOG), 20, 'the key opened no channel dialog', program)
    dialog = e2e.visible_windows(program, DIALOG)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    # Red has the focus: Tab twice reaches blue.
    program.xdotool('key', 'Tab', 'Tab', 'ctrl+a', '1')


def outline_colours(reading):
    """The colours of the outline's pixels (index 1) in a read-pixels reading."""
    return {line.split()[3] for line in reading.splitlines() if line.split()[2] == '1'}


def test(arguments, workspace):
    project = os.path.join(workspace, 'outlined.tsr')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, os.path.join(workspace, 'outlined.png')],
                   check=True)
    before = e2e.project_reading(arguments, 'read-pixels', project)
    if outline_colours(before) != {'0000a0'}:
        raise e2e.E2eFailure(f'the fixture reads {before!r}')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiChangeColorChannelBits={e2e.SHIFT_CTRL_ALT | ord(KEY)}\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.wait_until(lambda: shows(program, workspace, DARK_BLUE), 30, 'the outline does not show', program)

        one_blue_bit(program, window)
        e2e.wait_until(lambda: shows(program, workspace, FULL_BLUE), 20,
                       'one bit of blue does not preview the outline in full blue', program)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, DIALOG), 20, 'Escape left the dialog open', program)
        e2e.wait_until(lambda: shows(program, workspace, DARK_BLUE) and not shows(program, workspace, FULL_BLUE),
                       20, 'Escape did not take the preview back', program)
        if e2e.visible_windows(program, TITLE + r'\*'):
            raise e2e.E2eFailure('the cancelled dialog marked the project changed')

        one_blue_bit(program, window)
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: e2e.visible_windows(program, TITLE + r'\*'), 20,
                       'OK did not change the project', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_until(lambda: outline_colours(e2e.project_reading(arguments, 'read-pixels', project) or '')
                       == {'0000ff'}, 30, 'the saved outline is not full blue', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
