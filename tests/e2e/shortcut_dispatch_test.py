#!/usr/bin/env python3
"""Keys reach their commands through the program's own dispatch. M belongs
to the rectangular selection and to the zoom tool by default: pressing it
over the work view asks which one keeps it, and Return (OK) keeps it for the
rectangular selection, which a drag then shows. A key stored by the user (F10 on "Keyboard
Shortcuts...") opens that window; there F9 given to "Save Project" and OK
are stored, and F9 then saves the project; so do Shift+3 and "'", stored
by their key codes."""
import os
import re
import subprocess
import time

import e2e_support as e2e

CHOOSER = '^Choose Shortcut Operation$'
SHORTCUTS_WINDOW = '^Keyboard Shortcuts$'
KEY_M, KEY_F9, KEY_F10 = 77, 120, 121
SHIFT, OEM_7 = 0x2000, 222


def settings_path(home):
    return os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')


def stored_shortcut(home, name):
    """The number stored for the command in the section "ShortCuts", or None."""
    path = settings_path(home)
    if not os.path.exists(path):
        return None
    with open(path) as handle:
        text = handle.read()
    section = re.search(r'^\[ShortCuts\]\n(.*?)(?=^\[|\Z)', text, re.MULTILINE | re.DOTALL)
    if not section:
        return None
    match = re.search(r'^' + re.escape(name) + r'=(\d+)$', section.group(1), re.MULTILINE)
    return int(match.group(1)) if match else None


def store_user_shortcut(home, name, value):
    """A shortcut the user set in an earlier run."""
    e2e.answer_first_run_questions(home)
    with open(settings_path(home), 'a') as handle:
        handle.write(f'\n[ShortCuts]\n{name}={value}\n')


def press_in(program, window, *keys):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', *keys)


def drag(program, start, end):
    program.xdotool('mousemove', str(start[0]), str(start[1]))
    program.xdotool('mousedown', '1')
    for step in range(1, 9):
        program.xdotool('mousemove', str(start[0] + (end[0] - start[0]) * step // 8),
                        str(start[1] + (end[1] - start[1]) * step // 8))
        time.sleep(0.03)
    program.xdotool('mouseup', '1')


def has_black_near(program, path, point, reach=4):
    pixels = program.screenshot(path).load()
    return any(pixels[point[0] + dx, point[1] + dy] == (0, 0, 0)
               for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1))


def click_ok(program, dialog):
    """OK is the last but one button of the bottom row (the window has no default button)."""
    left, top, width, height = e2e.window_geometry(program, dialog)
    program.xdotool('mousemove', str(left + width - 138), str(top + height - 22))
    program.xdotool('click', '1')


def test(arguments, workspace):
    project = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'a.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    store_user_shortcut(home, 'miKeyboradShortCuts', KEY_F10)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'a\.tsr'), 30, 'a.tsr did not become the current project',
                       program)
        window = e2e.visible_windows(program, r'a\.tsr')[0]
        # Drags go to the middle of the work window's canvas.
        left, top, width, height = e2e.window_geometry(program, e2e.work_window(program))
        middle = (left + width // 2, top + height // 2)
        program.xdotool('mousemove', str(middle[0]), str(middle[1]))

        # M is doubled: the chooser asks; OK keeps the first, the rectangular selection.
        press_in(program, window, 'm')
        e2e.wait_until(lambda: e2e.visible_windows(program, CHOOSER), 20, 'M opened no shortcut chooser', program)
        press_in(program, e2e.visible_windows(program, CHOOSER)[0], 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, CHOOSER), 20, 'OK did not close the chooser', program)
        e2e.wait_until(lambda: stored_shortcut(home, 'shortCutRectangularSelection') == KEY_M
                       and stored_shortcut(home, 'shortCutZoomTool') == 0, 20,
                       'the choice was not stored: M for the rectangular selection, none for the zoom tool', program)
        # The rectangular selection is the tool: a drag leaves a dashed frame
        # whose corner lies off the drag's diagonal.
        drag(program, (middle[0] - 150, middle[1] - 100), (middle[0] - 50, middle[1] - 20))
        e2e.wait_until(lambda: has_black_near(program, os.path.join(workspace, 'selection.png'),
                                              (middle[0] - 50, middle[1] - 100)), 10,
                       'a drag after M drew no selection frame', program)

        # The user's own key opens "Keyboard Shortcuts"; a key given there to
        # "Save Project" is stored as its key code and then saves. A shifted
        # symbol counts as its key with Shift, an OEM key by its code.
        for key, code in (('F9', KEY_F9), ('shift+3', SHIFT | ord('3')), ('apostrophe', OEM_7)):
            press_in(program, window, 'F10')
            e2e.wait_until(lambda: e2e.visible_windows(program, SHORTCUTS_WINDOW), 20,
                           'F10 did not open "Keyboard Shortcuts"', program)
            dialog = e2e.visible_windows(program, SHORTCUTS_WINDOW)[0]
            program.xdotool('windowfocus', '--sync', dialog)
            program.xdotool('type', '--delay', '30', 'save project')
            program.xdotool('key', 'Tab', key)
            click_ok(program, dialog)
            e2e.wait_until(lambda: not e2e.visible_windows(program, SHORTCUTS_WINDOW), 20,
                           'OK did not close "Keyboard Shortcuts"', program)
            e2e.wait_until(lambda: stored_shortcut(home, 'miSaveProject') == code, 20,
                           f'{key} on "Save Project" did not store "miSaveProject"={code}', program)

            os.utime(project, (1, 1))
            press_in(program, window, key)
            e2e.wait_until(lambda: os.path.getmtime(project) > 1, 30, f'{key} did not save a.tsr', program)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
