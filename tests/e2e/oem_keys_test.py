#!/usr/bin/env python3
"""Every OEM key typed on the X server counts as its Windows key code, and a
shifted one as that code with Shift: each is given to "Save Project" in
"Keyboard Shortcuts" (F10, the user's own key for that window) and OK stores
its code as "miSaveProject". A key that another command holds asks first;
Yes takes it over. The last one then saves the project."""
import os
import subprocess
import time

import e2e_support as e2e
import shortcut_dispatch_test as dispatch

SHIFT = 0x2000
KEYS = (
    ('minus', 189), ('equal', 187), ('shift+equal', SHIFT | 187), ('bracketleft', 219), ('bracketright', 221),
    ('semicolon', 186), ('shift+semicolon', SHIFT | 186), ('grave', 192), ('backslash', 220), ('comma', 188),
    ('period', 190), ('slash', 191), ('shift+slash', SHIFT | 191),
)


def new_window(program, known, seconds):
    """A window of the program that shows up within the time, or None."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        appeared = set(e2e.program_windows(program)) - known
        if appeared:
            return appeared.pop()
        time.sleep(0.1)
    return None


def assign_to_save_project(program, window, key):
    """Opens "Keyboard Shortcuts", gives the key to "Save Project" (saying
    Yes when another command holds it) and closes the window with OK."""
    before = set(e2e.program_windows(program))
    dispatch.press_in(program, window, 'F10')
    e2e.wait_until(lambda: e2e.visible_windows(program, dispatch.SHORTCUTS_WINDOW), 20,
                   'F10 did not open "Keyboard Shortcuts"', program)
    dialog = e2e.visible_windows(program, dispatch.SHORTCUTS_WINDOW)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    program.xdotool('type', '--delay', '30', 'save project')
    program.xdotool('key', 'Tab', key)
    # The question "already used ... Do you really want to use it?", if any,
    # comes at once on an idle machine; on a busy one it may come after OK was
    # clicked (the click then meets the modal question), so each question
    # seen is answered and OK clicked again.
    question = new_window(program, before | {dialog}, 1.5)
    deadline = time.time() + 30
    while True:
        if question is not None:
            title = program.xdotool('getwindowname', question)
            program.xdotool('windowfocus', '--sync', question)
            program.xdotool('key', 'Return')
            e2e.wait_until(lambda: question not in set(e2e.program_windows(program)), 30, f'{key}: "{title}" stayed open',
                           program)
        dispatch.click_ok(program, dialog)
        question = None
        settle = time.time() + 3
        while question is None and time.time() < settle:
            if not e2e.visible_windows(program, dispatch.SHORTCUTS_WINDOW):
                return
            question = new_window(program, before | {dialog}, 0.2)
        if time.time() > deadline:
            raise e2e.E2eFailure(f'OK did not close "Keyboard Shortcuts"\n{program.output()}')


def test(arguments, workspace):
    project = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'a.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    dispatch.store_user_shortcut(home, 'miKeyboradShortCuts', dispatch.KEY_F10)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'a\.tsr'), 30, 'a.tsr did not become the current project',
                       program)
        window = e2e.visible_windows(program, r'a\.tsr')[0]
        for key, code in KEYS:
            assign_to_save_project(program, window, key)
            try:
                e2e.wait_until(lambda: dispatch.stored_shortcut(home, 'miSaveProject') == code, 20, '', program)
            except e2e.E2eFailure:
                raise e2e.E2eFailure(f'{key} stored "miSaveProject"={dispatch.stored_shortcut(home, "miSaveProject")}'
                                     f', not {code}\n{program.output()}')
        os.utime(project, (1, 1))
        dispatch.press_in(program, window, KEYS[-1][0])
        e2e.wait_until(lambda: os.path.getmtime(project) > 1, 30, f'{KEYS[-1][0]} did not save a.tsr', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
