#!/usr/bin/env python3
"""The palette window's Edit/Move page as a user meets it: a 64 x 48 project,
left half entry 1 red, right half entry 2 blue, the window showing its edit
page. Entry 1 dragged two slots to the right moves the colour with its pixels:
the picture stays as it was, and the image saved with Shift+S holds the red
in entry 3 and the blue in entry 1 with the same pixels; Ctrl+Z and another
save bring entry 1 back to red. Entries 1 and 2 selected and Ctrl+C put
"PALETTE-SELECTION:1=#FF0000;2=#0000FF;" on the clipboard (xclip). The
stencil tool on the red half protects entry 1 and shows the window's stencil
page, whose "Save..." refuses a blank name with "Its Name is blank." and comes
back, then writes "a.txt" as "a.stn": 256 bytes, only byte 1 set; nothing
else is written. "Save..." again onto a.stn asks inside its dialog: No
brings the dialog back with the name typed, and a.stn stays as it was."""
import os
import subprocess
import time

import e2e_support as e2e
from save_types_test import messages

TITLE = r'^Tessary - halves\.tsr'
STENCIL_TOOL_KEY = 'K'
PALETTE_TITLE = r'^Color Palette'
RED = (255, 0, 0)
BLUE = (0, 0, 255)
# Each half at zoom 4: 128 x 192 pixels.
HALF = 128 * 192


def click(program, point):
    program.xdotool('mousemove', '--sync', str(point[0]), str(point[1]))
    program.xdotool('click', '1')


def drag(program, start, end):
    program.xdotool('mousemove', '--sync', str(start[0]), str(start[1]))
    program.xdotool('mousedown', '1')
    for step in range(1, 6):
        x = start[0] + (end[0] - start[0]) * step // 5
        program.xdotool('mousemove', '--sync', str(x), str(end[1]))
        time.sleep(0.05)
    program.xdotool('mouseup', '1')


def save_image(program, window, path, first):
    """Shift+S in the main window: the first time the program asks where and how."""
    before = e2e.file_stamp(path)
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'shift+s')
    if first:
        e2e.answer_file_dialog(program, '^Save Image', path)
        # The first export of the project asks how to export its frames.
        e2e.confirm_export_settings(program)
    return e2e.wait_for_file(program, path, 'Shift+S writing the image', e2e.read_image, before=before)


def file_bytes(path):
    with open(path, 'rb') as handle:
        return handle.read()


def palette_entry(image, index):
    return tuple(image.getpalette()[3 * index:3 * index + 3])


def same_pixels(first, second):
    result = subprocess.run(['compare', '-metric', 'AE', first, second, 'null:'], capture_output=True, text=True)
    return result.stderr.strip().split()[0] == '0'


