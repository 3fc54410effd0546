#!/usr/bin/env python3
"""A name a save cannot write is refused in its dialog, with the reason, and
the dialog comes back: Save Image as refuses a name typed in full with its
ending, 259 bytes long, and a name in a folder that takes no new file (made
read-only, for root by the immutable flag too), each before the Export
Settings; Save Project as refuses a name of 255 bytes, which the ".tsr" it
gets makes too long. Qt's own dialog keeps such a long name without a word.
The boxes that quote the long names fit on the 1600 x 1200 screen, their
buttons within reach. After the refusals Escape ends each dialog, and
nothing is written."""
import errno
import os
import subprocess
import time

import e2e_support as e2e
import backup_notice_test as backups
import save_types_test as saves

KEYS = {'miSaveImageAs': 'I', 'miSaveProjectas': 'J'}
TOO_LONG = 'Its Name is too long.'
SCREEN = (1600, 1200)


def open_dialog(session, command, title):
    session.program.xdotool('windowfocus', '--sync', session.window)
    session.program.xdotool('key', 'ctrl+alt+shift+' + KEYS[command].lower())
    return session.dialog(title)


def fits_on_screen(program):
    """A check of a box: its frame lies on the screen, whole."""
    def check(box):
        # The window manager places the box a moment after it shows.
        deadline = time.time() + 30
        while True:
            left, top, width, height = e2e.frame_geometry(program, box)
            if left >= 0 and top >= 0 and left + width <= SCREEN[0] and top + height <= SCREEN[1]:
                return
            if time.time() > deadline:
                raise e2e.E2eFailure(f'the box at ({left}, {top}), {width} x {height}, reaches past the '
                                     f'{SCREEN[0]} x {SCREEN[1]} screen')
            time.sleep(0.2)
    return check


def cancel(session, title):
    """The dialog is back after the last refusal; Escape ends it."""
    session.dialog(title)
    session.program.xdotool('key', 'Escape')
    e2e.wait_until(lambda: not e2e.visible_windows(session.program, title), 30, f'"{title}" did not close',
                   session.program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    locked = os.path.join(workspace, 'locked')
    os.makedirs(locked)
    display = e2e.VirtualDisplay(*SCREEN)
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    # Root is refused by the immutable flag, everyone else by the folder's mode.
    reason = os.strerror(errno.EPERM if os.geteuid() == 0 else errno.EACCES)
    not_writable = f'No File can be written into its Folder: {reason}.'
    before = sorted(os.listdir(workspace))
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    backups.set_read_only(locked, True)
    try:
        window = program.wait_for_window(r'^Tessary - frames\.tsr')
        e2e.work_window(program)
        session = saves.Session(program, window, workspace)

        open_dialog(session, 'miSaveImageAs', '^Save Image$')
        session.refused('^Save Image$', session.path('n' * 255 + '.png'), TOO_LONG,
                        look_at_box=fits_on_screen(program))
        session.refused('^Save Image$', os.path.join(locked, 'frame.png'), not_writable)
        cancel(session, '^Save Image$')

        open_dialog(session, 'miSaveProjectas', '^Save Project$')
        session.refused('^Save Project$', session.path('p' * 255), TOO_LONG, look_at_box=fits_on_screen(program))
        session.refused('^Save Project$', os.path.join(locked, 'frames'), not_writable)
        cancel(session, '^Save Project$')

        e2e.unchanged_for(lambda: sorted(os.listdir(workspace)), 2, 10, 'files kept appearing', program)
        if sorted(os.listdir(workspace)) != before or os.listdir(locked):
            raise e2e.E2eFailure(f'written: {sorted(set(os.listdir(workspace)) - set(before))}, '
                                 f'in the read-only folder: {os.listdir(locked)}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        backups.set_read_only(locked, False)
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
