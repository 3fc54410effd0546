#!/usr/bin/env python3
"""A crash or the end of the session keeps the unsaved work: a stroke painted
and not saved, then a fatal signal, SIGTERM (what log-out and kill send) or
the end of the X server (a log-out that closes the display first); the
program ends (by the signal it got; after the X server, by itself at once
with a failure status), and the emergency backup it leaves in the user data
folder holds the stroke.

A backup never replaces an earlier one: the next start in the same home
tells of the backup the first left (a box that names the folder and the
file with its project), and a second backup goes beside the first. A record
line left by a backup the user deleted does not name the next backup that
takes the free name. A data folder that cannot
be written gets no backup, and standard error says so, naming the project
and the reason, instead of claiming backups. A record that is a link to a
user's file is neither read nor written: the file stays as it was."""
import os
import re
import signal
import subprocess
import time

import e2e_support as e2e

WHITE = (255, 255, 255)
GREEN = (0, 255, 0)
WIDTH, HEIGHT = 64, 48
ZOOM = 8
STROKE = ((10, 10), (50, 30))
FIRST_BACKUP = 'emergency_backup_0.tsr'
DATA_FOLDER = 'Tessary - V8'
# How long the program may take to end after its X server went; saving the
# small project takes a fraction of it.
X_SERVER_END_LIMIT = 2.0
DISPLAY_END_RUNS = 3


def work_view(image):
    found = e2e.project_areas(image, WHITE, WIDTH, HEIGHT, ZOOM)
    if len(found) != 1:
        raise e2e.E2eFailure(f'expected one white {WIDTH * ZOOM} x {HEIGHT * ZOOM} area, '
                             f'found {e2e.find_blocks(image, WHITE)[:6]}')
    return found[0]


def screen_point(work, x, y):
    return str(work[0] + round(x * ZOOM) + ZOOM // 2), str(work[1] + round(y * ZOOM) + ZOOM // 2)


def paint_stroke(program, work):
    (x0, y0), (x1, y1) = STROKE
    program.xdotool('mousemove', *screen_point(work, x0, y0))
    program.xdotool('mousedown', '1')
    steps = 20
    for i in range(1, steps + 1):
        program.xdotool('mousemove', *screen_point(work, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps))
        time.sleep(0.02)
    program.xdotool('mouseup', '1')
    program.xdotool('mousemove', str(work[0] - 20), str(work[1] - 20))


def shows_stroke(program, path, work):
    pixels = program.settled_screenshot(path).load()
    return all(pixels[int(c[0]), int(c[1])] == GREEN for c in (screen_point(work, *STROKE[0]),
                                                              screen_point(work, *STROKE[1])))


def find_in_home(home, name):
    for folder, folders, names in os.walk(home):
        if name in names or name in folders:
            return os.path.join(folder, name)
    return None


def read_bytes(path):
    with open(path, 'rb') as handle:
        return handle.read()


def make_project(arguments, workspace, name):
    project = os.path.join(workspace, f'white-{name}.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, f'white-{name}.png')],
                   check=True)
    return project


def start_and_paint(arguments, workspace, display, name, home, before_painting=None):
    """Starts the program on a new project in home (made when missing) and
    paints the stroke; before_painting(program) runs once the window shows.
    Answers the program and the project file, whose content is kept."""
    project = make_project(arguments, workspace, name)
    os.makedirs(home, exist_ok=True)
    program = e2e.Program(display, arguments.tessary, [project, '-l'], home)
    try:
        program.wait_for_window()
        if before_painting is not None:
            before_painting(program)
        work = work_view(program.settled_screenshot(os.path.join(workspace, f'{name}-start.png')))
        paint_stroke(program, work)
        e2e.wait_until(lambda: shows_stroke(program, os.path.join(workspace, f'{name}-stroke.png'), work), 20,
                       'the stroke did not show', program)
    except BaseException:
        program.close()
        raise
    return program, project


def wait_for_end(program, name, timeout=60):
    try:
        return program.process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise e2e.E2eFailure(f'{name} did not end the program within {timeout} s\n{program.output()}')


def expect_stroke(arguments, backup, name):
    reading = e2e.project_reading(arguments, 'read-pixels', backup)
    if reading is None:
        raise e2e.E2eFailure(f'the backup after {name} does not open')
    painted = {tuple(int(v) for v in line.split()[:2]) for line in reading.splitlines()[1:]}
    for point in STROKE + ((30, 20),):
        if point not in painted:
            raise e2e.E2eFailure(f'the backup after {name} lacks the stroke at {point}: {reading[:400]}')


def end_with(arguments, workspace, display, name, home, ending, expected_status, backup_name=FIRST_BACKUP,
             before_painting=None):
    """Paints a stroke in a project, ends the program by ending(program) and
    checks the backup it leaves (named backup_name). Answers the backup."""
    program, project = start_and_paint(arguments, workspace, display, name, home, before_painting)
    try:
        untouched = e2e.project_reading(arguments, 'read-pixels', project)
        ending(program)
        status = wait_for_end(program, name)
        if status != expected_status:
            raise e2e.E2eFailure(f'after {name} the program ended with {status}\n{program.output()}')
        backup = find_in_home(home, backup_name)
        if backup is None:
            raise e2e.E2eFailure(f'{name} left no {backup_name}\n{program.output()}')
        expect_stroke(arguments, backup, name)
        if e2e.project_reading(arguments, 'read-pixels', project) != untouched:
            raise e2e.E2eFailure('the project file itself was written')
        return backup
    finally:
        program.close()


def record_path(home):
    return os.path.join(home, 'Documents', DATA_FOLDER, 'emergency_backups.txt')


def gone_backups_line(home):
    """A record line of a backup of another project that the user deleted
    before the next start."""
    os.makedirs(os.path.dirname(record_path(home)), exist_ok=True)
    with open(record_path(home), 'w') as handle:
        handle.write(f'{FIRST_BACKUP}\tsheet.png\n')


def record_linked_to(home, user_file):
    os.makedirs(os.path.dirname(record_path(home)), exist_ok=True)
    with open(user_file, 'w') as handle:
        handle.write('the user\'s own notes\n')
    os.symlink(user_file, record_path(home))
    return read_bytes(user_file)


def signal_ending(number):
    return lambda program: os.kill(program.process.pid, number)


def told_of_earlier_backup(backup, project):
    """The second start's box names the data folder and the first backup
    with its project; it is answered No (the backup is not opened), and the
    stroke is painted after it."""
    folder, name = os.path.split(backup)

    def answer(program):
        expected = (f'\n{folder}\n', f'\n{name} ({project})\n')
        e2e.wait_until(lambda: all(part in e2e.debug_log(program).replace('\r', '') for part in expected), 30,
                       f'the second start did not tell of {name} in {folder}:\n{e2e.debug_log(program)}', program)
        e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 30, 'the box did not show', program)
        box = min(e2e.boxes_and_main_window(program), key=lambda window: e2e.window_geometry(program, window)[2] *
                  e2e.window_geometry(program, window)[3])
        program.xdotool('windowfocus', '--sync', box)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: box not in e2e.program_windows(program), 10, 'the box did not close', program)
    return answer


