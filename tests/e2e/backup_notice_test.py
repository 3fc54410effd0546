#!/usr/bin/env python3
"""The emergency backups of programs ended by SIGTERM (a log-out), and the
notice of them at the next start.

Two programs in one home on two displays, each with its own runtime folder
and an unsaved stroke, get SIGTERM at the same moment: each writes a whole
backup under a name of its own, and the record names each once, with the
project it holds (one of them with a 244-character name).

Two programs started at the same moment in that home: only one shows the
box (the other goes on to its new project), and the box fits the screen
with the long name in it. It says that the program ended before the
projects were saved, names the folder and each backup with its project, and
asks whether to open them. SIGTERM while the box shows leaves the notice for
the start after; so does SIGTERM right after Yes, while the backups load.
Answered with Yes there, each backup opens under its project's name and
shows the stroke; Ctrl+S asks where to save it, proposing that name in the
folder of new projects, and the backups stay as they were.

A notice of 80 backups scrolls its list and stays on the screen.

A lock that cannot be taken (a folder in the lock's place) withholds nothing:
the start tells of the backup and says on standard error why it had no lock.
A read-only data folder ends the start with a box that names the folder, and
the backup and its record stay as they were, told of at the next start.

A named pipe in the record's place holds neither the start (it answers a
hand-over) nor the end at SIGTERM, and standard error says that the record
could not be read or written.

A folder in the place of the record's lock, so that no program can lock the
record: a start is stopped in its rewrite of the record, right before the new
record takes its place, while two programs end by SIGTERM with unsaved work.
The next start tells of every backup, says once on standard error why the
lock could not be taken, and removes what a writer killed while it wrote
its lines beside the record left."""
import fcntl
import os
import re
import signal
import struct
import subprocess
import time

import e2e_support as e2e
import crash_backup_test as crash

RECORD = 'emergency_backups.txt'
LOCK = 'emergency_backups.lock'
RECORD_LOCK = 'emergency_backups.txt.lock'
# Lines a program could not add to the record itself, each round in a file
# of its own beside it.
ADDED = 'emergency_backups.added-'
# Built beside the fixture maker: preloaded, it stops the program right before
# its first rename onto the file that TESSARY_E2E_STOP_BEFORE_RENAME_ONTO names.
STOP_BEFORE_RENAME = 'e2e_stop_before_rename.so'
# The project of the second twin: a name of 244 characters ("white-", the
# twin's name, ".tsr"), far wider than the screen.
LONG_TWIN = 'twin-b-' + 'x' * 227
# Backups told of at one start: the lines of their names are taller than the screen.
MANY_BACKUPS = 80
# The immutable flag of a file, through FS_IOC_GETFLAGS / FS_IOC_SETFLAGS.
GET_FLAGS, SET_FLAGS, IMMUTABLE = 0x80086601, 0x40086602, 0x10
# The size of e2e.VirtualDisplay's screen.
SCREEN = (1280, 1024)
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
    if not os.path.exists(os.path.join(data_folder(home), RECORD)):
        return []
    with open(os.path.join(data_folder(home), RECORD), encoding='utf-8') as handle:
        return [line.split('\t') for line in handle.read().splitlines()]


def twins_ended_at_once(arguments, workspace, home):
    """Answers the projects of the backups."""
    displays = [e2e.VirtualDisplay(), e2e.VirtualDisplay()]
    programs = []
    try:
        for twin, display in zip(['twin-a', LONG_TWIN], displays):
            runtime = os.path.join(home, f'runtime-{twin[:6]}')
            programs.append(start_and_paint(arguments, workspace, display, twin, home,
                                            {'XDG_RUNTIME_DIR': runtime}))
        for program in programs:
            os.kill(program.process.pid, signal.SIGTERM)
        for program in programs:
            status = crash.wait_for_end(program, 'SIGTERM')
            if status != -signal.SIGTERM:
                raise e2e.E2eFailure(f'a twin ended with {status}\n{program.output()}')
        names = backup_files(home)
        if names != ['emergency_backup_0 (2).tsr', 'emergency_backup_0.tsr']:
            raise e2e.E2eFailure(f'the twins left {names}\n{programs[0].output()}\n{programs[1].output()}')
        for name in names:
            crash.expect_stroke(arguments, os.path.join(data_folder(home), name), name)
        lines = record_lines(home)
        backups = dict(lines)
        projects = sorted(['white-twin-a.tsr', f'white-{LONG_TWIN}.tsr'])
        if len(lines) != 2 or sorted(backups) != sorted(names) or sorted(backups.values()) != projects:
            raise e2e.E2eFailure(f'the record lists {lines}')
        return projects
    finally:
        for program in programs:
            program.close()
        for display in displays:
            display.close()


