#!/usr/bin/env python3
"""Animations and images in and out as a user does it: Alt+L opens walk.gif
(5 frames), frames 2 and 3 are deleted and Alt+S writes the 3 left back
unasked; Append Animation (File > Animation) adds walk2.gif, Alt+S writes 5,
Undo and Alt+S 3 again; Shift+S saves frame 3 as a PNG; a new layer and
Ctrl+S give a project of 2 layers and 3 frames. Then Ctrl+Shift+L opens an
indexed PNG, which is scrolled left, rotated 90 degrees clockwise through the
Frame menu and saved back with Shift+S."""
import os
import re
import subprocess
import zipfile

import e2e_support as e2e

COLOURS = ['red', 'lime', 'blue', 'yellow', 'magenta']


def magick(*arguments):
    result = subprocess.run(list(arguments), capture_output=True, text=True, timeout=60)
    if result.returncode not in (0, 1):
        raise e2e.E2eFailure(f'{" ".join(arguments)} failed: {result.stderr.strip()}')
    return result


def frame_count(path):
    return len(magick('identify', path).stdout.strip().splitlines())


def differing_pixels(first, second):
    """compare -metric AE: the number of pixels that differ."""
    result = magick('compare', '-metric', 'AE', first, second, 'null:')
    return float(result.stderr.split()[0])


def split_frames(gif, prefix):
    magick('convert', gif, '-coalesce', prefix + '-%d.png')
    return [f'{prefix}-{index}.png' for index in range(frame_count(gif))]


def make_sources(workspace):
    frames = []
    for index, colour in enumerate(COLOURS):
        frame = os.path.join(workspace, f'src-{index + 1}.png')
        magick('convert', '-size', '32x24', f'xc:{colour}', '-fill', 'white', '-draw',
               f'rectangle {2 + index * 5},3 {5 + index * 5},9', frame)
        frames.append(frame)
    walk = os.path.join(workspace, 'walk.gif')
    magick('convert', '-delay', '10', *frames, walk)
    walk2 = os.path.join(workspace, 'walk2.gif')
    magick('convert', '-delay', '10', '-size', '32x24', 'xc:cyan', 'xc:orange', walk2)
    picture = os.path.join(workspace, 'picture.png')
    magick('convert', '-size', '32x24', 'xc:navy', '-fill', 'yellow', '-draw', 'rectangle 3,2 10,8',
           '-fill', 'red', '-draw', 'point 0,0', 'PNG8:' + picture)
    expected = os.path.join(workspace, 'picture-expected.png')
    magick('convert', picture, '-roll', '-1+0', '-rotate', '90', expected)
    return frames, walk, walk2, picture, expected


class Session:
    def __init__(self, program, window, workspace):
        self.program = program
        self.window = window
        self.workspace = workspace

    def keys(self, *keys):
        self.program.xdotool('windowfocus', '--sync', self.window)
        for key in keys:
            self.program.xdotool('key', key)

    def open_file(self, title, path):
        """Answers the dialog with path and waits for the main window to name the file."""
        e2e.answer_file_dialog(self.program, title, path)
        e2e.wait_for_title(self.program, self.window, re.escape(os.path.basename(path)), f'"{title}" {path}')

    def wait_for_rewrite(self, path, before, frames):
        """Waits for the file written anew with that many frames; its new stamp."""
        def read(name):
            found = frame_count(name)
            if found != frames:
                raise e2e.E2eFailure(f'has {found} frames')
        e2e.wait_for_file(self.program, path, f'{os.path.basename(path)} rewritten with {frames} frames', read,
                          before=before)
        return e2e.file_stamp(path)

    def append_through_file_menu(self, path):
        left, top, _, _ = e2e.window_geometry(self.program, self.window)
        e2e.click_menu_title(self.program, left + 18, top + 9)
        e2e.press_for_popup(self.program, 'a', 'File > Animation')
        # Up and Down land on the first item whether or not the submenu
        # opened with it highlighted.
        self.program.xdotool('key', 'Up', 'Down', 'Return')
        e2e.answer_file_dialog(self.program, 'Append Animation', path)