def blocked_data_folder(arguments, workspace, display):
    """The data folder replaced by a regular file while the program runs:
    SIGTERM writes no backup, and standard error names the project and the
    reason without claiming one."""
    name = 'blocked'
    home = os.path.join(workspace, f'home-{name}')
    program, _ = start_and_paint(arguments, workspace, display, name, home)
    try:
        folder = find_in_home(home, DATA_FOLDER)
        if folder is None:
            raise e2e.E2eFailure(f'no data folder "{DATA_FOLDER}" in {home}')
        os.rename(folder, folder + '.moved')
        with open(folder, 'w') as handle:
            handle.write('a file where the data folder was\n')
        os.kill(program.process.pid, signal.SIGTERM)
        status = wait_for_end(program, name)
        output = program.output()
        if status != -signal.SIGTERM:
            raise e2e.E2eFailure(f'with the data folder blocked SIGTERM ended the program with {status}\n{output}')
        if 'Emergency backups' in output:
            raise e2e.E2eFailure(f'standard error claims backups that could not be written:\n{output}')
        said = re.search(r'No emergency backup of white-blocked\.tsr could be written to '
                         + re.escape(folder) + r': (\S.*)', output)
        if said is None:
            raise e2e.E2eFailure(f'standard error does not name the project without a backup and why:\n{output}')
        if find_in_home(home, FIRST_BACKUP) is not None:
            raise e2e.E2eFailure('a backup was written somewhere else')
    finally:
        program.close()


def opens_told_backup(arguments, home, backup, project):
    """A start in the home tells of the backup with its project, and Yes
    opens it."""
    display = e2e.VirtualDisplay()
    program = e2e.Program(display, arguments.tessary, ['-l'], home)
    try:
        program.wait_for_window()
        folder, name = os.path.split(backup)
        expected = (f'\n{folder}\n', f'\n{name} ({project})\n')
        e2e.wait_until(lambda: all(part in e2e.debug_log(program).replace('\r', '') for part in expected), 30,
                       f'the next start did not tell of {name}:\n{e2e.debug_log(program)}', program)
        e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 30, 'the box did not show', program)
        box = min(e2e.boxes_and_main_window(program), key=lambda window: e2e.window_geometry(program, window)[2] *
                  e2e.window_geometry(program, window)[3])
        program.xdotool('windowfocus', '--sync', box)
        program.xdotool('key', 'Return')
        # The opened backup goes by its project's name until it is saved.
        program.wait_for_window(r'^Tessary - .*' + re.escape(project))
    finally:
        program.close()
        display.close()


