#!/usr/bin/env python3
"""A picture handed over by a second start opens as a new untitled project
that keeps the picture as its image file: Save Image (Shift+S) writes the
picture back without asking, never a project over it."""
import os
import subprocess

from PIL import Image

import e2e_support as e2e


def format_and_size(path):
    with Image.open(path) as image:
        image.load()
        return image.format, image.size


def test(arguments, workspace):
    project_a = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project_a, os.path.join(workspace, 'a.png')], check=True)
    pictures = os.path.join(workspace, 'pictures')
    os.makedirs(pictures)
    picture = os.path.join(pictures, 'sprite.png')
    sprite = Image.new('P', (24, 16), 1)
    sprite.putpalette([0, 0, 0, 0, 0, 255] + [0] * (3 * 254))
    sprite.save(picture)
    written = e2e.file_stamp(picture)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project_a], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'a\.tsr'), 30, 'a.tsr did not open', program)

        second = subprocess.run([arguments.tessary, 'sprite.png'], cwd=pictures, env=program.env,
                                capture_output=True, text=True, timeout=30)
        if second.returncode != 0:
            raise e2e.E2eFailure(f'the second start ended with {second.returncode}: {second.stderr}')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'sprite\.png'), 30,
                       'sprite.png did not open in the running window', program)

        program.xdotool('windowfocus', '--sync', e2e.visible_windows(program, r'^Tessary - .*sprite\.png')[0])
        program.xdotool('key', 'shift+s')
        # Still a picture of its size, not a project file under its name.
        saved_format, saved_size = e2e.wait_for_file(
            program, picture, 'Save Image writing the picture back',
            format_and_size, before=written)
        if e2e.visible_windows(program, '^Save Image$'):
            raise e2e.E2eFailure('Save Image asked for a file although the picture has one')
        if saved_format != 'PNG' or saved_size != (24, 16):
            raise e2e.E2eFailure(f'sprite.png became {saved_format} {saved_size}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
