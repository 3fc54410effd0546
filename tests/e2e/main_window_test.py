#!/usr/bin/env python3
"""The main window as a new user meets it: a project given on the command line
shows, a second start hands its file over and ends, Ctrl+W on a changed project
asks before closing, and the project tabs with the Home tab can be seen."""
import os
import subprocess

import e2e_support as e2e

RED = (255, 0, 0)


def keep_screenshot(image, name, workspace):
    """Screenshots stay beside the test's build output when asked for."""
    folder = os.environ.get('TESSARY_E2E_SCREENSHOTS', workspace)
    os.makedirs(folder, exist_ok=True)
    image.save(os.path.join(folder, name))


def test(arguments, workspace):
    first_folder = os.path.join(workspace, 'first')
    second_folder = os.path.join(workspace, 'second')
    os.makedirs(first_folder)
    os.makedirs(second_folder)
    project_a = os.path.join(first_folder, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project_a, os.path.join(workspace, 'a.png')], check=True)
    subprocess.run([arguments.make_fixture, 'red-square', os.path.join(second_folder, 'b.tsr'),
                    os.path.join(workspace, 'b.png')], check=True)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project_a], home)
    try:
        window = program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - a\.tsr'), 30, 'a.tsr did not become the current project',
                   program)
        shot = program.settled_screenshot(os.path.join(workspace, 'a.png.screen.png'))
        if not e2e.find_blocks(shot, RED):
            raise e2e.E2eFailure(f'the red square of a.tsr is not on screen\n{program.output()}')
        keep_screenshot(shot, 'main-window-one-project.png', workspace)

        # A second start from another folder with a relative name hands it over and ends.
        second = subprocess.run([arguments.tessary, 'b.tsr'], cwd=second_folder, env=program.env,
                                capture_output=True, text=True, timeout=30)
        if second.returncode != 0:
            raise e2e.E2eFailure(f'the second start ended with {second.returncode}: {second.stderr}')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - b\.tsr'), 30, 'b.tsr did not open in the running window',
                   program)

        # The Home tab: View > Show Home Screen (the menu's first item).
        e2e.open_view_menu(program, window)
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'Show Home Screen did not show the Home tab',
                       program)
        keep_screenshot(program.settled_screenshot(os.path.join(workspace, 'home.png')),
                        'main-window-two-projects-and-home.png', workspace)

        # Closing the Home tab makes the first project current; change it and
        # Ctrl+W asks before closing.
        e2e.open_view_menu(program, window)
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - a\.tsr'), 30, 'closing the Home tab did not show a.tsr',
                   program)
        shot = program.settled_screenshot(os.path.join(workspace, 'a-again.png'))
        blocks = e2e.find_blocks(shot, RED)
        if not blocks:
            raise e2e.E2eFailure('the red square of a.tsr is not on screen')
        left, top, right, bottom = blocks[0]
        # A click with the freehand tool paints into the white beside the square.
        program.xdotool('mousemove', str(right + 20), str((top + bottom) // 2))
        program.xdotool('click', '1')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - a\.tsr\*'), 30, 'the click did not change a.tsr', program)
        # The question is a box titled with the program's name alone.
        if e2e.visible_windows(program, '^Tessary$'):
            raise e2e.E2eFailure('a message box is open before Ctrl+W')
        program.xdotool('key', 'ctrl+w')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Tessary$'), 30, 'Ctrl+W on a changed project asked nothing',
                   program)
        program.xdotool('windowfocus', '--sync', e2e.visible_windows(program, '^Tessary$')[0])
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Tessary$'), 30, 'Escape did not close the question',
                       program)
        if not e2e.visible_windows(program, r'^Tessary - a\.tsr\*'):
            raise e2e.E2eFailure('cancelling the question closed a.tsr anyway')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
