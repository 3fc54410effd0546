#!/usr/bin/env python3
"""Selections, movers and transformations picked by their keys, on the white
project with a navy outline and a red block: a bucket fill inside a dragged
rectangle selection stays inside it; the layer mover drags the whole layer;
a selection around the red block, transformed by dragging its bottom-right
corner out and finished with Return, grows the block; one Ctrl+Z takes each
back."""
import os
import subprocess
import time

import e2e_support as e2e
from fill_tools_test import NAVY, RED, WHITE, Session, WorkView


def drag(session, start, end, steps=12):
    program = session.program
    program.xdotool('mousemove', *session.view.point(*start))
    program.xdotool('mousedown', '1')
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        y = start[1] + (end[1] - start[1]) * step // steps
        program.xdotool('mousemove', *session.view.point(x, y))
        time.sleep(0.03)
    program.xdotool('mouseup', '1')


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

        e2e.choose_tool(program, window, 'shortCutRectangularSelection')
        drag(session, (10, 10), (20, 20))
        e2e.choose_tool(program, window, 'shortCutPipetteTool')
        session.click(41, 9)
        e2e.choose_tool(program, window, 'shortCutFloodFill')
        session.click(15, 15)
        session.expect('a fill inside the selection',
                       {(10, 10): RED, (15, 15): RED, (20, 20): RED, (9, 9): WHITE, (22, 22): WHITE,
                        (8, 8): NAVY})
        session.undo()
        session.expect('Ctrl+Z after the fill', {(15, 15): WHITE, (10, 10): WHITE})
        # The selection goes with the next Ctrl+Z; the mover then takes the whole layer.
        session.undo()

        e2e.choose_tool(program, window, 'shortCutMovePixelSelection')
        drag(session, (41, 9), (45, 20))
        session.expect('the layer moved by (4, 11)', {(45, 20): RED, (41, 9): WHITE, (12, 19): NAVY})
        session.undo()
        session.expect('Ctrl+Z after the move', {(41, 9): RED, (45, 20): WHITE, (8, 8): NAVY})

        e2e.choose_tool(program, window, 'shortCutRectangularSelection')
        drag(session, (38, 6), (45, 13))
        e2e.choose_tool(program, window, 'miFreeTransformSelection')
        # The corner handle sits on the selection's bottom-right corner, the
        # edge between pixels (45, 13) and (46, 14).
        zoom = session.view.zoom
        corner_x, corner_y = session.view.left + 46 * zoom, session.view.top + 14 * zoom
        program.xdotool('mousemove', str(corner_x), str(corner_y))
        time.sleep(0.2)
        program.xdotool('mousedown', '1')
        for step in range(1, 8):
            program.xdotool('mousemove', str(corner_x + 4 * step), str(corner_y + 4 * step))
            time.sleep(0.05)
        program.xdotool('mouseup', '1')
        e2e.wait_for_active(program, e2e.work_window(program), 'the drag did not give the work window the keyboard')
        program.xdotool('key', 'Return')
        session.expect('the block scaled by its corner', {(41, 9): RED, (45, 13): RED, (46, 14): RED,
                                                         (50, 18): WHITE, (8, 8): NAVY})
        session.undo()
        session.expect('Ctrl+Z after the transformation', {(41, 9): RED, (45, 13): WHITE, (46, 14): WHITE})
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
