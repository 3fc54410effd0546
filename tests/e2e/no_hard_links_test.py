#!/usr/bin/env python3
"""Saves of several files on a disk without hard links (a USB stick, a memory
card): the program runs with every hard link refused, as such a disk refuses
them. Two starts.

A project of two layers whose export settings make a file per layer, beside
the user's walk-Layer 2.gif and a folder named walk-Layer 1.gif, which no
file can replace: Save Animation as "walk", Yes to the question, shows an
error that names the folder and says that no file of the save changed; the
user's walk-Layer 2.gif is byte-identical and nothing else is left in the
folder. The dialog comes back; Escape closes it.

A picture of one layer saved as a 24/32-bit PNG named "keep" over the user's
keep.png, whose palette side file keep.pal is a folder: the same, for
keep.png. Without the folders in the way, the same saves on the same disk
write their files and leave nothing else."""
import os
import subprocess

import e2e_support as e2e
import key_saves_test as key_saves
import save_types_test as save_types
from save_types_test import messages

SHIM = 'e2e_no_hard_links.so'
UNCHANGED = 'No File of this Save was written or removed: every File is as it was.'


def start(arguments, workspace, fixture, name):
    shim = os.path.join(os.path.dirname(os.path.abspath(arguments.make_fixture)), SHIM)
    if not os.path.isfile(shim):
        raise e2e.E2eFailure(f'{shim} is not built')
    project = os.path.join(workspace, name + '.tsr')
    subprocess.run([arguments.make_fixture, fixture, project, os.path.join(workspace, name + '.png')], check=True)
    folder = os.path.join(workspace, name)
    os.makedirs(folder)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home-' + name)
    os.makedirs(home)
    e2e.store_tool_keys(home, key_saves.KEYS)
    sanitizer = ':'.join(option for option in [os.environ.get('ASAN_OPTIONS', ''), 'verify_asan_link_order=0']
                         if option)
    program = e2e.Program(display, arguments.tessary, ['-l', project], home,
                          {'LD_PRELOAD': shim, 'ASAN_OPTIONS': sanitizer})
    return display, program, folder


def refused_and_kept(session, shown, blocked, users):
    """Yes to the question after `shown` boxes: the error names the folder
    that blocks the save and says that nothing changed; the user's files are
    byte-identical and no other file is left."""
    before = e2e.file_contents(session.workspace)
    session.answer('Return')
    program = session.program
    e2e.wait_until(lambda: len(messages(program)) > shown + 1, 30, 'no error after Yes', program)
    error = messages(program)[shown + 1].replace('\r', '')
    if blocked not in error or UNCHANGED not in error:
        raise e2e.E2eFailure(f'the error says {error!r}')
    session.answer('Return')
    after = e2e.file_contents(session.workspace)
    if after != before or sorted(os.listdir(session.workspace)) != sorted(users):
        raise e2e.E2eFailure(f'the folder holds {sorted(os.listdir(session.workspace))}, '
                             f'changed: {sorted(n for n in after if after.get(n) != before.get(n))}')


def per_layer(arguments, workspace):
    display, program, folder = start(arguments, workspace, 'layers-2-per-layer', 'walk')
    try:
        key_saves.users_file(folder, 'walk-Layer 2.gif')
        os.makedirs(os.path.join(folder, 'walk-Layer 1.gif'))
        window = program.wait_for_window(r'^Tessary - walk\.tsr')
        e2e.work_window(program)
        session = key_saves.Session(program, window, folder)
        shown = len(messages(program))
        session.save_as('miSaveAnimationAs', '^Save Animation$', 'walk', key_saves.GIF)
        e2e.confirm_export_settings(program)
        e2e.wait_until(lambda: len(messages(program)) > shown, 30, 'no question', program)
        refused_and_kept(session, shown, os.path.join(folder, 'walk-Layer 1.gif'),
                         ['walk-Layer 1.gif', 'walk-Layer 2.gif'])
        session.close_dialog('^Save Animation$')

        # Without the folder in the way the same save writes both files.
        os.rmdir(os.path.join(folder, 'walk-Layer 1.gif'))
        shown = len(messages(program))
        session.save_as('miSaveAnimationAs', '^Save Animation$', 'walk', key_saves.GIF)
        e2e.confirm_export_settings(program)
        session.answer('Return')
        for name in ('walk-Layer 1.gif', 'walk-Layer 2.gif'):
            e2e.wait_for_file(program, session.path(name), name, save_types.image_format)
        e2e.wait_until(lambda: sorted(os.listdir(folder)) == ['walk-Layer 1.gif', 'walk-Layer 2.gif'], 30,
                       f'the folder holds {sorted(os.listdir(folder))}', program)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def side_file(arguments, workspace):
    display, program, folder = start(arguments, workspace, 'red-square', 'keep')
    try:
        key_saves.users_file(folder, 'keep.png')
        os.makedirs(os.path.join(folder, 'keep.pal'))
        window = program.wait_for_window(r'^Tessary - keep\.tsr')
        e2e.work_window(program)
        session = key_saves.Session(program, window, folder)
        shown = len(messages(program))
        session.save_as('miSaveImageAs', '^Save Image$', 'keep', key_saves.PNG24)
        e2e.confirm_export_settings(program)
        e2e.wait_until(lambda: len(messages(program)) > shown, 30, 'no question', program)
        refused_and_kept(session, shown, os.path.join(folder, 'keep.pal'), ['keep.pal', 'keep.png'])
        session.close_dialog('^Save Image$')

        os.rmdir(os.path.join(folder, 'keep.pal'))
        session.save_as('miSaveImageAs', '^Save Image$', 'keep', key_saves.PNG24)
        e2e.confirm_export_settings(program)
        session.answer('Return')
        e2e.wait_until(lambda: e2e.file_contents(folder)['keep.png'].startswith(b'\x89PNG'), 30,
                       'keep.png was not written', program)
        e2e.wait_until(lambda: not [name for name in os.listdir(folder) if name.endswith(('.tmp', '.old'))], 30,
                       f'the folder holds {sorted(os.listdir(folder))}', program)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def test(arguments, workspace):
    per_layer(arguments, workspace)
    side_file(arguments, workspace)


if __name__ == '__main__':
    e2e.run(test)