def check_same(actual, expected, what):
    differing = differing_pixels(actual, expected)
    if differing != 0:
        raise e2e.E2eFailure(f'{what}: {differing:.0f} pixels differ')


def check_walk_frames(walk, sources, workspace, prefix):
    frames = split_frames(walk, os.path.join(workspace, prefix))
    for frame, source in zip(frames, sources):
        check_same(frame, source, f'{prefix}: {os.path.basename(frame)} against {os.path.basename(source)}')


def layer_count(project):
    with zipfile.ZipFile(project) as archive:
        for name in archive.namelist():
            found = re.search(rb'layerCount=(\d+)', archive.read(name))
            if found:
                return int(found.group(1))
    raise e2e.E2eFailure('the project file names no layer count')


def test(arguments, workspace):
    sources, walk, walk2, picture, expected = make_sources(workspace)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [], home)
    try:
        window = program.wait_for_window()
        session = Session(program, window, workspace)
        e2e.work_window(program)

        session.keys('alt+l')
        session.open_file('Open Animation', walk)
        stamp = e2e.file_stamp(walk)
        session.keys('shift+1', '2', 'ctrl+Delete', 'shift+1', '2', 'ctrl+Delete', 'alt+s')
        stamp = session.wait_for_rewrite(walk, stamp, 3)
        check_walk_frames(walk, [sources[0], sources[3], sources[4]], workspace, 'deleted')

        session.append_through_file_menu(walk2)
        # walk2.gif brings another palette: the layer's shared palette ends, with a warning.
        e2e.wait_until(lambda: len(e2e.visible_windows(program, 'Tessary')) > 1, 20,
                       'no warning about the shared palette', program)
        e2e.close_message_box(program)
        e2e.wait_until(lambda: len(e2e.visible_windows(program, 'Tessary')) == 1, 20,
                       'Return left the warning about the shared palette open', program)
        session.keys('alt+s')
        stamp = session.wait_for_rewrite(walk, stamp, 5)
        session.keys('ctrl+z', 'alt+s')
        stamp = session.wait_for_rewrite(walk, stamp, 3)

        frame_png = os.path.join(workspace, 'frame.png')
        session.keys('shift+2', 'shift+s')
        e2e.answer_file_dialog(program, 'Save Image', frame_png)
        # Two layers: the first export asks how to flatten them.
        e2e.confirm_export_settings(program)
        e2e.wait_for_file(program, frame_png, 'frame 3 saved as an image', e2e.read_image)
        check_same(frame_png, sources[4], 'frame 3 saved as an image')

        project = os.path.join(workspace, 'walk.tsr')
        session.keys('ctrl+shift+n', 'ctrl+s')
        e2e.answer_file_dialog(program, 'Save Project', project)
        frames = e2e.wait_for_file(
            program, project, 'the saved project',
            lambda name: subprocess.run([arguments.make_fixture, 'read-delays', name], capture_output=True,
                                        text=True, check=True).stdout.split())
        if len(frames) != 3 or layer_count(project) != 2:
            raise e2e.E2eFailure(f'the project has {layer_count(project)} layers and {len(frames)} frames, '
                                 'not 2 and 3')

        session.keys('ctrl+shift+l')
        session.open_file('Open Image', picture)
        stamp = e2e.file_stamp(picture)
        session.keys('ctrl+alt+1')
        # Frame > Rotate Canvas (third from the end) > 90° CW (second).
        e2e.press_for_popup(program, 'alt+r', 'Alt+R (Frame)')
        program.xdotool('key', 'Up', 'Up', 'Up')
        e2e.press_for_popup(program, 'Right', 'Right on Frame > Rotate Canvas')
        program.xdotool('key', 'Down', 'Return')
        session.keys('shift+s')
        e2e.wait_for_file(program, picture, 'Shift+S rewriting the PNG', e2e.read_image, before=stamp)
        check_same(picture, expected, 'the scrolled and rotated PNG')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