def backup_files(home):
    return sorted(name for name in os.listdir(data_folder(home)) if name.endswith('.tsr'))


def fresh_debug_log(home):
    """Each start appends to the debug log: the next one's reading starts empty."""
    log = os.path.join(home, 'Documents', 'tessary.log')
    if os.path.exists(log):
        os.remove(log)


def notice_told(program, projects, folder):
    """Whether the debug log holds the box's text: the folder, and a backup
    of each project."""
    log = e2e.debug_log(program).replace('\r', '')
    return NOTICE in log and f'\n{folder}\n' in log and all(
        re.search(r'\nemergency_backup_\d+( \(\d+\))?\.tsr \(' + re.escape(project) + r'\)\n', log)
        for project in projects)


def notice_box(program):
    """The box, once it shows: the smaller of the windows with the program's name."""
    e2e.wait_until(lambda: len(e2e.boxes_and_main_window(program)) >= 2, 30, 'the box did not show', program)
    return min(e2e.boxes_and_main_window(program),
               key=lambda window: e2e.window_geometry(program, window)[2] * e2e.window_geometry(program, window)[3])


def wait_for_notice(program, projects, folder):
    e2e.wait_until(lambda: notice_told(program, projects, folder), 60,
                   f'the start did not tell of {projects}:\n{e2e.debug_log(program)[-3000:]}', program)
    return notice_box(program)


def expect_on_screen(program, box):
    """The box with its frame lies within the virtual display's screen."""
    left, top, width, height = e2e.frame_geometry(program, box)
    if left < 0 or top < 0 or left + width > SCREEN[0] or top + height > SCREEN[1]:
        raise e2e.E2eFailure(f'the box ({width} x {height} at {left}, {top}) does not fit the '
                             f'{SCREEN[0]} x {SCREEN[1]} screen')


def two_started_at_once(arguments, workspace, home, projects):
    """Two programs started at the same moment in the home: one box, which
    fits the screen; the other goes on to the new project. SIGTERM while the
    box shows leaves the notice for the next start."""
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    e2e.add_preferences(settings, {'NewOnStartup': '1'})
    fresh_debug_log(home)
    displays = [e2e.VirtualDisplay(), e2e.VirtualDisplay()]
    programs = []
    try:
        for twin, display in zip('ab', displays):
            programs.append(e2e.Program(display, arguments.tessary, ['-l'], home,
                                        {'XDG_RUNTIME_DIR': os.path.join(home, f'runtime-start-{twin}')}))

        def boxes():
            return [len(e2e.boxes_and_main_window(program)) >= 2 for program in programs]

        def decided(program):
            return len(e2e.boxes_and_main_window(program)) >= 2 or e2e.visible_windows(program, '^Create new Project$')
        try:
            e2e.wait_until(lambda: all(decided(program) for program in programs), 90,
                           'the two starts showed neither the box nor the new project', programs[0])
        except e2e.E2eFailure:
            shown = [[program.xdotool('getwindowname', window) for window in e2e.program_windows(program)]
                     for program in programs]
            raise e2e.E2eFailure(f'the two starts showed neither the box nor the new project: their windows '
                                 f'{shown}\n{programs[0].output()}\n{programs[1].output()}') from None
        if boxes().count(True) != 1:
            raise e2e.E2eFailure(f'two programs started at once showed {boxes().count(True)} boxes')
        telling = programs[boxes().index(True)]
        e2e.wait_until(lambda: notice_told(telling, projects, data_folder(home)), 30,
                       f'the box does not tell of {projects}:\n{e2e.debug_log(telling)[-3000:]}', telling)
        box = notice_box(telling)
        telling.screenshot(os.path.join(workspace, 'notice.png'))
        expect_on_screen(telling, box)
        for program in programs:
            os.kill(program.process.pid, signal.SIGTERM)
        for program in programs:
            crash.wait_for_end(program, 'SIGTERM while the box showed')
    finally:
        for program in programs:
            program.close()
        for display in displays:
            display.close()
    with open(settings) as handle:
        text = handle.read()
    with open(settings, 'w') as handle:
        handle.write(text.replace('NewOnStartup=1', 'NewOnStartup=0'))
    if sorted(project for _, project in record_lines(home)) != projects:
        raise e2e.E2eFailure(f'SIGTERM while the box showed lost the notice: {record_lines(home)}')


def answer_yes(program, box):
    program.xdotool('windowfocus', '--sync', box)
    program.xdotool('key', 'Return')


