#!/usr/bin/env python3
"""The program names each project as its tab does, and a close that stops
says why. Three pictures, red-square.png, sheet.png and one of a name of 255
bytes. sheet.png gets a layer and a second frame: on either frame the title
names it as Ctrl+W's question does, its tab's name. Ctrl+W on sheet.png and
the close of the program name "Project sheet.png" and "Project
red-square.png". With "Save Image and Animation Files where specified,
otherwise ask" the picture of two layers and two frames is written, the close
stops, and a box names the project, its file, its Layers and its Frames.
Closing it by Ctrl+W as a project then: a blank name and a missing folder are
refused with a word and asked again, No to overwriting keep.tsr asks again,
and a name of 255 bytes writes that project of two layers and two frames. The
long-named picture, whose only change is a brush in the project's brush
container, is written at the next close over its name of 255 bytes, and the
close stops with a box naming its Brushes; No to saving then ends the program."""
import os
import re
import subprocess

from PIL import Image

import e2e_support as e2e
from closing_saves_test import Session

SIZE = (96, 64)
ENTRY = 200
WARM = (0xE0, 0xA0, 0x70)
PINK = (0xFF, 0xCC, 0xCC)
# Names as long as the file system takes (255 bytes).
LONG_PICTURE = 'p' * 251 + '.png'
LONG_PROJECT = 'n' * 251  # the save adds ".tsr"
CONTAINER = r'^Brush Container$'


def picture(workspace, name, colour):
    """A picture of entry ENTRY in that colour; every other entry is green."""
    palette = [0, 255, 0] * 256
    palette[ENTRY * 3:ENTRY * 3 + 3] = list(colour)
    image = Image.new('P', SIZE, ENTRY)
    image.putpalette(palette)
    path = os.path.join(workspace, name)
    image.save(path)
    return path


def messages(program):
    """The texts of the message boxes shown so far, from the debug log: its
    entries start with their time, a box's text may take several lines."""
    entries = re.split(r'^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d,\d{3} ', e2e.debug_log(program), flags=re.M)
    return [entry[len('Message: '):].rstrip('\r\n') for entry in entries if entry.startswith('Message: ')]


def wait_for_message(program, count, what):
    e2e.wait_until(lambda: len(messages(program)) > count, 30, f'no box: {what}', program)
    return messages(program)[count]


def title_names_as_tab(session, program, what):
    """Ctrl+W's question names the project by its tab's name; the title must
    name it so too. Escape keeps the project open."""
    shown = len(messages(program))
    session.keys('ctrl+w')
    text = wait_for_message(program, shown, f'Ctrl+W asked nothing ({what})')
    found = re.match(r'Project (.+) contains unsaved changes\.', text)
    if found is None:
        raise e2e.E2eFailure(f'Ctrl+W asked: {text!r}')
    session.answer_box('Escape', f'the question of Ctrl+W ({what})')
    expected = f'Tessary - {found.group(1)}*'
    try:
        e2e.wait_until(lambda: session.title() == expected, 30, what, program)
    except e2e.E2eFailure:
        raise e2e.E2eFailure(f'{what}: the title reads {session.title()!r}, the tab {found.group(1)!r}') from None
    return found.group(1)


def add_frame_and_compare_names(session, program):
    """sheet.png of two frames, on frame 2 and back on frame 1 by the keys "2" and "1"."""
    if session.macro('SETFRAMECOUNT(2)') != '2':
        raise e2e.E2eFailure('SETFRAMECOUNT(2) was refused')
    for key, frame in (('2', '2'), ('1', '1')):
        session.keys(key)
        e2e.wait_until(lambda: session.macro('GETDISPLAYFRAMENUMBER') == frame, 30, f'"{key}" showed no frame {frame}',
                       program)
        name = title_names_as_tab(session, program, f'frame {frame} of sheet.png')
    if name != 'sheet.png':
        raise e2e.E2eFailure(f'frame 1 of sheet.png is named {name!r}')


def add_project_brush(session, program, workspace):
    """A right click on the "+" of the brush container's page of the current
    project stores the brush there."""
    e2e.wait_until(lambda: e2e.visible_windows(program, CONTAINER), 30, 'no brush container is shown', program)
    container = e2e.visible_windows(program, CONTAINER)[0]
    # The "+" cell is the grid's first, under the title and tab bars.
    left, top, _, _ = e2e.window_geometry(program, container)
    before = program.settled_screenshot(os.path.join(workspace, 'no-brushes.png'))
    program.xdotool('mousemove', '--sync', str(left + 24), str(top + 68))
    program.xdotool('click', '3')
    # A new user's settings give cells of 84 pixels: the middle of the second.
    second = (left + 124, top + 68)
    program.wait_for_screen(os.path.join(workspace, 'a-brush.png'),
                            lambda after: after.getpixel(second) != before.getpixel(second) or None,
                            'a right click on "+" showed no second cell')


