#!/usr/bin/env python3
"""What the user saves comes back. A picture, a GIF opened as an animation,
a picture with a second layer exported as a GIF, a picture that gets frames,
one that gets a layer, and new projects, each with a stroke; Save Project and
Save Copy as to names ending in ".png" write project files that end in
".tsr". Closing asks to save: Return on each proposed name writes
red-square.tsr, anim.tsr, ml.tsr and "Untitled n.tsr"; a save into a folder
that takes no file fails and the program stays open; the name of an existing
project asks before overwriting, No asks for the name again and Escape there
keeps the file and the program; with "Save Image and Animation Files where
specified" the pictures that cannot hold their frames or layers are
rewritten and saved as projects too. A second start in the same home brings
every project back by "Load previous Session", and every file holds its
stroke."""
import os
import re
import subprocess
import time

from PIL import Image

import e2e_support as e2e

SIZE = (96, 64)
WHITE = 200


def indexed(frames=1):
    """Frames of palette entry WHITE, the only white one of a palette that is
    green everywhere else: a stroke in any other entry differs."""
    palette = [0, 255, 0] * 256
    palette[WHITE * 3:WHITE * 3 + 3] = [255, 255, 255]
    images = []
    for _ in range(frames):
        image = Image.new('P', SIZE, WHITE)
        image.putpalette(palette)
        images.append(image)
    return images


def picture(workspace, name):
    path = os.path.join(workspace, name)
    indexed()[0].save(path)
    return path


def animation(workspace, name):
    path = os.path.join(workspace, name)
    first, *others = indexed(2)
    first.save(path, save_all=True, append_images=others, duration=100, optimize=False)
    return path