def sigterm_while_loading(arguments, home, projects, display):
    """SIGTERM right after Yes: every backup is told of again at the next
    start, by its own line or by the backup of the project it opened."""
    fresh_debug_log(home)
    program = e2e.Program(display, arguments.tessary, ['-l'], home)
    try:
        program.wait_for_window()
        box = wait_for_notice(program, projects, data_folder(home))
        answer_yes(program, box)
        # Once the box is gone the answer is taken: the backups load now or have loaded.
        e2e.wait_until(lambda: box not in e2e.program_windows(program), 30, 'the box did not close', program)
        os.kill(program.process.pid, signal.SIGTERM)
        crash.wait_for_end(program, 'SIGTERM while the backups loaded')
    finally:
        program.close()
    told = sorted(set(project for name, project in record_lines(home)
                      if os.path.isfile(os.path.join(data_folder(home), name))))
    if told != projects:
        raise e2e.E2eFailure(f'after SIGTERM while the backups loaded the record tells of {record_lines(home)}')


def opened_and_saved(arguments, workspace, home, projects, display):
    """Yes opens each backup under its project's name; Ctrl+S asks where to
    save, and Return there saves under that name in the folder of new
    projects. The backups stay as they were."""
    folder = data_folder(home)
    backups = {name: crash.read_bytes(os.path.join(folder, name)) for name in backup_files(home)}
    fresh_debug_log(home)
    program = e2e.Program(display, arguments.tessary, ['-l'], home)
    try:
        program.wait_for_window()
        box = wait_for_notice(program, projects, folder)
        answer_yes(program, box)
        e2e.wait_until(lambda: box not in e2e.program_windows(program), 30, 'the box did not close', program)

        def stroke_shown(image):
            return crash.shows_stroke(program, os.path.join(workspace, 'opened.png'),
                                      crash.work_view(image)) or None
        program.wait_for_screen(os.path.join(workspace, 'opened.png'), stroke_shown,
                                'the opened backup does not show the stroke')
        if os.path.exists(os.path.join(folder, RECORD)):
            raise e2e.E2eFailure('the answered notice stays for the next start')
        window = e2e.visible_windows(program, '^Tessary - ')[0]
        title = e2e.wait_for_title(program, window, '^Tessary - (' + '|'.join(re.escape(p) for p in projects)
                                   + r')\*$', 'the opened backup is not shown under its project\'s name')
        project = title[len('Tessary - '):-1]
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Save Project$'), 30,
                       'Ctrl+S on the opened backup asked nothing', program)
        dialog = e2e.visible_windows(program, '^Save Project$')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        e2e.wait_for_active(program, dialog, 'the save dialog did not take the keyboard')
        program.xdotool('key', 'Return')
        saved = os.path.join(home, 'Documents', project)
        e2e.wait_until(lambda: os.path.isfile(saved), 30, f'Return in the save dialog did not save {saved}', program)
        e2e.wait_for_title(program, window, '^Tessary - ' + re.escape(project) + '$', 'the saved project\'s title')
        crash.expect_stroke(arguments, saved, 'the first save of the opened backup')
        now = {name: crash.read_bytes(os.path.join(folder, name)) for name in backup_files(home)}
        if now != backups:
            raise e2e.E2eFailure(f'saving the opened backup changed the backups: {sorted(backups)} -> {sorted(now)}')
    finally:
        program.close()


def many_backups(arguments, workspace, display):
    """A notice of more backups than the screen has lines for scrolls its
    list: the box with its buttons stays on the screen."""
    home = os.path.join(workspace, 'home-many')
    folder = data_folder(home)
    os.makedirs(folder)
    project = crash.read_bytes(crash.make_project(arguments, workspace, 'many'))
    projects = [f'Untitled {number}' for number in range(MANY_BACKUPS)]
    with open(os.path.join(folder, RECORD), 'w', encoding='utf-8') as record:
        for number, name in enumerate(projects):
            with open(os.path.join(folder, f'emergency_backup_{number}.tsr'), 'wb') as backup:
                backup.write(project)
            record.write(f'emergency_backup_{number}.tsr\t{name}\n')
    program = e2e.Program(display, arguments.tessary, ['-l'], home)
    try:
        program.wait_for_window()
        box = wait_for_notice(program, [projects[0], projects[-1]], folder)
        program.screenshot(os.path.join(workspace, 'many-backups.png'))
        expect_on_screen(program, box)
    finally:
        program.close()


