#!/usr/bin/env python3
"""Shape, pickup and spray tools picked by their keys, in the red the
pipette takes from the fixture's red block: a rectangle, a filled oval and a
line by drag, a brush grabbed from the red block and stamped, a spray
stroke; one Ctrl+Z takes each back."""
import os
import subprocess

import e2e_support as e2e
from fill_tools_test import RED, WHITE, Session
from selection_tools_test import drag


def non_white(session, image, box):
    left, top, right, bottom = box
    return [(x, y) for y in range(top, bottom) for x in range(left, right)
            if session.view.pixel(image, x, y) != WHITE]


def wait_for_paint(session, box, accepted, what):
    """The project pixels in box that are not white, once accepted(pixels)
    holds: a busy program may show the paint late."""
    def reading(image):
        changed = non_white(session, image, box)
        if not accepted(changed):
            raise e2e.E2eFailure(f'{len(changed)} pixels are not white')
        return changed
    session.rest_mouse()
    session.shots += 1
    return session.program.wait_for_screen(os.path.join(session.workspace, f'shot{session.shots}.png'), reading,
                                           what)


def test(arguments, workspace):
    project = os.path.join(workspace, 'outlined.tsr')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, os.path.join(workspace, 'outlined.png')],
                   check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        session = Session(program, window, workspace)
        e2e.choose_tool(program, window, 'shortCutPipetteTool')
        session.click(41, 9)

        e2e.choose_tool(program, window, 'shortCutDrawRectangle')
        drag(session, (34, 14), (44, 20))
        session.expect('the dragged rectangle', {(34, 14): RED, (44, 20): RED, (39, 14): RED, (34, 17): RED,
                                                 (39, 17): WHITE, (45, 21): WHITE})
        session.undo()
        session.expect('Ctrl+Z after the rectangle', {(34, 14): WHITE, (44, 20): WHITE})

        e2e.choose_tool(program, window, 'shortCutDrawFilledOval')
        drag(session, (34, 24), (54, 40))
        session.expect('the dragged filled oval', {(44, 32): RED, (38, 32): RED, (44, 26): RED, (34, 24): WHITE,
                                                   (54, 40): WHITE})
        session.undo()
        session.expect('Ctrl+Z after the oval', {(44, 32): WHITE})

        e2e.choose_tool(program, window, 'shortCutDrawLine')
        drag(session, (30, 44), (60, 44))
        session.expect('the dragged line', {(30, 44): RED, (45, 44): RED, (60, 44): RED, (45, 43): WHITE,
                                            (45, 45): WHITE})
        session.undo()
        session.expect('Ctrl+Z after the line', {(45, 44): WHITE})

        # The red block becomes the brush; the tool goes back to drawing, so a click stamps it.
        e2e.choose_tool(program, window, 'shortCutPickBrushRectangleSelection')
        drag(session, (40, 8), (43, 11), steps=6)
        session.click(50, 30)
        session.expect('the stamped brush', {(50, 30): RED, (41, 9): RED})
        wait_for_paint(session, (44, 24, 58, 37), lambda changed: 4 <= len(changed) <= 16,
                       'the stamp of the grabbed 4 x 4 brush')
        session.undo()
        session.expect('Ctrl+Z after the stamp', {(50, 30): WHITE, (41, 9): RED})

        e2e.choose_tool(program, window, 'shortCutAirBrush')
        drag(session, (15, 38), (22, 42), steps=20)
        area = (4, 30, 34, 48)
        wait_for_paint(session, area, lambda changed: changed, 'the spray stroke')
        session.undo()
        wait_for_paint(session, area, lambda changed: not changed, 'Ctrl+Z after the spray stroke')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
