#!/usr/bin/env python3
"""The crop tool picked by its key: a drag over 20 x 10 pixels of the
64 x 48 project and Return crop the canvas, which Ctrl+S saves; one Ctrl+Z
brings the whole canvas back, which the next Ctrl+S saves."""
import os
import subprocess
import time

import e2e_support as e2e

WHITE = (255, 255, 255)
WIDTH, HEIGHT, ZOOM = 64, 48, 8


def stored_size(arguments, project):
    return e2e.project_reading(arguments, 'read-size', project)


def save_and_expect(program, window, arguments, project, expected):
    before = os.path.getmtime(project)
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+s')
    e2e.wait_until(lambda: os.path.getmtime(project) != before and stored_size(arguments, project) == expected, 30,
                   f'after Ctrl+S the file holds a canvas of {stored_size(arguments, project)}, not {expected}',
                   program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(workspace, 'white.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        areas = e2e.project_areas(program.settled_screenshot(os.path.join(workspace, 'start.png')), WHITE, WIDTH,
                                  HEIGHT, ZOOM)
        if len(areas) != 1:
            raise e2e.E2eFailure(f'expected one white 512 x 384 work view area, found {areas}')
        left, top = areas[0][:2]

        def point(x, y):
            return str(left + x * ZOOM + ZOOM // 2), str(top + y * ZOOM + ZOOM // 2)

        e2e.choose_tool(program, window, 'miCrop')
        program.xdotool('mousemove', *point(10, 10))
        program.xdotool('mousedown', '1')
        for step in range(1, 11):
            program.xdotool('mousemove', *point(10 + 19 * step // 10, 10 + 9 * step // 10))
            time.sleep(0.03)
        program.xdotool('mouseup', '1')
        program.xdotool('mousemove', str(left - 20), str(top - 20))
        e2e.wait_for_active(program, e2e.work_window(program), 'the drag did not give the work window the keyboard')
        program.xdotool('key', 'Return')
        save_and_expect(program, window, arguments, project, '20 10')

        program.xdotool('key', 'ctrl+z')
        save_and_expect(program, window, arguments, project, f'{WIDTH} {HEIGHT}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
