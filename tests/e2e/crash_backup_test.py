#!/usr/bin/env python3
"""A crash or the end of the session keeps the unsaved work: a stroke painted
and not saved, then a fatal signal, SIGTERM (what log-out and kill send) or
the end of the X server (a log-out that closes the display first); the
program ends (by the signal it got), and the emergency backup it leaves in
the user data folder holds the stroke."""
import os
import signal
import subprocess
import time

import e2e_support as e2e

WHITE = (255, 255, 255)
GREEN = (0, 255, 0)
WIDTH, HEIGHT = 64, 48
ZOOM = 8
STROKE = ((10, 10), (50, 30))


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


def find_backup(home):
    for folder, _, names in os.walk(home):
        if 'emergency_backup_0.tsr' in names:
            return os.path.join(folder, 'emergency_backup_0.tsr')
    return None


def end_with(arguments, workspace, display, name, ending, expected_status):
    """Paints a stroke in a project, ends the program by ending(program) and
    checks the backup it leaves."""
    project = os.path.join(workspace, f'white-{name}.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, f'white-{name}.png')],
                   check=True)
    home = os.path.join(workspace, f'home-{name}')
    os.makedirs(home)
    untouched = e2e.project_reading(arguments, 'read-pixels', project)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        work = work_view(program.settled_screenshot(os.path.join(workspace, f'{name}-start.png')))
        paint_stroke(program, work)
        e2e.wait_until(lambda: shows_stroke(program, os.path.join(workspace, f'{name}-stroke.png'), work), 20,
                       'the stroke did not show', program)
        ending(program)
        try:
            status = program.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise e2e.E2eFailure(f'{name} did not end the program\n{program.output()}')
        if expected_status is not None and status != expected_status:
            raise e2e.E2eFailure(f'after {name} the program ended with {status}\n{program.output()}')
        backup = find_backup(home)
        if backup is None:
            raise e2e.E2eFailure(f'{name} left no emergency backup\n{program.output()}')
        reading = e2e.project_reading(arguments, 'read-pixels', backup)
        if reading is None:
            raise e2e.E2eFailure(f'the backup after {name} does not open')
        painted = {tuple(int(v) for v in line.split()[:2]) for line in reading.splitlines()[1:]}
        for point in STROKE + ((30, 20),):
            if point not in painted:
                raise e2e.E2eFailure(f'the backup after {name} lacks the stroke at {point}: {reading[:400]}')
        if e2e.project_reading(arguments, 'read-pixels', project) != untouched:
            raise e2e.E2eFailure('the project file itself was written')
    finally:
        program.close()


def test(arguments, workspace):
    display = e2e.VirtualDisplay()
    try:
        for signal_number in (signal.SIGSEGV, signal.SIGABRT, signal.SIGTERM):
            end_with(arguments, workspace, display, signal.Signals(signal_number).name,
                     lambda program, number=signal_number: os.kill(program.process.pid, number), -signal_number)
    finally:
        display.close()
    # A display of its own, which the test ends under the program.
    display = e2e.VirtualDisplay()
    try:
        end_with(arguments, workspace, display, 'X-server-end', lambda program: display.server.kill(), None)
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
