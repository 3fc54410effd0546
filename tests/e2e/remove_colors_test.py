#!/usr/bin/env python3
"""Colors > Remove unused Colors > Compact on a project drawn in entries 0,
3 and 7 (white, red, blue): saved, every pixel keeps its colour and the red
and blue squares now lie in entries 1 and 2. Ctrl+Z and a save bring entries
3 and 7 back. The command is reached by the key the user gave it."""
import os
import subprocess

import e2e_support as e2e

KEY = 'L'
TITLE = r'^Tessary - sparse\.tsr'


def pixels(arguments, project):
    """x, y -> (entry, 'rrggbb') of every pixel off the white background of
    the saved project's first frame."""
    reading = e2e.project_reading(arguments, 'read-pixels', project) or ''
    found = {}
    for line in reading.splitlines()[1:]:
        x, y, index, colour = line.split()
        found[(int(x), int(y))] = (int(index), colour)
    return found


def entries_of(found):
    return sorted(set(found.values()))


def colours_of(found):
    return {place: colour for place, (_, colour) in found.items()}


def save(program, window, project):
    written = e2e.file_stamp(project)
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+s')
    e2e.wait_until(lambda: e2e.file_stamp(project) != written and not e2e.visible_windows(
        program, TITLE + r'\*'), 20, 'Ctrl+S did not save the project', program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'sparse.tsr')
    subprocess.run([arguments.make_fixture, 'entries-0-3-7', project, os.path.join(workspace, 'sparse.png')],
                   check=True)
    before = pixels(arguments, project)
    if entries_of(before) != [(3, 'ff0000'), (7, '0000ff')]:
        raise e2e.E2eFailure(f'the fixture reads {entries_of(before)}')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiRemoveUnusedColorsByCompact={e2e.SHIFT_CTRL_ALT | ord(KEY)}\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + KEY.lower())
        e2e.wait_until(lambda: e2e.visible_windows(program, TITLE + r'\*'), 20, 'the key changed nothing', program)
        save(program, window, project)
        compacted = pixels(arguments, project)
        if entries_of(compacted) != [(1, 'ff0000'), (2, '0000ff')]:
            raise e2e.E2eFailure(f'compacted, the squares lie in {entries_of(compacted)}, not entries 1 and 2')
        if colours_of(compacted) != colours_of(before):
            raise e2e.E2eFailure('compacting changed the colour of pixels')

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+z')
        e2e.wait_until(lambda: e2e.visible_windows(program, TITLE + r'\*'), 20, 'Ctrl+Z changed nothing', program)
        save(program, window, project)
        if pixels(arguments, project) != before:
            raise e2e.E2eFailure('after Ctrl+Z the saved project is not the one drawn in entries 3 and 7')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