def test(arguments, workspace):
    project = os.path.join(workspace, 'halves.tsr')
    original = os.path.join(workspace, 'halves.png')
    subprocess.run([arguments.make_fixture, 'halves-red-blue', project, original], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write('\n[Dialogs\\TDlgFloatingPalette\\settings]\nshowEditors=1\narea.id=2\n'
                     f'\n[ShortCuts]\nshortCutPickStencilFromCanvas={e2e.SHIFT_CTRL_ALT | ord(STENCIL_TOOL_KEY)}\n')
    # The debug log (-l) keeps the texts of the boxes shown.
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    saved = os.path.join(workspace, 'saved.png')
    try:
        window = program.wait_for_window(TITLE)
        found = []
        e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, PALETTE_TITLE)) or found, 20,
                       'the palette window is not shown at the first start', program)
        palette = found[0]
        program.wait_for_settled_windows(time.time() + 30)

        # A click selects entry 1; a drag of the selection moves it.
        click(program, e2e.palette_entry_centre(program, palette, 1))
        # Apart from the click, so that the press of the drag is no double click.
        time.sleep(0.3)
        drag(program, e2e.palette_entry_centre(program, palette, 1), e2e.palette_entry_centre(program, palette, 3))
        program.wait_for_screen(os.path.join(workspace, 'moving.png'),
                                lambda image: image.getpixel(e2e.palette_entry_centre(program, palette, 3)) == RED
                                or None, 'the drag did not move the red entry 1 to entry 3')
        shot = program.settled_screenshot(os.path.join(workspace, 'dragged.png'))
        if e2e.colour_count(shot, RED) < HALF or e2e.colour_count(shot, BLUE) < HALF:
            raise e2e.E2eFailure('moving entry 1 two slots changed the picture')

        image = save_image(program, window, saved, True)
        if image.mode != 'P' or palette_entry(image, 3) != RED or palette_entry(image, 1) != BLUE:
            raise e2e.E2eFailure(f'the saved image has entries 1 and 3 {palette_entry(image, 1)} and '
                                 f'{palette_entry(image, 3)} ({image.mode}), not blue and red')
        if not same_pixels(saved, original):
            raise e2e.E2eFailure('the saved image after the move differs from the picture')

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+z')
        image = save_image(program, window, saved, False)
        if palette_entry(image, 1) != RED:
            raise e2e.E2eFailure(f'after Ctrl+Z entry 1 is {palette_entry(image, 1)}, not red')

        # A range from entry 1 to 2 (entry 5 first, so the press starts a new selection).
        click(program, e2e.palette_entry_centre(program, palette, 5))
        drag(program, e2e.palette_entry_centre(program, palette, 1), e2e.palette_entry_centre(program, palette, 2))
        e2e.wait_for_active(program, palette, 'the clicks in the palette window did not give it the keyboard')
        program.xdotool('key', 'ctrl+c')
        expected = 'PALETTE-SELECTION:1=#FF0000;2=#0000FF;'
        copied = []
        def clipboard():
            result = subprocess.run(['xclip', '-selection', 'clipboard', '-o'], env=program.env,
                                    capture_output=True, text=True, timeout=10)
            copied[:] = [result.stdout]
            return result.stdout == expected
        try:
            e2e.wait_until(clipboard, 30, 'Ctrl+C in the palette window', program)
        except e2e.E2eFailure:
            raise e2e.E2eFailure(f'the clipboard holds {copied!r}, not {expected!r}\n{program.output()}')

        # The stencil tool on the red half: the window shows its stencil page.
        red_half = e2e.find_blocks(program.settled_screenshot(os.path.join(workspace, 'before_stencil.png')), RED)[0]
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + STENCIL_TOOL_KEY.lower())
        click(program, ((red_half[0] + red_half[2]) // 2, (red_half[1] + red_half[3]) // 2))
        e2e.wait_until(lambda: e2e.visible_windows(program, PALETTE_TITLE + '.*Stencil'), 20,
                       'the stencil tool did not show the stencil page of the palette window', program)
        program.wait_for_settled_windows(time.time() + 30)
        # "Save..." is the last button of the tolerance row, at the page's right.
        left, top, width, height = e2e.window_geometry(program, palette)
        click(program, (left + width - 34, top + height - 77))
        # A blank name is refused and the dialog comes back.
        e2e.answer_file_dialog(program, '^Save', os.path.join(workspace, ' '))
        e2e.wait_until(lambda: 'Its Name is blank.' in e2e.debug_log(program), 20,
                       'the blank stencil name was not refused', program)
        e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 20, 'no box', program)
        e2e.close_message_box(program)
        e2e.answer_file_dialog(program, '^Save', os.path.join(workspace, 'a.txt'))
        stencil_file = os.path.join(workspace, 'a.stn')
        stencil = e2e.wait_for_file(program, stencil_file, '"Save..." writing a.stn', file_bytes)
        if len(stencil) != 256 or [i for i, byte in enumerate(stencil) if byte] != [1]:
            raise e2e.E2eFailure(f'a.stn holds {len(stencil)} bytes, set at '
                                 f'{[i for i, byte in enumerate(stencil) if byte][:10]}, not 256 with only byte 1')
        stencils = sorted(name for name in os.listdir(workspace) if name.endswith('.stn'))
        if stencils != ['a.stn']:
            raise e2e.E2eFailure(f'the stencil saves wrote {stencils}, not only a.stn')

        # "Save..." over a.stn asks inside its dialog: No brings the dialog
        # back with the name typed, where Return asks the same again; after
        # the second No, Escape ends the save and a.stn stays as it was.
        stamp = e2e.file_stamp(stencil_file)
        click(program, (left + width - 34, top + height - 77))
        for attempt in range(2):
            shown = len(messages(program))
            if attempt == 0:
                e2e.answer_file_dialog(program, '^Save', os.path.join(workspace, 'a.txt'))
            else:
                dialog = e2e.visible_windows(program, '^Save')[0]
                program.xdotool('windowfocus', '--sync', dialog)
                e2e.wait_for_active(program, dialog, 'the stencil\'s "Save" dialog did not take the keyboard')
                program.xdotool('key', 'Return')
            e2e.wait_until(lambda: len(messages(program)) > shown, 20, 'no question before replacing a.stn',
                           program)
            question = messages(program)[shown].replace('\r', '\n')
            if stencil_file not in question.split('\n') and not question.startswith(stencil_file + ' '):
                raise e2e.E2eFailure(f'the question {question!r} does not name {stencil_file}')
            e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 20, 'no box', program)
            program.xdotool('windowfocus', '--sync', e2e.boxes_and_main_window(program)[0])
            program.xdotool('key', 'Escape')
            e2e.wait_until(lambda: e2e.visible_windows(program, '^Save'), 20,
                           'No to replacing a.stn did not bring the dialog back', program)
        dialog = e2e.visible_windows(program, '^Save')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Save'), 20, 'the dialog stayed open', program)
        if e2e.file_stamp(stencil_file) != stamp or file_bytes(stencil_file) != stencil:
            raise e2e.E2eFailure('a.stn changed after No')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
