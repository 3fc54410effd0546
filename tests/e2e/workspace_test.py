#!/usr/bin/env python3
"""Workspaces with a project open. The first start arranges the windows and
writes "appStateVersion"=1. With two layouts stored, dragging the preview
window's title 100 px to the left moves it and marks the Workspaces button
within a second; "Save Workspace" from the button's menu stores the new
left, and the next start puts the window there again."""
import os
import re
import subprocess
import time

import e2e_support as e2e

PREVIEW = '^Preview$'


def settings_path(home):
    return os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')


def setting(home, key):
    """The value of key in the settings file, or None."""
    path = settings_path(home)
    if not os.path.exists(path):
        return None
    with open(path) as handle:
        match = re.search(r'^' + re.escape(key) + r'=(.*)$', handle.read(), re.MULTILINE)
    return match.group(1).strip() if match else None


def add_second_layout(home):
    """Copies the stored layout 0 as a second layout named "Second"."""
    path = settings_path(home)
    with open(path) as handle:
        text = handle.read()
    copies = [line.replace('layout_0.', 'layout_1.', 1) for line in text.splitlines() if line.startswith('layout_0.')]
    copies = [re.sub(r'^layout_1\.name=.*$', 'layout_1.name=Second', line) for line in copies]
    if not copies:
        raise e2e.E2eFailure('no stored layout to copy:\n' + text)
    text = re.sub(r'^numberOfLayous=\d+$', 'numberOfLayous=2', text, flags=re.MULTILINE)
    text = text.replace('[WindowLayouts]\n', '[WindowLayouts]\n' + '\n'.join(copies) + '\n', 1)
    with open(path, 'w') as handle:
        handle.write(text)


def start(arguments, display, project, home, started):
    program = e2e.Program(display, arguments.tessary, [project], home)
    started.append(program)
    window = program.wait_for_window()
    preview = program.wait_for_window(PREVIEW)
    return program, window, preview


def drag_title(program, preview, dx):
    left, top, width, _ = e2e.window_geometry(program, preview)
    x, y = left + width // 3, top + 9
    program.xdotool('mousemove', str(x), str(y))
    program.xdotool('mousedown', '1')
    for step in range(1, 11):
        time.sleep(0.05)
        program.xdotool('mousemove', str(x + dx * step // 10), str(y))
    time.sleep(0.2)
    program.xdotool('mouseup', '1')


def button_area(program, window, path):
    """The right end of the menu bar, where the Workspaces button sits."""
    left, top, width, _ = e2e.window_geometry(program, window)
    image = program.screenshot(path)
    return image.crop((left + width - 120, top, left + width, top + 22)).tobytes()


def test(arguments, workspace):
    project = os.path.join(workspace, 'red.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'red.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    started = []
    try:
        # First start: arranged and marked as done.
        program, window, preview = start(arguments, display, project, home, started)
        e2e.wait_until(lambda: setting(home, 'appStateVersion') == '1', 20, 'appStateVersion was not written', program)
        main_left, _, main_width, _ = e2e.window_geometry(program, window)
        preview_left = e2e.window_geometry(program, preview)[0]
        if preview_left < main_left + main_width // 2:
            raise e2e.E2eFailure(f'the preview window is not in the right column: {preview_left}')
        program.close()

        add_second_layout(home)
        program, window, preview = start(arguments, display, project, home, started)
        stored_left = int(setting(home, 'layout_0.window.preview.left'))
        e2e.wait_until(lambda: e2e.window_geometry(program, preview)[0] == stored_left, 30,
                       f'the second start did not put the preview at its stored left {stored_left}', program)
        # The button compares the windows with the layout once a second: its
        # look before the drag is the one that lasts past that.
        shots = []

        def shown_button():
            shots.append(os.path.join(workspace, f'button0-{len(shots)}.png'))
            return button_area(program, window, shots[-1])
        before = e2e.unchanged_for(shown_button, 1.5, 60, 'the Workspaces button', program)
        left, top, _, _ = e2e.window_geometry(program, preview)
        drag_title(program, preview, -100)
        # The window manager may hold an edge back a little where it meets
        # another window's (openbox resists by 10 pixels); the window must
        # follow the rest of the drag.
        e2e.wait_until(lambda: left - 100 <= e2e.window_geometry(program, preview)[0] <= left - 80, 10,
                       f'the preview window did not move from {left} to {left - 100}: '
                       f'{e2e.window_geometry(program, preview)}', program)
        moved = e2e.window_geometry(program, preview)[0]
        # The comparison once a second shows the change by itself; the limit is
        # far above that second and a screenshot's time on a loaded machine.
        e2e.wait_until(lambda: button_area(program, window, os.path.join(workspace, 'button1.png')) != before, 10,
                       'the Workspaces button did not show the move by itself', program)

        # The button's menu: Reload Workspace, Save Workspace.
        main_left, main_top, main_width, _ = e2e.window_geometry(program, window)
        e2e.click_menu_title(program, main_left + main_width - 40, main_top + 10, button='3')
        program.xdotool('key', 'Down', 'Down', 'Return')
        e2e.wait_until(lambda: setting(home, 'layout_0.window.preview.left') == str(moved), 10,
                       f'Save Workspace stored {setting(home, "layout_0.window.preview.left")}, not {moved}',
                       program)
        program.close()

        # The next start restores the saved place.
        program, window, preview = start(arguments, display, project, home, started)
        e2e.wait_until(lambda: e2e.window_geometry(program, preview)[0] == moved, 10,
                       f'the restart put the preview at {e2e.window_geometry(program, preview)}, not {moved}',
                       program)
        program.close()
    finally:
        for program in started:
            program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
