#!/usr/bin/env python3
"""A dialog that remembers its place and size opens at the size it closed
with: "Layer Effect Settings", opened four times by its key and closed with
Escape, has the same size each time, at scale 1 and at QT_SCALE_FACTOR=2
(where the window manager's frame is counted in the screen's pixels, twice
the program's own)."""
import os
import subprocess

import e2e_support as e2e

SCREEN = (1600, 1000)
TITLE = r'^Tessary - layers\.tsr'
DIALOG = r'^Layer Effect Settings$'
EFFECTS_KEY = 'E'
OPENINGS = 4


def store_effects_key(home):
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nshortCutOpenLayerEffectsSettings={e2e.SHIFT_CTRL_ALT | ord(EFFECTS_KEY)}\n')


def opened_size(program, window):
    """Opens the dialog by its key, reads its size once it holds still and
    closes it with Escape."""
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + EFFECTS_KEY.lower())
    e2e.wait_until(lambda: e2e.visible_windows(program, DIALOG), 30, 'the key opened no Layer Effect Settings',
                   program)
    dialog = e2e.visible_windows(program, DIALOG)[0]
    size = e2e.unchanged_for(lambda: e2e.frame_geometry(program, dialog)[2:], 1.0, 30,
                             'the size of Layer Effect Settings', program)
    program.xdotool('windowfocus', '--sync', dialog)
    program.xdotool('key', 'Escape')
    e2e.wait_until(lambda: not e2e.visible_windows(program, DIALOG), 30, 'Escape left Layer Effect Settings open',
                   program)
    return size


def run_at(scale, arguments, workspace, project):
    home = os.path.join(workspace, f'home-{scale}')
    os.makedirs(home)
    store_effects_key(home)
    display = e2e.VirtualDisplay(*SCREEN)
    program = e2e.Program(display, arguments.tessary, [project], home, {'QT_SCALE_FACTOR': str(scale)})
    try:
        window = program.wait_for_window(TITLE)
        sizes = [opened_size(program, window) for _ in range(OPENINGS)]
        if len(set(sizes)) != 1:
            raise e2e.E2eFailure(f'at scale {scale} Layer Effect Settings opened at these sizes (width, height '
                                 f'with the frame, in screen pixels): {sizes}\n{program.output()}')
    finally:
        program.close()
        display.close()


def test(arguments, workspace):
    project = os.path.join(workspace, 'layers.tsr')
    subprocess.run([arguments.make_fixture, 'layers-2', project, os.path.join(workspace, 'layers.png')], check=True)
    for scale in (2, 1):
        run_at(scale, arguments, workspace, project)


if __name__ == '__main__':
    e2e.run(test)
