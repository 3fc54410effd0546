#!/usr/bin/env python3
"""File > Preferences... as a user meets it: the transparency pattern's
"Size on Canvas:" set to "16x16" by the keyboard, OK, the restart warning
answered, the program quit: the settings hold transparencyPatternSquareSize
16. The command is reached by the key the user gave it."""
import glob
import os
import subprocess

import e2e_support as e2e

TITLE = r'^Tessary - frames\.tsr'
DIALOG = r'^Preferences$'
KEY = 'P'
# From the first setting ("Default Zoom:"): "Brush Scale (%):", the thirteen
# check boxes and the two colour buttons come before the size box.
TABS_TO_PATTERN_SIZE = 17


def stored_settings(home):
    stored = ''
    for name in glob.glob(os.path.join(home, '.config', 'Velnara', '**', '*.ini'), recursive=True):
        with open(name, errors='replace') as handle:
            stored += handle.read()
    return stored


def test(arguments, workspace):
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiPreferences={e2e.SHIFT_CTRL_ALT | ord(KEY)}\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + KEY.lower())
        e2e.wait_until(lambda: e2e.visible_windows(program, DIALOG), 20, 'the key opened no "Preferences"', program)
        dialog = e2e.visible_windows(program, DIALOG)[0]
        program.xdotool('windowfocus', '--sync', dialog)
        # 8x8 is shown; one step down is 16x16. Return is OK.
        program.xdotool('key', *(['Tab'] * TABS_TO_PATTERN_SIZE), 'Down', 'Return')
        # OK warns before the dialog closes.
        e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 20, 'no restart warning after a new pattern size',
                       program)
        e2e.close_message_box(program)
        e2e.wait_until(lambda: not e2e.visible_windows(program, DIALOG), 20, 'OK left "Preferences" open', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'alt+F4')
        e2e.wait_until(lambda: program.process.poll() is not None, 30, 'the program did not quit', program)
    finally:
        program.close()
        display.close()
    stored = stored_settings(home)
    if 'transparencyPatternSquareSize=16' not in stored:
        size = [line for line in stored.splitlines() if line.startswith('transparencyPatternSquareSize')]
        raise e2e.E2eFailure(f'the settings hold {size or "no transparencyPatternSquareSize"}, not 16')


if __name__ == '__main__':
    e2e.run(test)
