#!/usr/bin/env python3
"""The program names each project as its tab does, and a close that stops
says why. Two pictures, red-square.png and sheet.png: Ctrl+W on sheet.png
and the close of the program name "Project sheet.png" and "Project
red-square.png". With "Save Image and Animation Files where specified,
otherwise ask" the picture of two layers is written, the close stops, and a
box names the project, its file and its Layers. Closing it by Ctrl+W as a
project then: a blank name and a missing folder are refused with a word and
asked again, No to overwriting keep.tsr asks again, and the next name
writes sheet.tsr of two layers; the program then ends without a question."""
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


def test(arguments, workspace):
    picture(workspace, 'red-square.png', WARM)
    sheet = picture(workspace, 'sheet.png', PINK)
    keep = os.path.join(workspace, 'keep.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', keep, os.path.join(workspace, 'keep-pixels.png')],
                   check=True)
    kept = open(keep, 'rb').read()

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    try:
        program = e2e.Program(display, arguments.tessary,
                              ['-l', os.path.join(workspace, 'red-square.png'), sheet], home)
        try:
            session = Session(arguments, program, workspace)
            session.main_window()
            e2e.wait_until(lambda: session.macro('GETFREEPROJECT') == '3', 60, 'the two pictures did not open',
                           program)
            session.switch_to(2, 'sheet.png')
            session.add_layer()
            session.stroke()
            session.switch_to(1, 'red-square.png')
            session.stroke()
            session.switch_to(2, 'sheet.png')
            shown = len(messages(program))
            session.keys('ctrl+w')
            text = wait_for_message(program, shown, 'Ctrl+W asked nothing')
            if not text.startswith('Project sheet.png contains unsaved changes.'):
                raise e2e.E2eFailure(f'Ctrl+W asked: {text!r}')
            session.answer_box('Escape', 'the question of Ctrl+W')

            # Without projects: the picture of two layers stops the close.
            sheet_stamp = e2e.file_stamp(sheet)
            shown = len(messages(program))
            session.close(['Down', 'Down'])
            text = messages(program)[shown]
            if 'Project red-square.png\nProject sheet.png' not in text or 'Untitled' in text:
                raise e2e.E2eFailure(f'the close asked: {text!r}')
            e2e.confirm_export_settings(program)
            text = wait_for_message(program, shown + 1, 'the close stopped without a word')
            expected = ('Project sheet.png stays open with its unsaved Changes: its File sheet.png can not hold '
                        'its Layers.\nSave it as a Project to keep it whole.')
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
            session.save_as('sheet')
            e2e.wait_until(lambda: session.macro('GETFREEPROJECT') == '2', 30, 'sheet.png was not closed', program)
            program.xdotool('windowfocus', '--sync', session.window)
            program.xdotool('key', 'alt+F4')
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
        layers = e2e.project_reading(arguments, 'read-layers', os.path.join(workspace, 'sheet.tsr'))
        if layers is None or len(layers.splitlines()) != 2:
            raise e2e.E2eFailure(f'sheet.tsr has the layers {layers!r}, not two')
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
