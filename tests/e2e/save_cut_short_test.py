#!/usr/bin/env python3
"""The program ended in the middle of a save loses nothing.

SIGTERM, and in another home SIGHUP, while "Save as single Images" writes the
series of a long animation, with a second project open: each project has an
unsaved stroke. The program ends by the signal; the save is abandoned (no
temporary file stays in the series' folder, and no old content kept aside),
and both emergency backups are written. The next start tells of both, naming
each with its project, and each backup opens with its stroke.

A per-layer GIF save over the user's walk-Layer 1.gif and walk-Layer 2.gif,
stopped (SIGSTOP) while it puts its files in place, between the two files,
and killed there (SIGKILL): the next start in the same home puts the user's
files back byte for byte, says so on standard error and in a box that names
both, and leaves no temporary file and no old content beside them."""
import os
import re
import signal
import subprocess

import e2e_support as e2e
import backup_notice_test as notice
import crash_backup_test as crash
import key_saves_test as key_saves
from save_types_test import messages

KEYS = {'miSaveAnimationAsSingleImages': 'E', 'miSaveAnimationAs': 'N'}
# Enough frames that their series takes seconds to write in the sanitizer
# build: the signal comes while it runs.
LONG_FRAMES = 1500
# Series files written (under temporary names) before the signal comes.
WRITTEN_BEFORE_SIGNAL = 20
PUT_BACK = 'A Save was cut short when the Program ended. The Files it had changed are put back as they were before it:'
# Names a save gives its files until they take their places, and old
# content kept aside while they do.
LEFT_BY_A_SAVE = re.compile(r'\.~\d+-[0-9a-f]{8}\.(tmp|old)$')


def left_by_a_save(folder):
    return sorted(name for name in os.listdir(folder) if LEFT_BY_A_SAVE.search(name) or name.endswith('.tmp'))


def paint_in_current_project(program, workspace, name):
    work = crash.work_view(program.settled_screenshot(os.path.join(workspace, f'{name}-start.png')))
    crash.paint_stroke(program, work)
    e2e.wait_until(lambda: crash.shows_stroke(program, os.path.join(workspace, f'{name}-stroke.png'), work), 20,
                   f'the stroke in {name} did not show', program)


def hand_over(program, project, title):
    """A second start hands the project to the running program, where it
    becomes the one shown."""
    e2e.wait_for_hand_over(program)
    second = subprocess.run([program.process.args[0], project], env=program.env, capture_output=True, text=True,
                            timeout=60)
    if second.returncode != 0:
        raise e2e.E2eFailure(f'the second start ended with {second.returncode}: {second.stderr}')
    e2e.wait_until(lambda: e2e.visible_windows(program, title), 60, f'{project} did not open', program)
    return e2e.visible_windows(program, title)[0]


def signal_in_series_save(arguments, workspace, number):
    name = signal.Signals(number).name
    folder = os.path.join(workspace, name)
    series = os.path.join(folder, 'series')
    os.makedirs(series)
    animation = os.path.join(folder, 'long.tsr')
    subprocess.run([arguments.make_fixture, f'long-{LONG_FRAMES}', animation, os.path.join(folder, 'long.png')],
                   check=True)
    second = crash.make_project(arguments, folder, 'second')
    home = os.path.join(workspace, f'home-{name}')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    display = e2e.VirtualDisplay()
    try:
        program = e2e.Program(display, arguments.tessary, [second, '-l'], home)
        try:
            program.wait_for_window(r'^Tessary - white-second\.tsr')
            paint_in_current_project(program, folder, 'second')
            window = hand_over(program, animation, r'^Tessary - long\.tsr')
            paint_in_current_project(program, folder, 'long')

            session = key_saves.Session(program, window, folder)
            session.command('miSaveAnimationAsSingleImages')
            session.dialog('^Save as Image Series$')
            program.xdotool('key', 'Return')

            def writing():
                if e2e.visible_windows(program, '^Export Settings'):
                    e2e.confirm_export_settings(program)
                return len(os.listdir(series)) >= WRITTEN_BEFORE_SIGNAL
            e2e.wait_until(writing, 60, 'the series save wrote nothing', program)
            written = sorted(os.listdir(series))
            os.kill(program.process.pid, number)
            status = crash.wait_for_end(program, name)
            output = program.output()
            if status != -number:
                raise e2e.E2eFailure(f'{name} in the series save ended the program with {status}\n{output}')
            if len([entry for entry in written if not LEFT_BY_A_SAVE.search(entry)]) >= LONG_FRAMES:
                raise e2e.E2eFailure(f'the series save was over before {name} came: the test needs more frames')
        finally:
            program.close()
        left = left_by_a_save(series)
        if left:
            raise e2e.E2eFailure(f'{name} in the series save left {len(left)} files of it: {left[:5]}\n{output}')
        backups = {project: backup for backup, project in notice.record_lines(home)}
        projects = ['long.tsr', 'white-second.tsr']
        if sorted(backups) != projects:
            raise e2e.E2eFailure(f'{name} in the series save left backups of {sorted(backups)}\n{output}')
        for project, backup in backups.items():
            crash.expect_stroke(arguments, os.path.join(notice.data_folder(home), backup), f'{name} ({project})')

        # The next start tells of both.
        notice.fresh_debug_log(home)
        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            program.wait_for_window()
            notice.wait_for_notice(program, projects, notice.data_folder(home))
        finally:
            program.close()
    finally:
        display.close()


