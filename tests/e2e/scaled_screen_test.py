#!/usr/bin/env python3
"""At QT_SCALE_FACTOR=2 on a 1600 x 1000 screen every window of the program,
frame included (a maximised one without), lies inside the area windows may
use (_NET_WORKAREA), under
openbox and under icewm (whose task bar takes the bottom): on a first start,
and on a start that applies the layout a start at scale 1 stored for the
larger screen."""
import os
import subprocess
import time

import e2e_support as e2e

SCREEN = (1600, 1000)
PROJECT_TITLE = r'^Tessary - white\.tsr'


def maximised(program, window):
    return 'MAXIMIZED' in e2e.window_property(program.env, '_NET_WM_STATE', window)


def outside(program):
    """The windows that reach past the work area: with their frames, or the
    window alone where the manager maximised it (icewm puts a maximised
    window's borders past the screen's edges)."""
    area_left, area_top, area_width, area_height = e2e.work_area(program)
    found = []
    for window in e2e.program_windows(program):
        if maximised(program, window):
            left, top, width, height = e2e.window_geometry(program, window)
        else:
            left, top, width, height = e2e.frame_geometry(program, window)
        if left < area_left or top < area_top or left + width > area_left + area_width \
                or top + height > area_top + area_height:
            found.append(f'{program.xdotool("getwindowname", window)!r} at {left}, {top} {width} x {height}')
    return found


def arrangement(program):
    """Each visible window of the program with its frame's place and size and its state."""
    found = []
    for window in sorted(e2e.program_windows(program)):
        try:
            found.append((window, e2e.frame_geometry(program, window),
                          e2e.window_property(program.env, '_NET_WM_STATE', window)))
        except e2e.E2eFailure:
            found.append((window, 'gone'))
    return found


def start(display, arguments, project, home, scale):
    program = e2e.Program(display, arguments.tessary, [project], home, {'QT_SCALE_FACTOR': str(scale)})
    e2e.wait_until(lambda: e2e.visible_windows(program, PROJECT_TITLE), 60, 'the project did not open', program)
    e2e.work_window(program)
    e2e.wait_until(lambda: e2e.visible_windows(program, '^Preview$'), 30, 'no preview window appeared', program)
    # The layout and the window manager's maximising have settled once no
    # window appears, moves or changes its state for a while.
    e2e.unchanged_for(lambda: arrangement(program), 1.5, 60, 'the windows after the start', program)
    return program


def quit_program(program):
    program.xdotool('windowfocus', '--sync', e2e.visible_windows(program, PROJECT_TITLE)[0])
    program.xdotool('key', 'alt+F4')
    e2e.wait_until(lambda: program.process.poll() is not None, 30, 'Alt+F4 left the program running', program)


def expect_inside(program, manager, what):
    deadline = time.time() + 30
    while True:
        found = outside(program)
        if not found:
            return
        if time.time() > deadline:
            raise e2e.E2eFailure(f'under {manager}, {what}, at scale 2 these windows reach past the work area '
                                 f'{e2e.work_area(program)}: {found}\n{program.output()}')
        time.sleep(0.5)


def run_under(manager, arguments, workspace):
    folder = os.path.join(workspace, manager)
    os.makedirs(folder)
    project = os.path.join(folder, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(folder, 'white.png')], check=True)
    display = e2e.VirtualDisplay(*SCREEN, window_manager=manager)
    programs = []
    try:
        fresh = os.path.join(folder, 'fresh')
        os.makedirs(fresh)
        programs.append(start(display, arguments, project, fresh, 2))
        expect_inside(programs[-1], manager, 'on a first start')
        quit_program(programs[-1])

        stored = os.path.join(folder, 'stored')
        os.makedirs(stored)
        programs.append(start(display, arguments, project, stored, 1))
        quit_program(programs[-1])
        programs.append(start(display, arguments, project, stored, 2))
        expect_inside(programs[-1], manager, 'with the layout stored at scale 1')
    finally:
        for program in programs:
            program.close()
        display.close()


def test(arguments, workspace):
    for manager in e2e.WINDOW_MANAGERS:
        run_under(manager, arguments, workspace)


if __name__ == '__main__':
    e2e.run(test)
