"""File > Exit (Alt+F4) with an unchanged project open ends the program,
tool windows and all."""
import os
import subprocess
import time

import e2e_support as e2e


def test(arguments, workspace):
    project = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'a.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'a\.tsr'), 30, 'a.tsr did not become the current project',
                       program)
        window = e2e.visible_windows(program, r'a\.tsr')[0]
        e2e.work_window(program)
        # The window manager closes the window that has the focus: the main
        # window must have it when the key goes (a busy machine may still be
        # placing the tool windows).
        def main_window_active():
            program.xdotool('windowfocus', '--sync', window)
            return e2e.active_window(program) == window
        e2e.wait_until(main_window_active, 20, 'the main window did not take the focus', program)
        program.xdotool('key', 'alt+F4')
        deadline = time.time() + 20
        while program.process.poll() is None:
            if time.time() > deadline:
                raise e2e.E2eFailure(f'Exit left the program running\n{program.output()}')
            time.sleep(0.2)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