def killed_between_renames(arguments, workspace):
    folder = os.path.join(workspace, 'walk')
    os.makedirs(folder)
    project = os.path.join(folder, 'walk.tsr')
    subprocess.run([arguments.make_fixture, 'layers-2-per-layer', project, os.path.join(folder, 'walk.png')],
                   check=True)
    files = ['walk-Layer 1.gif', 'walk-Layer 2.gif']
    for name in files:
        key_saves.users_file(folder, name)
    users = e2e.file_contents(folder)
    home = os.path.join(workspace, 'home-walk')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    shim = os.path.join(os.path.dirname(os.path.abspath(arguments.make_fixture)), notice.STOP_BEFORE_RENAME)
    if not os.path.isfile(shim):
        raise e2e.E2eFailure(f'{shim} is not built')
    # The sanitizer's runtime need not come first: the preloaded library does.
    sanitizer = ':'.join(option for option in [os.environ.get('ASAN_OPTIONS', ''), 'verify_asan_link_order=0']
                         if option)
    # The commit puts the files in place in the order of the question, the
    # first layer first: it stops right before the second one's new file
    # takes its name (its old file is aside by then).
    stopped_at = files[1]
    display = e2e.VirtualDisplay()
    try:
        program = e2e.Program(display, arguments.tessary, ['-l', project], home,
                              {'LD_PRELOAD': shim, 'TESSARY_E2E_STOP_BEFORE_RENAME_ONTO': stopped_at,
                               'ASAN_OPTIONS': sanitizer})
        try:
            window = program.wait_for_window(r'^Tessary - walk\.tsr')
            e2e.work_window(program)
            session = key_saves.Session(program, window, folder)
            shown = len(messages(program))
            session.save_as('miSaveAnimationAs', '^Save Animation$', 'walk', key_saves.GIF)
            e2e.confirm_export_settings(program)
            session.question(shown, ['These Files exist:', session.path(files[0]), session.path(files[1]),
                                     'Overwrite?'])
            session.answer('Return')
            e2e.wait_until(lambda: notice.is_stopped(program), 60,
                           f'the save did not come to put {stopped_at} in place', program)
            # Half done: the other file is new, this one's old content is aside.
            now = e2e.file_contents(folder)
            other = files[0]
            if now.get(other) in (None, users[other]) or stopped_at in now:
                raise e2e.E2eFailure(f'the save stopped elsewhere than between its files: {sorted(now)}')
            os.kill(program.process.pid, signal.SIGKILL)
            program.process.wait()
        finally:
            if program.process.poll() is None:
                os.kill(program.process.pid, signal.SIGCONT)
            program.close()

        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            program.wait_for_window()
            e2e.wait_until(lambda: any(PUT_BACK in text for text in messages(program)), 60,
                           'the next start did not tell of the save cut short', program)
            told = next(text for text in messages(program) if PUT_BACK in text).replace('\r', '')
            output = program.output()
            for name in files:
                line = f'{os.path.join(folder, name)}: put back as it was.'
                if line not in told.split('\n'):
                    raise e2e.E2eFailure(f'the box does not tell of {name}: {told!r}')
                if line not in output:
                    raise e2e.E2eFailure(f'standard error does not tell of {name}:\n{output}')
            e2e.close_message_box(program)
        finally:
            program.close()
    finally:
        display.close()
    now = e2e.file_contents(folder)
    for name in files:
        if now.get(name) != users[name]:
            raise e2e.E2eFailure(f'{name} is not the user\'s file again: {now.get(name, b"(gone)")[:40]!r}')
    if left_by_a_save(folder):
        raise e2e.E2eFailure(f'the killed save left {left_by_a_save(folder)}')


def test(arguments, workspace):
    killed_between_renames(arguments, workspace)
    signal_in_series_save(arguments, workspace, signal.SIGTERM)
    signal_in_series_save(arguments, workspace, signal.SIGHUP)


if __name__ == '__main__':
    e2e.run(test)
