#!/usr/bin/env python3
"""The emergency backups of programs ended by SIGTERM (a log-out), and the
notice of them at the next start.

Two programs in one home on two displays, each with its own runtime folder
and an unsaved stroke, get SIGTERM at the same moment: each writes a whole
backup under a name of its own, and the record names each once, with the
project it holds.

The next start's box says that the program ended before the projects were
saved, names the folder and each backup with its project, and asks whether
to open them. SIGTERM while the box shows leaves the notice for the start
after; answering it with Yes there opens the backups, which show the stroke.

A named pipe in the record's place holds neither the start (it answers a
hand-over) nor the end at SIGTERM, and standard error says that the record
could not be read or written."""
import os
import signal
import time

import e2e_support as e2e
import crash_backup_test as crash

RECORD = 'emergency_backups.txt'
NOTICE = 'The Program ended before these Projects were saved.'
# The end after SIGTERM waits at most this long for a backup round held by
# long work; a pipe that held it would reach the limit.
PROGRAM_END_LIMIT = 30


def data_folder(home):
    return os.path.join(home, 'Documents', crash.DATA_FOLDER)


def start_and_paint(arguments, workspace, display, name, home, environment=None):
    project = crash.make_project(arguments, workspace, name)
    os.makedirs(home, exist_ok=True)
    program = e2e.Program(display, arguments.tessary, [project, '-l'], home, environment)
    try:
        program.wait_for_window()
        work = crash.work_view(program.settled_screenshot(os.path.join(workspace, f'{name}-start.png')))
        crash.paint_stroke(program, work)
        e2e.wait_until(lambda: crash.shows_stroke(program, os.path.join(workspace, f'{name}-stroke.png'), work), 20,
                       'the stroke did not show', program)
    except BaseException:
        program.close()
        raise
    return program


def record_lines(home):
    with open(os.path.join(data_folder(home), RECORD), encoding='utf-8') as handle:
        return [line.split('\t') for line in handle.read().splitlines()]


def twins_ended_at_once(arguments, workspace, home):
    """Answers the backups, {file name: project}."""
    displays = [e2e.VirtualDisplay(), e2e.VirtualDisplay()]
    programs = []
    try:
        for twin, display in zip('ab', displays):
            runtime = os.path.join(home, f'runtime-{twin}')
            programs.append(start_and_paint(arguments, workspace, display, f'twin-{twin}', home,
                                            {'XDG_RUNTIME_DIR': runtime}))
        for program in programs:
            os.kill(program.process.pid, signal.SIGTERM)
        for program in programs:
            status = crash.wait_for_end(program, 'SIGTERM')
            if status != -signal.SIGTERM:
                raise e2e.E2eFailure(f'a twin ended with {status}\n{program.output()}')
        names = sorted(name for name in os.listdir(data_folder(home)) if name.endswith('.tsr'))
        if names != ['emergency_backup_0 (2).tsr', 'emergency_backup_0.tsr']:
            raise e2e.E2eFailure(f'the twins left {names}\n{programs[0].output()}\n{programs[1].output()}')
        for name in names:
            crash.expect_stroke(arguments, os.path.join(data_folder(home), name), name)
        lines = record_lines(home)
        backups = dict(lines)
        if len(lines) != 2 or sorted(backups) != sorted(names) \
                or sorted(backups.values()) != ['white-twin-a.tsr', 'white-twin-b.tsr']:
            raise e2e.E2eFailure(f'the record lists {lines}')
        return backups
    finally:
        for program in programs:
            program.close()
        for display in displays:
            display.close()


def wait_for_notice(program, backups, folder):
    """The box of the notice, once it shows; its text is in the debug log."""
    expected = [NOTICE, f'\n{folder}\n'] + [f'\n{name} ({project})\n' for name, project in backups.items()]

    def told():
        log = e2e.debug_log(program).replace('\r', '')
        return all(part in log for part in expected)
    e2e.wait_until(told, 60, f'the start did not tell of {expected}:\n{e2e.debug_log(program)[-3000:]}', program)
    e2e.wait_until(lambda: len(e2e.boxes_and_main_window(program)) >= 2, 30, 'the box did not show', program)
    return min(e2e.boxes_and_main_window(program),
               key=lambda window: e2e.window_geometry(program, window)[2] * e2e.window_geometry(program, window)[3])


def notice_kept_and_answered(arguments, workspace, home, backups):
    display = e2e.VirtualDisplay()
    try:
        folder = data_folder(home)
        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            program.wait_for_window()
            wait_for_notice(program, backups, folder)
            program.screenshot(os.path.join(workspace, 'notice.png'))
            os.kill(program.process.pid, signal.SIGTERM)
            crash.wait_for_end(program, 'SIGTERM while the box showed')
        finally:
            program.close()
        if not os.path.exists(os.path.join(folder, RECORD)):
            raise e2e.E2eFailure('SIGTERM while the box showed lost the notice')

        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            program.wait_for_window()
            box = wait_for_notice(program, backups, folder)
            program.xdotool('windowfocus', '--sync', box)
            program.xdotool('key', 'Return')
            e2e.wait_until(lambda: box not in e2e.program_windows(program), 30, 'the box did not close', program)

            def stroke_shown(image):
                return crash.shows_stroke(program, os.path.join(workspace, 'opened.png'),
                                          crash.work_view(image)) or None
            program.wait_for_screen(os.path.join(workspace, 'opened.png'), stroke_shown,
                                    'the opened backup does not show the stroke')
            if os.path.exists(os.path.join(folder, RECORD)):
                raise e2e.E2eFailure('the answered notice stays for the next start')
        finally:
            program.close()
    finally:
        display.close()


def pipe_in_the_record(arguments, workspace):
    home = os.path.join(workspace, 'home-pipe')
    os.makedirs(data_folder(home))
    record = os.path.join(data_folder(home), RECORD)
    os.mkfifo(record)
    display = e2e.VirtualDisplay()
    try:
        program = start_and_paint(arguments, workspace, display, 'pipe', home)
        try:
            e2e.wait_until(lambda: f'{record} could not be read' in program.output(), 60,
                           'the start did not say why it could not read the record', program)
            e2e.ping_hand_over(program)
            os.kill(program.process.pid, signal.SIGTERM)
            signalled = time.monotonic()
            status = crash.wait_for_end(program, 'SIGTERM')
            took = time.monotonic() - signalled
            output = program.output()
            if status != -signal.SIGTERM or took >= PROGRAM_END_LIMIT / 2:
                raise e2e.E2eFailure(f'with a pipe as the record SIGTERM ended the program with {status} '
                                     f'after {took:.1f} s\n{output}')
            if f'{record} could not be written' not in output or 'emergency_backup_0.tsr (white-pipe.tsr)' not in output:
                raise e2e.E2eFailure(f'standard error does not name the backup and the record\'s problem:\n{output}')
            crash.expect_stroke(arguments, os.path.join(data_folder(home), 'emergency_backup_0.tsr'), 'the pipe')
        finally:
            program.close()
    finally:
        display.close()


def test(arguments, workspace):
    home = os.path.join(workspace, 'home-twins')
    backups = twins_ended_at_once(arguments, workspace, home)
    notice_kept_and_answered(arguments, workspace, home, backups)
    pipe_in_the_record(arguments, workspace)


if __name__ == '__main__':
    e2e.run(test)
