#!/usr/bin/env python3
"""A dialog that remembers its place and size opens where and as large as it
closed. Each dialog of a table of remembered ones ("Layer Effect Settings",
"Keyboard Shortcuts", "Find Shortcut"), opened four times by its key and
closed with Escape, has the same place and size at every opening, at scale 1
and at QT_SCALE_FACTOR=2 (where the window manager's frame is counted in the
screen's pixels, twice the program's own). After the first opening the dialog
is moved by the window manager to another place, as a user drags it; the
later openings show it there. "Light Table Settings", which does not
remember its place, opens in the same place each time too."""
import os
import subprocess

import e2e_support as e2e

SCREEN = (1600, 1000)
TITLE = r'^Tessary - layers\.tsr'
# Title, the command's key name, the key given to it (Ctrl+Alt+Shift and the
# letter) and whether the dialog remembers its place.
DIALOGS = (
    (r'^Layer Effect Settings$', 'shortCutOpenLayerEffectsSettings', 'E', True),
    (r'^Keyboard Shortcuts$', 'miKeyboradShortCuts', 'J', True),
    (r'^Find Shortcut$', 'shortcutFindShortcuts', 'G', True),
    (r'^Light Table Settings$', 'shortCutLightTableSettings', 'L', False),
)
OPENINGS = 4
# Where the user takes the dialog after its first opening, from where it opened.
MOVED_BY = (-37, -13)


def store_keys(home):
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    keys = ''.join(f'{name}={e2e.SHIFT_CTRL_ALT | ord(key)}\n' for _, name, key, _ in DIALOGS)
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\n{keys}')


def open_dialog(program, window, title, key):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + key.lower())
    e2e.wait_until(lambda: e2e.visible_windows(program, title), 30, f'the key opened no {title}', program)
    dialog = e2e.visible_windows(program, title)[0]
    place = e2e.unchanged_for(lambda: e2e.frame_geometry(program, dialog), 1.0, 30, f'the place of {title}',
                              program)
    return dialog, place


def close_dialog(program, dialog, title):
    program.xdotool('windowfocus', '--sync', dialog)
    program.xdotool('key', 'Escape')
    e2e.wait_until(lambda: not e2e.visible_windows(program, title), 30, f'Escape left {title} open', program)


def move_dialog(program, dialog, place, title):
    """Moves the dialog as a drag by the user does (the window manager
    moves it with its frame); where it came to rest."""
    inner = e2e.window_geometry(program, dialog)
    target = (inner[0] + MOVED_BY[0], inner[1] + MOVED_BY[1])
    program.xdotool('windowmove', '--sync', dialog, str(target[0]), str(target[1]))
    e2e.wait_until(lambda: e2e.frame_geometry(program, dialog)[:2] != place[:2], 30, f'{title} did not move',
                   program)
    return e2e.unchanged_for(lambda: e2e.frame_geometry(program, dialog), 1.0, 30, f'the moved {title}', program)


def openings(program, window, title, key, remembered):
    """The dialog's place at each opening (left, top, width and height with
    the frame, in screen pixels): the first as it opened, then where a
    remembered one was moved to."""
    dialog, first = open_dialog(program, window, title, key)
    places = [move_dialog(program, dialog, first, title) if remembered else first]
    close_dialog(program, dialog, title)
    for _ in range(OPENINGS - 1):
        dialog, place = open_dialog(program, window, title, key)
        places.append(place)
        close_dialog(program, dialog, title)
    return first, places


def near(moved, reopened, scale):
    """The program places a window in its own pixels: at scale 2 a place the
    window manager gave between two of them comes back on one of them."""
    return all(abs(a - b) < scale or a == b for a, b in zip(moved, reopened))


def run_at(scale, arguments, workspace, project):
    home = os.path.join(workspace, f'home-{scale}')
    os.makedirs(home)
    store_keys(home)
    display = e2e.VirtualDisplay(*SCREEN)
    program = e2e.Program(display, arguments.tessary, [project], home, {'QT_SCALE_FACTOR': str(scale)})
    problems = []
    try:
        window = program.wait_for_window(TITLE)
        for title, _, key, remembered in DIALOGS:
            first, places = openings(program, window, title, key, remembered)
            print(f'scale {scale}: {title} opened at {first}, then at {places}', flush=True)
            if len(set(places[1:])) != 1 or not near(places[0], places[1], scale):
                problems.append(f'{title} opened at {first}, was moved to {places[0]} and then opened at '
                                f'{places[1:]}')
        if problems:
            raise e2e.E2eFailure(f'at scale {scale} (left, top, width and height with the frame, in screen '
                                 f'pixels): ' + '; '.join(problems) + f'\n{program.output()}')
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
