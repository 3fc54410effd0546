#!/usr/bin/env python3
"""Started without a file, the work window shows the home screen; a double
click on the recent project there opens it: the window's caption names it and
the project's red square shows."""
import os
import subprocess
import time

import e2e_support as e2e

RED = (255, 0, 0)


def store_recent_project(home, project):
    """The settings of a user who opened the project before."""
    folder = os.path.join(home, '.config', 'Velnara', 'Tessary 8')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'settings.ini'), 'w') as handle:
        handle.write(f'[Directories]\nAppDir={home}\nRecentFile0={project}\n\n[Presets]\ninitialAppBehaviorDefined=1\n')


def recent_projects_list(image, window):
    """The top of the recent-projects list: the first tall area of another
    colour than the home screen's background, down the left half."""
    left, top, width, height = window
    pixels = image.load()
    background = pixels[left + 5, top + 25]
    x = left + width // 2 - 40
    y = top + 25
    while y < top + height - 60:
        colour = pixels[x, y]
        if colour != background and all(pixels[x, y + dy] == colour for dy in range(60)):
            return x, y
        y += 1
    return None


def settled_geometry(program, window, timeout=20):
    """The window's place once it stayed put for a second (the first start
    arranges the windows after showing them)."""
    previous = None
    deadline = time.time() + timeout
    while True:
        current = e2e.window_geometry(program, window)
        if current == previous or time.time() > deadline:
            return current
        previous = current
        time.sleep(1.0)


def test(arguments, workspace):
    project = os.path.join(workspace, 'square.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'square.png')], check=True)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    store_recent_project(home, project)
    program = e2e.Program(display, arguments.tessary, [], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
        window = settled_geometry(program, e2e.visible_windows(program, '^Home$')[0])
        shot = program.settled_screenshot(os.path.join(workspace, 'home.png'))
        found = recent_projects_list(shot, window)
        if found is None:
            raise e2e.E2eFailure(f'no recent-projects list in the home screen at {window}\n{program.output()}')
        program.xdotool('mousemove', str(window[0] + 40), str(found[1] + 8))
        time.sleep(0.2)
        program.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Canvas : square'), 30,
                       'the double click did not open the project', program)
        opened = program.settled_screenshot(os.path.join(workspace, 'opened.png'))
        squares = [box for box in e2e.find_blocks(opened, RED) if box[2] - box[0] >= 8 and box[3] - box[1] >= 8]
        if not squares:
            raise e2e.E2eFailure(f'the opened project shows no red square\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
