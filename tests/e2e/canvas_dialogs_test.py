#!/usr/bin/env python3
"""The canvas dialogs as a user meets them. A key whose old default the user
still has: the notice at start lists it, and "Copy to Clipboard" puts the list
on the clipboard (xclip). Resize Canvas at 50 % both ways on a picture of
64 x 32, then Save Image (Shift+S): the picture is 32 x 16 (identify). Then,
on a project of three frames: a left click on the playback start button, 2,
Enter, and Pattern Drawing Settings 3 x 2, then Ctrl+S: the project file
starts its playback at frame 2 and holds "patternrepeat.repeat.x" 3. The
commands are reached by keys the user gave them."""
import configparser
import os
import subprocess
import zipfile

from PIL import Image

import e2e_support as e2e

KEYS = {'miResizeFrame': 'R', 'miPatternDrawSettings': 'T'}
NOTICE = '^Default Keyboard Shortcuts changed$'
RESIZE = '^Resize Image/Animation$'
PATTERN = '^Pattern Draw Settings$'
NUMBER = '^Enter Value$'
# The frame around the active frame's box in the time line.
ACTIVE_FRAME = (255, 248, 64)


def press(program, window, command):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + KEYS[command].lower())


def open_dialog(program, title, what):
    e2e.wait_until(lambda: e2e.visible_windows(program, title), 30, what + ' did not open', program)
    dialog = e2e.visible_windows(program, title)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    return dialog


def closed(program, title, what):
    e2e.wait_until(lambda: not e2e.visible_windows(program, title), 30, what + ' did not close', program)


def clipboard_text(program):
    result = subprocess.run(['xclip', '-selection', 'clipboard', '-o'], env=program.env, capture_output=True,
                            text=True, timeout=10)
    return result.stdout


def picture_size(path):
    result = subprocess.run(['identify', '-format', '%w x %h', path], capture_output=True, text=True, timeout=30)
    return result.stdout.strip()


def settings_value(path, key):
    """The value of the key in any section of the project file's settings entries."""
    with zipfile.ZipFile(path) as archive:
        for name in archive.namelist():
            text = archive.read(name).decode('utf-8-sig', 'replace')
            if key not in text:
                continue
            parser = configparser.ConfigParser(strict=False, interpolation=None)
            parser.optionxform = str
            try:
                parser.read_string(text)
            except configparser.Error:
                continue
            for section in parser.sections():
                if parser.has_option(section, key):
                    return parser[section][key]
    return None


def time_line_strip(program, workspace):
    """Left and top of the active frame's box in the time line, and the screenshot."""
    found = []

    def strip():
        image = program.settled_screenshot(os.path.join(workspace, 'strip.png'))
        found[:] = [(box, image) for box in e2e.find_blocks(image, ACTIVE_FRAME)
                    if box[2] - box[0] == 36 and box[3] - box[1] == 26]
        return found

    e2e.wait_until(strip, 30, 'the time line shows no active frame', program)
    (left, top, _, _), image = found[0]
    return left, top, image


def click_start_button(program, window, workspace):
    """Clicks the start button, the first control of the time line's row: the
    first stretch of the row, from the window's left edge, that differs from
    the row's background."""
    strip_left, strip_top, image = time_line_strip(program, workspace)
    left, _, _, _ = e2e.window_geometry(program, window)
    y = strip_top + 13
    background = image.getpixel((left + 4, y))
    row = [x for x in range(left + 4, strip_left) if image.getpixel((x, y)) != background]
    if not row:
        raise e2e.E2eFailure('the time line\'s row shows no control left of the frames')
    end = row[0]
    while end < strip_left and image.getpixel((end, y)) != background:
        end += 1
    program.xdotool('mousemove', str((row[0] + end) // 2), str(y))
    program.xdotool('click', '1')


def test(arguments, workspace):
    picture = os.path.join(workspace, 'picture.png')
    image = Image.new('P', (64, 32), 1)
    image.putpalette([0, 0, 0, 200, 40, 40] + [0] * (3 * 254))
    image.save(picture)
    written = e2e.file_stamp(picture)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    # Save Project had another default at the last start, and the user kept it.
    old_default = e2e.SHIFT_CTRL_ALT | ord('Q')
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write('\n[ShortCuts]\n')
        for command, letter in KEYS.items():
            handle.write(f'{command}={e2e.SHIFT_CTRL_ALT | ord(letter)}\n')
        handle.write(f'D_miSaveProject={old_default}\nmiSaveProject={old_default}\n')
    program = e2e.Program(display, arguments.tessary, [picture], home)
    try:
        # The notice comes once the window is up; Tab leaves the list for "Copy to Clipboard".
        open_dialog(program, NOTICE, 'the notice of the changed default')
        program.xdotool('key', 'Tab', 'space')
        e2e.wait_until(lambda: 'Operation:' in clipboard_text(program), 10,
                       '"Copy to Clipboard" put no list on the clipboard', program)
        program.xdotool('key', 'Return')
        closed(program, NOTICE, 'the notice')

        window = program.wait_for_window(r'picture\.png')
        press(program, window, 'miResizeFrame')
        open_dialog(program, RESIZE, 'Resize Canvas...')
        # The width has the focus; its percentage comes next, then the height and its percentage.
        program.xdotool('key', 'Tab', 'ctrl+a')
        program.xdotool('type', '50')
        program.xdotool('key', 'Tab', 'Tab', 'ctrl+a')
        program.xdotool('type', '50')
        program.xdotool('key', 'Return')
        closed(program, RESIZE, 'the resize dialog')
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'shift+s')
        e2e.wait_for_file(program, picture, 'Save Image writing the picture', before=written)
        e2e.wait_until(lambda: picture_size(picture) == '32 x 16', 20,
                       f'the resized picture is {picture_size(picture)}, not 32 x 16', program)

    finally:
        program.close()

    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(r'^Tessary - frames\.tsr')
        click_start_button(program, window, workspace)
        open_dialog(program, NUMBER, 'a click on the start button')
        program.xdotool('type', '2')
        program.xdotool('key', 'Return')
        closed(program, NUMBER, 'the number entry')

        press(program, window, 'miPatternDrawSettings')
        open_dialog(program, PATTERN, 'Pattern Drawing Settings...')
        program.xdotool('key', 'ctrl+a')
        program.xdotool('type', '3')
        program.xdotool('key', 'Tab', 'ctrl+a')
        program.xdotool('type', '2')
        program.xdotool('key', 'Return')
        closed(program, PATTERN, 'the pattern settings')
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_until(lambda: settings_value(project, 'patternrepeat.repeat.x') == '3', 30,
                       'Ctrl+S wrote no project with 3 pattern repeats across', program)
        first = settings_value(project, 'firstFrame')
        if first != '2':
            raise e2e.E2eFailure(f'the project file starts its playback at frame {first}, not 2')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