class Session:
    def __init__(self, arguments, program, workspace):
        self.arguments = arguments
        self.program = program
        self.workspace = workspace
        self.client = os.path.join(os.path.dirname(arguments.tessary), 'tessary-macro')
        self.window = None

    def path(self, name):
        return os.path.join(self.workspace, name)

    def macro(self, *lines):
        result = subprocess.run([self.client] + list(lines), env=self.program.env, capture_output=True, text=True,
                                timeout=60)
        return result.stdout.strip() if result.returncode == 0 else None

    def main_window(self):
        found = []
        e2e.wait_until(lambda: found.extend(e2e.visible_windows(self.program, '^Tessary - ')) or found, 30,
                       'no main window names a project', self.program)
        self.window = found[0]
        return self.window

    def title(self):
        return subprocess.run(['xdotool', 'getwindowname', self.window], env=self.program.env, capture_output=True,
                              text=True).stdout.strip()

    def wait_for_title(self, pattern, what):
        e2e.wait_for_title(self.program, self.window, pattern, what)

    def switch_to(self, position, label):
        """Makes the project at that position (from 1) current; label: what its title shows."""
        e2e.wait_until(lambda: self.macro(f'SETCURRENTPROJECT({position})') == str(position), 30,
                       f'project {position} did not become current', self.program)
        self.wait_for_title(r'^Tessary - ' + re.escape(label), f'project {position} ({label}) current')

    def keys(self, *keys):
        self.program.xdotool('windowfocus', '--sync', self.window)
        for key in keys:
            self.program.xdotool('key', key)

    def stroke(self):
        """A short stroke through the middle of the canvas; the title then
        marks the change. The pictures are of entry WHITE, new projects of
        entry 0: "]" takes the next entry when the first colour is one of them."""
        if self.macro('GETCURRENTFGCOLOR') in ('0', str(WHITE)):
            before = self.macro('GETCURRENTFGCOLOR')
            self.keys('bracketright')
            e2e.wait_until(lambda: self.macro('GETCURRENTFGCOLOR') != before, 30, '"]" took no other colour',
                           self.program)
        work = e2e.work_window(self.program)
        left, top, width, height = e2e.window_geometry(self.program, work)
        x, y = left + width // 2, top + height // 2
        self.program.xdotool('mousemove', str(x - 12), str(y - 6))
        self.program.xdotool('mousedown', '1')
        for step in range(1, 9):
            self.program.xdotool('mousemove', str(x - 12 + 3 * step), str(y - 6 + step))
            time.sleep(0.02)
        self.program.xdotool('mouseup', '1')
        self.program.xdotool('mousemove', str(left - 20), str(top - 20))
        self.wait_for_title(r'\*$', 'the stroke did not mark the project changed')

    def new_project(self):
        e2e.new_project_by_keys(self.program, self.window)
        self.wait_for_title(r'^Tessary - Untitled \d+', 'Ctrl+N and Return made no project')

    def add_layer(self):
        """Ctrl+Shift+N: a new animation layer on top, which strokes then paint."""
        self.keys('ctrl+shift+n')
        e2e.wait_until(lambda: self.macro('GETNUMBEROFLAYERS') == '2', 30, 'Ctrl+Shift+N added no layer',
                       self.program)

    def wait_for_dialog(self, title):
        e2e.wait_until(lambda: e2e.visible_windows(self.program, title), 30, f'no "{title}" dialog opened',
                       self.program)
        dialog = e2e.visible_windows(self.program, title)[0]
        self.program.xdotool('windowfocus', '--sync', dialog)
        e2e.wait_for_active(self.program, dialog, f'the "{title}" dialog did not take the keyboard')
        return dialog

    def take_proposal(self):
        """Return in the project save dialog: the name it proposes."""
        self.wait_for_dialog('^Save Project$')
        self.program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(self.program, '^Save Project$'), 30,
                       '"Save Project" did not close', self.program)

    def save_as(self, name):
        e2e.answer_file_dialog(self.program, '^Save Project$', self.path(name))

    def boxes(self):
        # A box carries the program's name alone; the main window names its project.
        return e2e.boxes_and_main_window(self.program)

    def answer_box(self, key, what):
        e2e.wait_until(self.boxes, 30, f'no box: {what}', self.program)
        self.program.xdotool('windowfocus', '--sync', self.boxes()[0])
        self.program.xdotool('key', key)
        e2e.wait_until(lambda: not self.boxes(), 30, f'the box did not close: {what}', self.program)

    def close(self, option_keys):
        """Closes the main window, answers Yes to saving the changes and
        chooses the option of the save options dialog by option_keys."""
        def main_window_active():
            self.program.xdotool('windowfocus', '--sync', self.window)
            return e2e.active_window(self.program) == self.window
        e2e.wait_until(main_window_active, 20, 'the main window did not take the focus', self.program)
        self.program.xdotool('key', 'alt+F4')
        self.answer_box('Return', 'closing asked nothing about the changes')
        self.wait_for_dialog('^Project save Options$')
        self.program.xdotool('key', *option_keys, 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(self.program, '^Project save Options$'), 30,
                       '"Project save Options" did not close', self.program)

    def still_running(self, what):
        time.sleep(1)
        if self.program.process.poll() is not None:
            raise e2e.E2eFailure(f'{what} ended the program with {self.program.process.returncode}')
        e2e.ping_hand_over(self.program, timeout=10)

    def stroke_lines(self, name):
        """The pixels of frame 1 of the top layer that differ from its top-left one."""
        reading = e2e.project_reading(self.arguments, 'read-pixels', self.path(name))
        if reading is None:
            raise e2e.E2eFailure(f'{name} does not open as a project')
        return reading.splitlines()[1:]


