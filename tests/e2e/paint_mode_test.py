#!/usr/bin/env python3
"""The Mode menu by its keys, on a white project with a navy outline and a red
block: "]" picks the next colour, a stroke in the start mode paints with it, F3 (Erase) takes the red block away
where the next stroke runs, and F3 once more returns to painting."""
import os
import subprocess
import time

import e2e_support as e2e
from fill_tools_test import RED, WHITE, Session


def stroke(session, start, end, steps=12):
    """A drag with the left button from one project pixel to another."""
    program = session.program
    program.xdotool('mousemove', *session.view.point(*start))
    program.xdotool('mousedown', '1')
    for i in range(1, steps + 1):
        x = round(start[0] + (end[0] - start[0]) * i / steps)
        y = round(start[1] + (end[1] - start[1]) * i / steps)
        program.xdotool('mousemove', *session.view.point(x, y))
        time.sleep(0.02)
    program.xdotool('mouseup', '1')


def press(session, key):
    session.program.xdotool('windowfocus', '--sync', session.window)
    session.program.xdotool('key', key)


def test(arguments, workspace):
    project = os.path.join(workspace, 'outlined.tsr')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, os.path.join(workspace, 'outlined.png')],
                   check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        session = Session(program, window, workspace)
        # The fixture's first colour is its white; "]" takes the next palette entry.
        press(session, 'bracketright')
        stroke(session, (34, 40), (60, 40))
        session.rest_mouse()
        painted = session.checked_pixels([(40, 40), (50, 40)], until=lambda values: WHITE not in values.values())
        paint = painted[(40, 40)]
        if paint == WHITE or painted[(50, 40)] != paint:
            raise e2e.E2eFailure(f'a stroke in the start mode left {painted} (shot{session.shots}.png)')

        press(session, 'F3')
        stroke(session, (36, 9), (50, 9))
        session.rest_mouse()
        erased = session.checked_pixels([(41, 9), (43, 9), (41, 11), (40, 40)],
                                        until=lambda values: values[(41, 9)] not in (RED, paint))
        for point in ((41, 9), (43, 9)):
            if erased[point] in (RED, paint):
                raise e2e.E2eFailure(f'after F3 the stroke over the red block left {point} at {erased[point]} '
                                     f'(shot{session.shots}.png)')
        if erased[(41, 11)] != RED or erased[(40, 40)] != paint:
            raise e2e.E2eFailure(f'the erasing stroke changed pixels off its way: {erased}')

        # The current mode chosen again returns to the mode before it.
        press(session, 'F3')
        stroke(session, (34, 44), (60, 44))
        session.expect('F3 again paints as before', {(40, 44): paint, (50, 44): paint, (41, 9): erased[(41, 9)]})
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
