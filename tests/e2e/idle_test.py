#!/usr/bin/env python3
"""A program left alone sleeps: on the home screen, with a project open, and
with a message box open (a loop of its own inside the program's), its
interface thread wakes at most five times a second over 10 seconds, it uses
next to no processor time, and it still answers at once when asked.

The wakes are what the program decides (its timers); the processor time a
wake costs is the machine's pace, several times more on a loaded machine, so
that time only has to stay far below what a thread that never sleeps takes."""
import os
import subprocess
import time

import e2e_support as e2e

MEASURED_SECONDS = 10
MOST_WAKES = 5 * MEASURED_SECONDS
MOST_CPU_SECONDS = 0.1 * MEASURED_SECONDS
SETTLED_SECONDS = 2


def interface_wakes(pid):
    """How often the interface thread has gone to sleep and woken again so far."""
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            if line.startswith('voluntary_ctxt_switches:'):
                return int(line.split()[1])
    raise e2e.E2eFailure(f'no wake count for {pid}')


def idle_cpu(program, what):
    """Waits for the program to settle (for two seconds it wakes no more than
    it may while idle), then measures it while nothing happens."""
    pid = program.process.pid
    readings = []

    def settled():
        readings.append((time.time(), interface_wakes(pid)))
        now, wakes = readings[-1]
        earlier = [reading for reading in readings if now - reading[0] >= SETTLED_SECONDS]
        return bool(earlier) and (wakes - earlier[-1][1]) / (now - earlier[-1][0]) < MOST_WAKES / MEASURED_SECONDS
    e2e.wait_until(settled, 60, f'{what}, the program did not settle', program)
    wakes_before, cpu_before = interface_wakes(pid), e2e.cpu_seconds(pid)
    time.sleep(MEASURED_SECONDS)
    wakes, used = interface_wakes(pid) - wakes_before, e2e.cpu_seconds(pid) - cpu_before
    print(f'{what}: {wakes} wakes and {used:.2f} s of processor time in {MEASURED_SECONDS} s')
    if wakes > MOST_WAKES or used >= MOST_CPU_SECONDS:
        raise e2e.E2eFailure(f'idle {what}, the program woke {wakes} times (at most {MOST_WAKES}) and used '
                             f'{used:.2f} s of processor time (at most {MOST_CPU_SECONDS:.2f} s) in '
                             f'{MEASURED_SECONDS} s\n{program.output()}')
    e2e.ping_hand_over(program)


def hand_over(arguments, program, name):
    second = subprocess.run([arguments.tessary, name], env=program.env, capture_output=True, text=True, timeout=30)
    if second.returncode != 0:
        raise e2e.E2eFailure(f'the second start with {name} ended with {second.returncode}: {second.stderr}')


def test(arguments, workspace):
    project = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'a.png')], check=True)
    folder = os.path.join(workspace, 'not-a-picture.png')
    os.makedirs(folder)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
        idle_cpu(program, 'on the home screen')

        hand_over(arguments, program, project)
        e2e.wait_until(lambda: e2e.visible_windows(program, r'a\.tsr'), 30, 'a.tsr did not open', program)
        idle_cpu(program, 'with a project open')

        # A folder cannot be opened: the error box stays open while measured.
        hand_over(arguments, program, folder)
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Tessary$'), 30, 'no error box for the folder', program)
        idle_cpu(program, 'with a message box open')
        if not e2e.visible_windows(program, '^Tessary$'):
            raise e2e.E2eFailure('the error box went away on its own')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