def set_read_only(folder, read_only):
    """A folder no file can be made in, for root as well, who writes into a
    folder whatever its mode: the immutable flag is set too (its mode can
    change only while the flag is off)."""
    if read_only:
        os.chmod(folder, 0o555)
    if os.geteuid() == 0:
        handle = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            flags = struct.unpack('i', fcntl.ioctl(handle, GET_FLAGS, struct.pack('i', 0)))[0]
            flags = flags | IMMUTABLE if read_only else flags & ~IMMUTABLE
            fcntl.ioctl(handle, SET_FLAGS, struct.pack('i', flags))
        finally:
            os.close(handle)
    if not read_only:
        os.chmod(folder, 0o755)
        return
    probe = os.path.join(folder, 'probe')
    try:
        os.close(os.open(probe, os.O_WRONLY | os.O_CREAT | os.O_EXCL))
    except OSError:
        return
    os.remove(probe)
    raise e2e.E2eFailure(f'{folder} could not be made read-only')


def read_only_start(arguments, display, home, folder):
    """A start whose data folder takes no file says so in a box naming the
    folder and ends after OK; the backup and its record stay as they were."""
    files = {name: open(os.path.join(folder, name), 'rb').read() for name in os.listdir(folder)}
    set_read_only(folder, True)
    try:
        fresh_debug_log(home)
        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            said = 'could not be stored in your Documents Folder'
            e2e.wait_until(lambda: said in e2e.debug_log(program) and folder in e2e.debug_log(program), 60,
                           'a read-only data folder was not told of', program)
            e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 30, 'no box', program)
            e2e.close_message_box(program)
            e2e.wait_until(lambda: program.process.poll() is not None, 30,
                           'the start went on without its data folder', program)
        finally:
            program.close()
    finally:
        set_read_only(folder, False)
    kept = {name: open(os.path.join(folder, name), 'rb').read() for name in os.listdir(folder)}
    if kept != files:
        raise e2e.E2eFailure(f'the read-only start changed the data folder: {sorted(files)} -> {sorted(kept)}')


def notice_without_the_lock(arguments, workspace, display):
    """Each start tells of the backup though the lock cannot be taken, and
    standard error says why."""
    home = os.path.join(workspace, 'home-no-lock')
    folder = data_folder(home)
    os.makedirs(folder)
    project = 'no-lock.tsr'
    with open(os.path.join(folder, 'emergency_backup_0.tsr'), 'wb') as backup:
        backup.write(crash.read_bytes(crash.make_project(arguments, workspace, 'no-lock')))
    with open(os.path.join(folder, RECORD), 'w', encoding='utf-8') as record:
        record.write(f'emergency_backup_0.tsr\t{project}\n')
    read_only_start(arguments, display, home, folder)
    lock = os.path.join(folder, LOCK)
    cases = [('a folder in the lock\'s place', lambda: os.mkdir(lock), lambda: os.rmdir(lock))]
    for case, make, undo in cases:
        try:
            make()
            fresh_debug_log(home)
            program = e2e.Program(display, arguments.tessary, ['-l'], home)
            try:
                program.wait_for_window()
                try:
                    wait_for_notice(program, [project], folder)
                except e2e.E2eFailure as failure:
                    raise e2e.E2eFailure(f'with {case}: {failure}\n{program.output()}') from None
                e2e.wait_until(lambda: f'The lock {lock} could not be taken: ' in program.output(), 30,
                               f'with {case} standard error does not say why the lock could not be taken', program)
            finally:
                program.close()
        finally:
            undo()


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


def is_stopped(program):
    """Whether the program is stopped (by SIGSTOP); it must not have ended."""
    if program.process.poll() is not None:
        raise e2e.E2eFailure(f'the program ended with {program.process.returncode}\n{program.output()}')
    with open(f'/proc/{program.process.pid}/stat') as stat:
        return stat.read().rsplit(')', 1)[1].split()[0] == 'T'


def stopped_start(arguments, home, display):
    """A start that stops right before its rewritten record takes the
    record's place."""
    shim = os.path.join(os.path.dirname(os.path.abspath(arguments.make_fixture)), STOP_BEFORE_RENAME)
    if not os.path.isfile(shim):
        raise e2e.E2eFailure(f'{shim} is not built')
    # The sanitizer's runtime need not come first: the preloaded library does.
    sanitizer = ':'.join(option for option in [os.environ.get('ASAN_OPTIONS', ''), 'verify_asan_link_order=0'] if option)
    program = e2e.Program(display, arguments.tessary, ['-l'], home,
                          {'XDG_RUNTIME_DIR': os.path.join(home, 'runtime-rewriter'), 'LD_PRELOAD': shim,
                           'TESSARY_E2E_STOP_BEFORE_RENAME_ONTO': RECORD, 'ASAN_OPTIONS': sanitizer})
    try:
        e2e.wait_until(lambda: is_stopped(program), 90, 'the start did not come to put its rewritten record in place',
                       program)
    except BaseException:
        program.close()
        raise
    return program


