#!/usr/bin/env python3
"""No menu waits on another program. The test takes the clipboard with a
window of its own that answers no request at all (a program that hangs) and
opens the Edit menu and the File menu's New Project submenu, whose states
say whether the clipboard holds a picture: each shows at once (the program
waits a quarter second for the owner's answer), every time it opens, also
after the ten seconds for which the program remembers an owner that did not
answer. Ctrl+V still runs Paste, which is told as not answering within a
few seconds (the owner never listed its types), not after the half minute a
transfer may pause between its pieces.

The first openings come before the owner takes the clipboard, so that the
times measured later are not those of a menu built for the first time. Then,
as what the menus know goes with the clipboard's content, an owner of a
picture that follows an owner of text alone is asked for it at Ctrl+V."""
import subprocess
import time

import e2e_support as e2e
import paste_panel_test as paste

TITLE = r'^Tessary - red\.tsr'
# A menu over an owner that does not answer shows well before the half
# minute a transfer may pause; the bound leaves a busy machine, where a
# sanitizer build takes a second or more to show a menu, ample time.
MENU_SHOWS_WITHIN = 10.0
# The openings of the second round come after the program has forgotten
# an owner that did not answer (10 s).
SECOND_ROUND_AFTER = 11.0
# A paste asks for the types, and the owner never answers (the program waits
# five seconds for the list): told well before the 30 s a running transfer
# may stay silent between pieces, however busy the machine.
PASTE_TOLD_WITHIN = 20.0
NOT_ANSWERING = 'the Program offering it did not answer'


def is_popup(program, window):
    """Whether the window places itself, unmanaged, as a menu does (the
    progress window of a program that waits is a managed window)."""
    result = subprocess.run(['xwininfo', '-id', window], env=program.env, capture_output=True, text=True)
    return 'Override Redirect State: yes' in result.stdout


def new_menus(program, before):
    """The menus that show beside the windows `before`."""
    return [window for window in set(e2e.program_windows(program)) - before if is_popup(program, window)]


def wait_for_new_menu(program, before, what):
    """The seconds until a menu beside `before` shows."""
    started = time.monotonic()
    while not new_menus(program, before):
        if time.monotonic() - started > 60:
            raise e2e.E2eFailure(f'{what} did not show within a minute\n{program.output()}')
        time.sleep(0.02)
    return time.monotonic() - started


def close_menus(program, windows):
    """Escape until only `windows` show, then once more for the menu bar."""
    for _ in range(4):
        if set(e2e.program_windows(program)) <= windows:
            break
        program.xdotool('key', 'Escape')
        time.sleep(0.2)
    e2e.wait_until(lambda: set(e2e.program_windows(program)) <= windows, 20, 'the menus stayed after Escape',
                   program)
    program.xdotool('key', 'Escape')


def open_by_keys(program, window, windows, keys, what):
    """Opens the File menu by a click on its title, then presses `keys`; the
    seconds from the last key until the menu it opens shows."""
    left, top, _, _ = e2e.window_geometry(program, window)
    program.xdotool('windowfocus', '--sync', window)
    file_menu, _ = e2e.click_menu_title(program, left + 16, top + 9)
    for key in keys[:-1]:
        program.xdotool('key', key)
    before = windows | file_menu
    program.xdotool('key', keys[-1])
    took = wait_for_new_menu(program, before, what)
    close_menus(program, windows)
    return took


def open_edit_menu(program, window, windows):
    return open_by_keys(program, window, windows, ['Right'], 'the Edit menu')


def open_new_project_menu(program, window, windows):
    return open_by_keys(program, window, windows, ['Down', 'Right'], 'the New Project submenu')


def menus_show_at_once(program, window, windows):
    """The New Project submenu twice and the Edit menu three times, in two
    rounds SECOND_ROUND_AFTER apart; every slow opening is told."""
    first_round = time.monotonic()
    new_project = ('the New Project submenu', open_new_project_menu)
    edit = ('the Edit menu', open_edit_menu)
    slow = []
    for round_number, openings in ((1, [new_project, edit, edit]), (2, [edit, new_project])):
        time.sleep(max(0.0, first_round + (round_number - 1) * SECOND_ROUND_AFTER - time.monotonic()))
        for what, opening in openings:
            took = opening(program, window, windows)
            print(f'round {round_number}: {what} showed {took:.2f} s after its key')
            if took > MENU_SHOWS_WITHIN:
                slow.append(f'{what} showed {took:.1f} s after its key (round {round_number})')
    if slow:
        raise e2e.E2eFailure('with a clipboard owner that does not answer, ' + '; '.join(slow))


def paste_is_told_as_not_answering(program, window, owner):
    told = paste.messages(program)
    windows = set(e2e.program_windows(program))
    started = time.monotonic()
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+v')
    e2e.wait_until(lambda: paste.messages(program)[len(told):], 120, 'the paste from the silent owner told nothing',
                   program)
    took = time.monotonic() - started
    new = paste.messages(program)[len(told):]
    if len(new) != 1 or NOT_ANSWERING not in new[0]:
        raise e2e.E2eFailure(f'the paste from the silent owner told {new}, not "{NOT_ANSWERING}"')
    if took > PASTE_TOLD_WITHIN:
        raise e2e.E2eFailure(f'the silent owner was told as not answering {took:.1f} s after Ctrl+V')
    print(f'the silent owner was told as not answering {took:.1f} s after Ctrl+V ({owner.requests} requests)')
    paste.dismiss_box(program, windows, 'the silent owner')


def picture_after_text_is_pasted(program, window, windows):
    """What the menus know goes with the clipboard's content: after a text
    owner (the Edit menu then knows of no picture) a picture owner's Ctrl+V
    asks for the picture."""
    text_owner = paste.ClipboardOwner(program, None, types=(b'UTF8_STRING',))
    try:
        open_edit_menu(program, window, windows)
    finally:
        text_owner.close()
    owner = paste.ClipboardOwner(program, None)
    try:
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+v')
        e2e.wait_until(lambda: owner.requests or owner.problem, 30,
                       'Ctrl+V did not ask the owner that took the clipboard after a text for its picture', program)
        if owner.problem:
            raise e2e.E2eFailure(owner.problem)
    finally:
        owner.close()


def test(arguments, workspace):
    display, program = paste.start_with_red_square(arguments, workspace)
    owner = None
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        windows = set(e2e.program_windows(program))
        open_edit_menu(program, window, windows)
        open_new_project_menu(program, window, windows)
        picture_after_text_is_pasted(program, window, windows)
        owner = paste.ClipboardOwner(program, None, silent=True)
        menus_show_at_once(program, window, windows)
        paste_is_told_as_not_answering(program, window, owner)
        if owner.problem:
            raise e2e.E2eFailure(owner.problem)
    finally:
        if owner is not None:
            owner.close()
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