def first_start(session, files):
    program = session.program
    session.main_window()
    e2e.wait_until(lambda: session.macro('GETFREEPROJECT') == '6', 60, 'the five files did not open', program)
    e2e.work_window(program)

    session.switch_to(1, 'red-square.png')
    session.stroke()
    session.switch_to(2, 'anim.gif')
    session.stroke()
    # A picture of two layers exported as a GIF: "ml.gif|base.png".
    session.switch_to(3, 'base.png')
    session.add_layer()
    session.stroke()
    session.keys('alt+s')
    e2e.answer_file_dialog(program, '^Save Animation$', session.path('ml.gif'))
    e2e.confirm_export_settings(program)
    e2e.wait_for_file(program, session.path('ml.gif'), 'ml.gif exported', e2e.read_image)
    session.wait_for_title(r'^Tessary - ml\.gif\|base\.png\*$', 'the layered export names ml.gif|base.png')

    # Save Project and Save Copy as, typed with a picture's ending.
    session.new_project()
    session.stroke()
    session.keys('ctrl+s')
    session.save_as('x.png')
    session.wait_for_title(r'^Tessary - x\.png\.tsr$', 'Save Project to x.png wrote no x.png.tsr')
    session.stroke()
    left, top, _, _ = e2e.window_geometry(program, session.window)
    e2e.click_menu_title(program, left + 16, top + 9)
    program.xdotool('key', *(['Down'] * 6), 'Return')
    session.save_as('copy.png')
    e2e.wait_for_file(program, session.path('copy.png.tsr'), 'Save Copy as to copy.png wrote no copy.png.tsr')
    session.wait_for_title(r'^Tessary - x\.png\.tsr\*$', 'Save Copy as took the copy as the project')

    session.new_project()  # its proposed name taken
    session.stroke()
    session.new_project()  # saved into a folder that takes no file, then over keep.tsr
    session.stroke()

    # One save fails: the others are saved, the program stays open.
    session.close([])
    for _ in range(4):  # red-square, anim, ml and the first new project
        session.take_proposal()
    # A folder that is there but takes no file, whoever runs the test (one
    # that is not there is refused in the dialog); x.png.tsr is saved
    # without a dialog before.
    session.save_as('sealed/fresh')
    session.answer_box('Return', 'the failed save showed no error')
    session.still_running('a failed save at the close')

    # The overwrite question: No asks for the name again, Escape there keeps
    # the file and the program.
    session.close([])
    session.save_as('keep')
    e2e.wait_until(session.boxes, 30, 'saving over keep.tsr asked nothing', program)
    session.answer_box('alt+n', 'the overwrite question')
    session.wait_for_dialog('^Save Project$')
    program.xdotool('key', 'Escape')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^Save Project$'), 30,
                   '"Save Project" did not close on Escape', program)
    session.still_running('No to overwriting')
    if open(session.path('keep.tsr'), 'rb').read() != files['keep']:
        raise e2e.E2eFailure('keep.tsr was overwritten after No')

    # Pictures that cannot hold their frames or layers.
    session.switch_to(4, 'frames.png')
    session.stroke()
    if session.macro('SETFRAMECOUNT(4)') != '4':
        raise e2e.E2eFailure('SETFRAMECOUNT(4) was refused')
    session.switch_to(5, 'layers.png')
    session.add_layer()
    session.stroke()
    layers_stamp = e2e.file_stamp(session.path('layers.png'))
    session.keys('shift+s')
    e2e.confirm_export_settings(program)
    e2e.wait_for_file(program, session.path('layers.png'), 'layers.png exported', e2e.read_image,
                      before=layers_stamp)
    layers_stamp = e2e.file_stamp(session.path('layers.png'))
    session.wait_for_title(r'^Tessary - layers\.png\*$', 'a flattened export of two layers marked them saved')
    frames_stamp = e2e.file_stamp(session.path('frames.png'))

    # "Save Image and Animation Files where specified".
    session.close(['Down'])
    session.save_as('frames')
    session.save_as('layers')
    session.save_as('red-square.png')  # the new project, over the picture's own name
    e2e.wait_until(lambda: program.process.poll() is not None, 60, 'the last close did not end the program', program)
    if program.process.returncode != 0:
        raise e2e.E2eFailure(f'the program ended with {program.process.returncode}\n{program.output()}')
    for name, stamp in (('frames.png', frames_stamp), ('layers.png', layers_stamp)):
        if e2e.file_stamp(session.path(name)) == stamp:
            raise e2e.E2eFailure(f'{name} was not written at the close')


