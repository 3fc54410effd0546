#!/usr/bin/env python3
"""A frame delay typed into the lower control panel and saved with Ctrl+S is
what the project file holds afterwards: once while the field still has the
focus, once after leaving it (which records the change as an undo step)."""
import os
import subprocess
import time

import e2e_support as e2e

# The colour of input fields in the program's visual style.
FIELD_BASE = (30, 30, 32)
# The fixture's frames start with the delay every new project gets.
FIXTURE_DELAY = '40'


def stored_delays(arguments, project):
    """The frame delays the project reader finds in the file, or None while it cannot read it."""
    return e2e.project_reading(arguments, 'read-delays', project)


def find_delay_field(program, window, workspace, timeout=20):
    """The centre of the delay field: the lowest input box of the window's
    bottom strip (a tool window above the strip may show an input box of its
    own in it). The tool windows settle into their places during the
    deferred start-up, so the strip is looked at until it shows the field."""
    deadline = time.time() + timeout
    while True:
        left, top, width, height = e2e.window_geometry(program, window)
        shot = program.settled_screenshot(os.path.join(workspace, 'window.png'))
        strip = shot.crop((left, top + height - 120, left + width, top + height))
        fields = [box for box in e2e.find_blocks(strip, FIELD_BASE)
                  if 30 <= box[2] - box[0] <= 200 and 12 <= box[3] - box[1] <= 40]
        lowest = [box for box in fields if fields and box[1] == max(field[1] for field in fields)]
        if len(lowest) == 1:
            break
        if time.time() > deadline:
            raise e2e.E2eFailure(f'expected one delay field at the bottom of the window, found {fields}')
        time.sleep(0.5)
    field_left, field_top, field_right, field_bottom = lowest[0]
    return left + (field_left + field_right) // 2, top + height - 120 + (field_top + field_bottom) // 2


def type_delay(program, window, field, text):
    program.xdotool('mousemove', str(field[0]), str(field[1]))
    program.xdotool('click', '1')
    e2e.wait_for_active(program, window, 'a click on the delay field did not give the main window the keyboard')
    program.xdotool('key', 'ctrl+a')
    program.xdotool('type', '--delay', '50', text)


def expect_stored(arguments, project, expected, program):
    """Waits for the saved file to hold the delays (the save may still be writing it)."""
    e2e.wait_for_reading(arguments, 'read-delays', project, expected, 'after Ctrl+S a.tsr holds delays', program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'a.png')], check=True)
    if stored_delays(arguments, project) != FIXTURE_DELAY:
        raise e2e.E2eFailure(f'the fixture holds delays {stored_delays(arguments, project)!r}')

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - a\.tsr'), 30, 'a.tsr did not become the current project',
                   program)
        window = e2e.visible_windows(program, r'^Tessary - a\.tsr')[0]
        field = find_delay_field(program, window, workspace)

        # Typed and saved while the field still has the focus.
        type_delay(program, window, field, '120')
        program.xdotool('key', 'ctrl+s')
        expect_stored(arguments, project, '120', program)

        # Typed, left with Tab (one undo step, the project marked changed), saved.
        type_delay(program, window, field, '250')
        program.xdotool('key', 'Tab')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - a\.tsr\*'), 30, 'leaving the delay field changed nothing',
                   program)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_until(lambda: not e2e.visible_windows(program, r'^Tessary - a\.tsr\*'), 30, 'Ctrl+S left a.tsr marked changed',
                   program)
        expect_stored(arguments, project, '250', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