def killed_writers_leftovers(folder):
    """What a writer killed while it wrote its lines beside the record
    leaves: the empty file that took their name and its scratch file, named
    with the writer's process id, which runs no more."""
    ended = subprocess.Popen(['true'])
    ended.wait()
    empty = os.path.join(folder, f'{ADDED}killed.txt')
    scratch = f'{empty}.~{ended.pid}-0123abcd.tmp'
    open(empty, 'w').close()
    with open(scratch, 'w') as handle:
        handle.write('emergency_backup_0.tsr\tearl')
    return [empty, scratch]


def stopped_rewrite_without_a_lock(arguments, workspace):
    home = os.path.join(workspace, 'home-stopped')
    folder = data_folder(home)
    os.makedirs(folder)
    lock = os.path.join(folder, RECORD_LOCK)
    os.mkdir(lock)
    names = ['stopped-a', 'stopped-b']
    projects = ['earlier.tsr'] + [f'white-{name}.tsr' for name in names]
    displays = [e2e.VirtualDisplay(), e2e.VirtualDisplay()]
    programs = []
    try:
        for name, display in zip(names, displays):
            programs.append(start_and_paint(arguments, workspace, display, name, home,
                                            {'XDG_RUNTIME_DIR': os.path.join(home, f'runtime-{name}')}))
        # An earlier backup, and the line of one the user deleted, which the
        # next start drops: it rewrites the record.
        with open(os.path.join(folder, 'emergency_backup_0.tsr'), 'wb') as backup:
            backup.write(crash.read_bytes(crash.make_project(arguments, workspace, 'earlier')))
        with open(os.path.join(folder, RECORD), 'w', encoding='utf-8') as record:
            record.write('emergency_backup_0.tsr\tearlier.tsr\nemergency_backup_9.tsr\tdeleted.tsr\n')
        rewriter = stopped_start(arguments, home, displays[0])
        programs.append(rewriter)
        for program in programs[:2]:
            os.kill(program.process.pid, signal.SIGTERM)
        for program in programs[:2]:
            status = crash.wait_for_end(program, 'SIGTERM')
            if status != -signal.SIGTERM:
                raise e2e.E2eFailure(f'a program ended with {status}\n{program.output()}')
        os.kill(rewriter.process.pid, signal.SIGCONT)
        # It tells of what it read.
        wait_for_notice(rewriter, projects[:1], folder)
        os.kill(rewriter.process.pid, signal.SIGTERM)
        crash.wait_for_end(rewriter, 'SIGTERM while the box showed')
    finally:
        for program in programs:
            if program.process.poll() is None:
                os.kill(program.process.pid, signal.SIGCONT)
            program.close()
        for display in displays:
            display.close()
    leftovers = killed_writers_leftovers(folder)
    fresh_debug_log(home)
    display = e2e.VirtualDisplay()
    try:
        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            program.wait_for_window()
            try:
                wait_for_notice(program, projects, folder)
            except e2e.E2eFailure as failure:
                raise e2e.E2eFailure(f'after the stopped rewrite: {failure}\nthe record: {record_lines(home)}') from None
            with open(program.log_name, errors='replace') as log:
                said = log.read().count(f'The lock {lock} could not be taken: ')
            if said != 1:
                raise e2e.E2eFailure(f'standard error says {said} times why the lock could not be taken\n'
                                     f'{program.output()}')
            left = [name for name in leftovers if os.path.exists(name)]
            if left:
                raise e2e.E2eFailure(f'what the killed writer left stays: {left}')
            if sorted(project for _, project in record_lines(home)) != sorted(projects):
                raise e2e.E2eFailure(f'the record lists {record_lines(home)}')
        finally:
            program.close()
    finally:
        display.close()


def test(arguments, workspace):
    home = os.path.join(workspace, 'home-twins')
    projects = twins_ended_at_once(arguments, workspace, home)
    two_started_at_once(arguments, workspace, home, projects)
    display = e2e.VirtualDisplay()
    try:
        sigterm_while_loading(arguments, home, projects, display)
        opened_and_saved(arguments, workspace, home, projects, display)
        many_backups(arguments, workspace, display)
        notice_without_the_lock(arguments, workspace, display)
    finally:
        display.close()
    pipe_in_the_record(arguments, workspace)
    stopped_rewrite_without_a_lock(arguments, workspace)


if __name__ == '__main__':
    e2e.run(test)