def test(arguments, workspace):
    picture(workspace, 'red-square.png', WARM)
    sheet = picture(workspace, 'sheet.png', PINK)
    long_picture = picture(workspace, LONG_PICTURE, WARM)
    keep = os.path.join(workspace, 'keep.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', keep, os.path.join(workspace, 'keep-pixels.png')],
                   check=True)
    kept = open(keep, 'rb').read()

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    try:
        program = e2e.Program(display, arguments.tessary,
                              ['-l', os.path.join(workspace, 'red-square.png'), sheet, long_picture], home)
        try:
            session = Session(arguments, program, workspace)
            session.main_window()
            e2e.wait_until(lambda: session.macro('GETFREEPROJECT') == '4', 60, 'the three pictures did not open',
                           program)
            session.switch_to(2, 'sheet.png')
            session.add_layer()
            session.stroke()
            add_frame_and_compare_names(session, program)
            session.switch_to(1, 'red-square.png')
            session.stroke()
            session.switch_to(3, LONG_PICTURE)
            add_project_brush(session, program, workspace)
            session.switch_to(2, 'sheet.png')
            shown = len(messages(program))
            session.keys('ctrl+w')
            text = wait_for_message(program, shown, 'Ctrl+W asked nothing')
            if not text.startswith('Project sheet.png contains unsaved changes.'):
                raise e2e.E2eFailure(f'Ctrl+W asked: {text!r}')
            session.answer_box('Escape', 'the question of Ctrl+W')

            # Without projects: the picture of two layers and frames stops the close.
            sheet_stamp = e2e.file_stamp(sheet)
            shown = len(messages(program))
            session.close(['Down', 'Down'])
            text = messages(program)[shown]
            if 'Project red-square.png\nProject sheet.png' not in text or 'Untitled' in text:
                raise e2e.E2eFailure(f'the close asked: {text!r}')
            e2e.confirm_export_settings(program)
            text = wait_for_message(program, shown + 1, 'the close stopped without a word')
            expected = ('Project sheet.png stays open with its unsaved Changes: its File sheet.png can not hold '
                        'its Layers, Frames.\nSave it as a Project to keep it whole.')
            if text.replace('\r', '') != expected:
                raise e2e.E2eFailure(f'the stopped close said: {text!r}')
            session.answer_box('Return', 'the box of the stopped close')
            session.still_running('the stopped close')
            e2e.wait_for_file(program, sheet, 'sheet.png was not written', e2e.read_image, before=sheet_stamp)

            # Closed by Ctrl+W, as a project: a blank name and No to
            # overwriting ask for the name again.
            shown = len(messages(program))
            session.keys('ctrl+w')
            session.answer_box('Return', 'the question of Ctrl+W')
            session.save_as(' ')
            text = wait_for_message(program, shown + 1, 'a blank name was taken')
            if not text.replace('\r', '').endswith('\nIts Name is blank.'):
                raise e2e.E2eFailure(f'the blank name got: {text!r}')
            session.answer_box('Return', 'the blank name\'s box')
            shown = len(messages(program))
            session.save_as('nope/sheet')
            text = wait_for_message(program, shown, 'a missing folder was taken')
            if not text.replace('\r', '').endswith('\nIts Folder does not exist.'):
                raise e2e.E2eFailure(f'the missing folder got: {text!r}')
            session.answer_box('Return', 'the missing folder\'s box')
            session.save_as('keep')
            session.answer_box('alt+n', 'the overwrite question')
            session.save_as(LONG_PROJECT)
            e2e.wait_until(lambda: session.macro('GETFREEPROJECT') == '3', 30, 'sheet.png was not closed', program)

            # The long-named picture holds all but the brushes.
            picture_stamp = e2e.file_stamp(long_picture)
            shown = len(messages(program))
            session.close(['Down', 'Down'])
            text = wait_for_message(program, shown + 1, 'the close of the brushes stopped without a word')
            expected = (f'Project {LONG_PICTURE} stays open with its unsaved Changes: its File {LONG_PICTURE} can '
                        'not hold its Brushes.\nSave it as a Project to keep it whole.')
            if text.replace('\r', '') != expected:
                raise e2e.E2eFailure(f'the close of the brushes said: {text!r}')
            session.answer_box('Return', 'the box of the brushes')
            session.still_running('the close of the brushes')
            written = e2e.wait_for_file(program, long_picture, f'{LONG_PICTURE} was not written', e2e.read_image,
                                        before=picture_stamp)
            if written.size != SIZE or set(written.convert('RGB').getdata()) != {WARM}:
                raise e2e.E2eFailure(f'{LONG_PICTURE} does not hold the picture')
            session.keys('alt+F4')
            session.answer_box('alt+n', 'the question of the last close')
            e2e.wait_until(lambda: program.process.poll() is not None, 60, 'the last close did not end the program',
                           program)
            if program.process.returncode != 0:
                raise e2e.E2eFailure(f'the program ended with {program.process.returncode}\n{program.output()}')
        finally:
            program.close()
        if open(keep, 'rb').read() != kept:
            raise e2e.E2eFailure('keep.tsr was overwritten after No')
        if os.path.exists(os.path.join(workspace, ' .tsr')):
            raise e2e.E2eFailure('" .tsr" was written')
        saved = os.path.join(workspace, LONG_PROJECT + '.tsr')
        layers = e2e.project_reading(arguments, 'read-layers', saved)
        if layers is None or len(layers.splitlines()) != 2:
            raise e2e.E2eFailure(f'the project of 255 bytes has the layers {layers!r}, not two')
        delays = e2e.project_reading(arguments, 'read-delays', saved).split()
        if len(delays) != 2:
            raise e2e.E2eFailure(f'the project of 255 bytes has {len(delays)} frames, not two')
        leftovers = [name for name in os.listdir(workspace) if name.endswith('.tmp')]
        if leftovers:
            raise e2e.E2eFailure(f'temporary files were left: {leftovers}')
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