def x_server_end(arguments, workspace, unsaved, run=0):
    """The X server killed under the program: it ends by itself at once,
    with a failure status and not by a signal; with unsaved work the backup
    holds the stroke, and the next start tells of it and opens it."""
    name = (f'X-server-end-{run}' if unsaved else 'X-server-end-saved')
    home = os.path.join(workspace, f'home-{name}')
    display = e2e.VirtualDisplay()
    try:
        if unsaved:
            program, _ = start_and_paint(arguments, workspace, display, name, home)
        else:
            os.makedirs(home)
            program = e2e.Program(display, arguments.tessary, [make_project(arguments, workspace, name)], home)
            program.wait_for_window()
            work_view(program.settled_screenshot(os.path.join(workspace, f'{name}-start.png')))
        try:
            display.server.kill()
            display.server.wait()
            ended = time.monotonic()
            status = wait_for_end(program, name)
            took = time.monotonic() - ended
            if took > X_SERVER_END_LIMIT:
                raise e2e.E2eFailure(f'{name}: the program took {took:.1f} s to end\n{program.output()}')
            if status <= 0:
                raise e2e.E2eFailure(f'{name}: the program ended with {status}\n{program.output()}')
            # A sanitizer that caught a fault of the tear-down ends the program with 1 as well.
            with open(os.path.join(home, 'tessary.log'), errors='replace') as log:
                output = log.read()
            if 'Sanitizer' in output or 'runtime error:' in output or 'invalid QRegularExpression' in output:
                raise e2e.E2eFailure(f'{name}: the program ended by a fault\n{program.output()}')
            backup = find_in_home(home, FIRST_BACKUP)
            if unsaved:
                if backup is None:
                    raise e2e.E2eFailure(f'{name} left no emergency backup\n{program.output()}')
                expect_stroke(arguments, backup, name)
                program.close()
                opens_told_backup(arguments, home, backup, f'white-{name}.tsr')
            elif backup is not None:
                raise e2e.E2eFailure(f'{name} wrote a backup with nothing unsaved')
        finally:
            program.close()
    finally:
        display.close()


def test(arguments, workspace):
    display = e2e.VirtualDisplay()
    try:
        # The record a link to a user's file: the crash writes the backup,
        # says why the record could not list it, and leaves the file alone.
        home = os.path.join(workspace, 'home-SIGSEGV')
        notes = os.path.join(workspace, 'notes.txt')
        content = record_linked_to(home, notes)
        end_with(arguments, workspace, display, 'SIGSEGV', home, signal_ending(signal.SIGSEGV), -signal.SIGSEGV)
        if read_bytes(notes) != content or not os.path.islink(record_path(home)):
            raise e2e.E2eFailure(f'the record linked to a user\'s file changed it: {read_bytes(notes)!r}')
        with open(os.path.join(home, 'tessary.log'), errors='replace') as log:
            output = log.read()
        if f'{record_path(home)} could not be written' not in output:
            raise e2e.E2eFailure(f'standard error does not say that the record could not be written:\n{output}')
        # Two starts in one home: SIGABRT leaves the first backup, the
        # second start tells of it, and SIGTERM there writes beside it.
        home = os.path.join(workspace, 'home-two-starts')
        gone_backups_line(home)
        first = end_with(arguments, workspace, display, 'SIGABRT', home, signal_ending(signal.SIGABRT),
                         -signal.SIGABRT)
        first_content = read_bytes(first)
        end_with(arguments, workspace, display, 'SIGTERM', home, signal_ending(signal.SIGTERM), -signal.SIGTERM,
                 backup_name='emergency_backup_0 (2).tsr', before_painting=told_of_earlier_backup(first, 'white-SIGABRT.tsr'))
        if read_bytes(first) != first_content:
            raise e2e.E2eFailure('the second backup changed the first')
        blocked_data_folder(arguments, workspace, display)
    finally:
        display.close()
    # Displays of their own, which the test ends under the program; the end
    # of a display with unsaved work a few times, as it once hung now and then.
    for run in range(DISPLAY_END_RUNS):
        x_server_end(arguments, workspace, unsaved=True, run=run)
    x_server_end(arguments, workspace, unsaved=False)


if __name__ == '__main__':
    e2e.run(test)
