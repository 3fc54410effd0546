#!/usr/bin/env python3
"""The layers window as a user works it: on a project of three layers (L3 on
top, active, then L2, L1), "Show Layers Window" (a key stored for it) shows
the window; its rows are found by the active row's colour (55, 132, 168).
The bottom row dragged onto the upper half of the top row puts L1 on top;
the third row double-clicked opens "Edit Layer Properties", where "Sky" is
typed and Enter confirms; Ctrl+S, the pointer not moved, saves that at once
(the keys reach the main window the dialog hands the keyboard back to); the
eye of that row hides it. Ctrl+S saves all of it; Ctrl+Z takes the name back
(the drag stays) and the next Ctrl+S saves that."""
import os
import subprocess
import time

import e2e_support as e2e

TITLE = r'^Tessary - layers\.tsr'
ACTIVE_ROW = (55, 132, 168)
ROW_HEIGHT = 28
SHOW_KEY = 'L'


def store_show_key(home):
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiShowLayerWindow={e2e.SHIFT_CTRL_ALT | ord(SHOW_KEY)}\n')


def active_row(image):
    """Left, top, right of the active row, or None while none shows."""
    for left, top, right, bottom in e2e.find_blocks(image, ACTIVE_ROW):
        if bottom - top == ROW_HEIGHT and right - left > 100:
            return left, top, right
    return None


def wait_for_change(program, path, box, before, what):
    """Waits for the screen area box (left, top, right, bottom) to show
    other pixels than the image `before` did."""
    def changed(image):
        return image.crop(box).tobytes() != before.crop(box).tobytes() or None
    program.wait_for_screen(path, changed, what)


def saved_names(arguments, project):
    reading = e2e.project_reading(arguments, 'read-layers', project) or ''
    return [line.split(' ')[0] for line in reading.splitlines()]


def drag(program, start, end):
    """A left-button drag in small steps, as a hand moves."""
    program.xdotool('mousemove', str(start[0]), str(start[1]))
    program.xdotool('mousedown', '1')
    steps = 12
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        y = start[1] + (end[1] - start[1]) * step // steps
        program.xdotool('mousemove', str(x), str(y))
        time.sleep(0.03)
    program.xdotool('mouseup', '1')


def test(arguments, workspace):
    project = os.path.join(workspace, 'layers.tsr')
    subprocess.run([arguments.make_fixture, 'layers-3', project, os.path.join(workspace, 'layers.png')], check=True)
    before = e2e.project_reading(arguments, 'read-layers', project)
    if before != 'L3 100 visible\nL2 100 visible\nL1 100 visible':
        raise e2e.E2eFailure(f'the fixture reads {before!r}')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    store_show_key(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        if not e2e.visible_windows(program, '^Layers$'):
            program.xdotool('windowfocus', '--sync', window)
            program.xdotool('key', 'ctrl+alt+shift+' + SHOW_KEY.lower())
        left, top, right = program.wait_for_screen(os.path.join(workspace, 'shown.png'), active_row,
                                                   'the Layers window shows no layer rows')
        rows = (left, top, right, top + 3 * ROW_HEIGHT)
        x = left + 70
        # L1 (third row) onto the upper half of L3 (first row).
        before = program.screenshot(os.path.join(workspace, 'before-drag.png'))
        drag(program, (x, top + 2 * ROW_HEIGHT + 14), (x, top + 5))
        wait_for_change(program, os.path.join(workspace, 'dragged.png'), rows, before, 'the rows after the drag')
        # The third row is now L2: a double click opens its settings.
        program.xdotool('mousemove', str(x), str(top + 2 * ROW_HEIGHT + 14))
        program.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Edit Layer Properties$'), 20,
                       'a double click opened no layer settings', program)
        dialog = e2e.visible_windows(program, '^Edit Layer Properties$')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'ctrl+a')
        program.xdotool('type', 'Sky')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Edit Layer Properties$'), 20,
                       'Enter did not close the layer settings', program)
        # The pointer stays where the double click left it: the keys go to
        # the window the window manager made active, here the main window.
        e2e.wait_for_active(program, window, 'the main window is not active after the layer settings closed')
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_reading(arguments, 'read-layers', project, 'L1 100 visible\nL3 100 visible\nSky 100 visible',
                             'Ctrl+S with the pointer still after the layer settings saved no project', program)
        # The eye of that row.
        program.xdotool('mousemove', str(left + 13), str(top + 2 * ROW_HEIGHT + 14))
        before = program.screenshot(os.path.join(workspace, 'before-eye.png'))
        program.xdotool('click', '1')
        wait_for_change(program, os.path.join(workspace, 'eye.png'),
                        (left, top + 2 * ROW_HEIGHT, left + 28, top + 3 * ROW_HEIGHT), before, 'the eye after a click')

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_reading(arguments, 'read-layers', project, 'L1 100 visible\nL3 100 visible\nSky 100 hidden',
                             'after the drag, the name and the eye the saved layers read', program)

        program.xdotool('windowfocus', '--sync', window)
        before = program.screenshot(os.path.join(workspace, 'before-undo.png'))
        program.xdotool('key', 'ctrl+z')
        wait_for_change(program, os.path.join(workspace, 'undone.png'), rows, before, 'the rows after Ctrl+Z')
        program.xdotool('key', 'ctrl+s')
        # The step of the settings dialog keeps the layer's settings as they
        # were before it, the eye's state with them: only names and order are
        # compared.
        names = []
        e2e.wait_until(lambda: names.append(saved_names(arguments, project)) or names[-1] == ['L1', 'L3', 'L2'],
                       30, 'after Ctrl+Z the saved layers are not L1, L3, L2', program)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