def check_files(session, files):
    untitled = [name for name in os.listdir(session.workspace) if re.fullmatch(r'Untitled \d+\.tsr', name)]
    if len(untitled) != 1:
        raise e2e.E2eFailure(f'expected one "Untitled n.tsr", found {untitled}')
    names = ['red-square.tsr', 'anim.tsr', 'ml.tsr', 'x.png.tsr', 'copy.png.tsr', untitled[0], 'frames.tsr',
             'layers.tsr', 'red-square.png.tsr']
    for name in names:
        if not session.stroke_lines(name):
            raise e2e.E2eFailure(f'{name} lacks the stroke')
    for name in ('ml.tsr', 'layers.tsr'):
        layers = e2e.project_reading(session.arguments, 'read-layers', session.path(name)).splitlines()
        if len(layers) != 2:
            raise e2e.E2eFailure(f'{name} has the layers {layers}, not two')
    delays = e2e.project_reading(session.arguments, 'read-delays', session.path('frames.tsr')).split()
    if len(delays) != 4:
        raise e2e.E2eFailure(f'frames.tsr has {len(delays)} frames, not 4')
    for name in ('red-square.png', 'keep.tsr'):
        if open(session.path(name), 'rb').read() != files[name.split('.')[0]]:
            raise e2e.E2eFailure(f'{name} was changed')
    for name in ('x.png', 'copy.png', 'red-square.png*'):
        if os.path.exists(session.path(name)):
            raise e2e.E2eFailure(f'{name} was written')
    return names


def third_button(image, window):
    """The centre of the third button of the home screen's top row ("Load
    previous Session"): the row's runs of another colour than the window's
    background under its title."""
    left, top, width, height = window
    pixels = image.load()
    background = pixels[left + 3, top + 25]
    for y in range(top + 22, top + 100):
        if any(pixels[x, y] != background for x in range(left + 3, left + width - 3)):
            break
    else:
        return None
    row = y + 8
    runs = []
    x = left + 3
    while x < left + width - 3:
        if pixels[x, row] == background:
            x += 1
            continue
        start = x
        while x < left + width - 3 and pixels[x, row] != background:
            x += 1
        runs.append((start, x))
    buttons = [run for run in runs if run[1] - run[0] > 30]
    if len(buttons) < 3:
        raise e2e.E2eFailure(f'the home screen shows the buttons {buttons}')
    return (buttons[2][0] + buttons[2][1]) // 2, row


def second_start(session, names):
    """Load previous Session on the home screen opens every project."""
    program = session.program
    program.wait_for_window()
    home = e2e.work_window(program)
    x, y = program.wait_for_screen(os.path.join(session.workspace, 'home-screen.png'),
                                   lambda image: third_button(image, e2e.window_geometry(program, home)),
                                   'the home screen\'s buttons')
    program.xdotool('mousemove', str(x), str(y))
    program.xdotool('click', '1')
    # Every project open at the end of the first start; the copy was not one.
    count = len(names) - 1
    e2e.wait_until(lambda: session.macro('GETFREEPROJECT') == str(count + 1), 60,
                   f'Load previous Session did not open the {count} projects', program)
    log = e2e.debug_log(program)
    if 'Message:' in log:
        raise e2e.E2eFailure(f'reopening the session said something:\n{log}')


def test(arguments, workspace):
    for name in ('red-square.png', 'base.png', 'frames.png', 'layers.png'):
        picture(workspace, name)
    animation(workspace, 'anim.gif')
    keep = os.path.join(workspace, 'keep.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', keep, os.path.join(workspace, 'keep-pixels.png')],
                   check=True)
    # A folder that takes no new file, whoever runs the test.
    os.symlink('/sys', os.path.join(workspace, 'sealed'))
    files = {name: open(os.path.join(workspace, name + ext), 'rb').read()
             for name, ext in (('red-square', '.png'), ('keep', '.tsr'))}

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    try:
        program = e2e.Program(display, arguments.tessary,
                              [os.path.join(workspace, name)
                               for name in ('red-square.png', 'anim.gif', 'base.png', 'frames.png', 'layers.png')],
                              home)
        try:
            first_start(Session(arguments, program, workspace), files)
        finally:
            program.close()
        names = check_files(Session(arguments, program, workspace), files)

        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            second_start(Session(arguments, program, workspace), names)
        finally:
            program.close()
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
