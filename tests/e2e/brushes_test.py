#!/usr/bin/env python3
"""The brush windows as a new user meets them. "AnimBrush Settings" with
"Rewind after drawing" ticked and OK leaves rewindAnimbrush = 1 in the
settings once the program has quit. Then, on a 128 x 32 project with a 4 x 4
red block: the rectangle pick-up takes the block as the brush; "Show Brush
Container" shows the brush container above the main window, a right click on
its "+" stores the brush and "Save as..." writes a container file whose image
chunk holds a 4 x 4 PNG; a second brush stored, "Save..." writes that file
again without a word, and "Save as..." over the user's own mine.brc asks
once, and Yes writes it (no box after, no dialog back); "Create 3d
Animation" moves the brush from x 0 to 40 over frames 1 to 5 on cleared
frames, and the GIF saved of them shows the
block 10 pixels further right in each frame; T makes a text brush of "AB" in
a bitmap font of the test's own, and its stamp, saved with Shift+S, shows the
font's two glyph cells."""
import glob
import os
import re
import struct
import subprocess
import time

from PIL import Image

import e2e_support as e2e

TITLE = r'^Tessary - (frames|block)\.tsr'
CONTAINER = r'^Brush Container$'
SETTINGS = r'^AnimBrush Settings$'
KEYS = {'miShowBrushContainer': 'B', 'miAnimBrushSettings': 'N', 'miCreate3dAnimation': 'M',
        'miSaveAnimationAs': 'G', 'shortCutPickBrushRectangleSelection': 'S'}
RED = (255, 0, 0)
BLOCK = (20, 14)  # the fixture's red block, 4 x 4
ZOOM = 4

# The test's bitmap font: its palette is the fixture's (white, red, black,
# magenta), so the stamped indices show the font's colours. Characters from
# "!" to "B", 5 x 7 each; "A" and "B" are drawn, the others are a dot.
PALETTE = [255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255]
GLYPH_WIDTH, GLYPH_HEIGHT = 5, 7
GLYPHS = {
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'B': ['####.', '#...#', '#...#', '####.', '#...#', '#...#', '####.'],
}
FONT_NAME = '0-test.png'  # sorts first in the font list
# The brush container's options button: 33 pixels left of its right edge.
OPTIONS_FROM_RIGHT = 33
# From the last position's x in "Create Animation" to "Clear Frames": the
# rest of its row, the rotation and handle rows, "Linear" (the checked one of
# the movement buttons) and "Cycle".
CLEAR_FRAMES_TABS = 11


def press(program, window, command):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + KEYS[command].lower())


def magick(*arguments):
    result = subprocess.run(list(arguments), capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise e2e.E2eFailure(f'{" ".join(arguments)} failed: {result.stderr.strip()}')
    return result.stdout


def glyph_left(character):
    """The first column of a character's cell in the font image."""
    return 1 + (ord(character) - 33) * (GLYPH_WIDTH + 1)


def write_font(path):
    """Row 0: the separator (magenta) at 0 and after each cell, the
    transparent colour (white) at 1; rows 1 on: the characters in black."""
    count = ord('B') - 33 + 1
    width = 1 + count * (GLYPH_WIDTH + 1)
    image = Image.new('P', (width, GLYPH_HEIGHT + 1), 0)
    image.putpalette(PALETTE)
    pixels = image.load()
    pixels[0, 0] = 3
    for index in range(count):
        character = chr(33 + index)
        left = glyph_left(character)
        pixels[left + GLYPH_WIDTH, 0] = 3
        rows = GLYPHS.get(character, ['.....', '.....', '.....', '..#..', '.....', '.....', '.....'])
        for y, row in enumerate(rows):
            for x, cell in enumerate(row):
                if cell == '#':
                    pixels[left + x, y + 1] = 2
    image.save(path)


def chunks(path):
    """The (name, data) chunks of a container file: a four-letter name, the
    chunk's length with its eight header bytes (little-endian), the data."""
    with open(path, 'rb') as handle:
        data = handle.read()
    found = []
    position = 0
    while position + 8 <= len(data):
        name = data[position:position + 4].decode('latin-1')
        length = struct.unpack('<I', data[position + 4:position + 8])[0]
        if length < 8 or position + length > len(data):
            raise e2e.E2eFailure(f'{path}: chunk {name!r} at {position} claims {length} bytes of {len(data)}')
        found.append((name, data[position + 8:position + length]))
        position += length
    if position != len(data):
        raise e2e.E2eFailure(f'{path}: {len(data) - position} bytes after the last chunk')
    return found


def check_container_file(path, workspace):
    found = chunks(path)
    names = [name for name, _ in found]
    if names[:1] != ['BRCN'] or 'BCI2' not in names:
        raise e2e.E2eFailure(f'the container file holds the chunks {names}')
    data = dict(found)['BCI2']
    start = data.find(b'\x89PNG')
    if start < 0:
        raise e2e.E2eFailure('the image chunk holds no PNG')
    png = os.path.join(workspace, 'brush.png')
    with open(png, 'wb') as handle:
        handle.write(data[start:])
    size = magick('identify', '-format', '%wx%h', png).strip()
    if size != '4x4':
        raise e2e.E2eFailure(f'the stored brush is {size}, not 4x4')


class WorkView:
    """Where the work view shows the project: the red area of 16 x 16 pixels
    on the screen is the fixture's block at zoom 4 (the preview shows it 1:1,
    the palette's red entry is of another size)."""

    def __init__(self, program, workspace, block):
        def shown(image):
            return [box for box in e2e.find_blocks(image, RED)
                    if (box[2] - box[0], box[3] - box[1]) == (4 * ZOOM, 4 * ZOOM)] or None
        found = program.wait_for_screen(os.path.join(workspace, 'start.png'), shown,
                                        f'the red block at zoom {ZOOM}')
        self.left = found[0][0] - block[0] * ZOOM
        self.top = found[0][1] - block[1] * ZOOM

    def point(self, x, y):
        return str(self.left + x * ZOOM + ZOOM // 2), str(self.top + y * ZOOM + ZOOM // 2)


def drag(program, view, start, end, steps=6):
    program.xdotool('mousemove', *view.point(*start))
    program.xdotool('mousedown', '1')
    for step in range(1, steps + 1):
        program.xdotool('mousemove', *view.point(start[0] + (end[0] - start[0]) * step // steps,
                                                 start[1] + (end[1] - start[1]) * step // steps))
        time.sleep(0.03)
    program.xdotool('mouseup', '1')


def focused_dialog(program, title):
    e2e.wait_until(lambda: e2e.visible_windows(program, title), 20, f'no "{title}" dialog', program)
    dialog = e2e.visible_windows(program, title)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    return dialog


def keys(program, *names):
    for name in names:
        program.xdotool('key', name)
        time.sleep(0.1)


def check_animation(gif, workspace):
    """Frame k of the GIF shows only the 4 x 4 block, at x = 62 + 10 (k - 1)."""
    prefix = os.path.join(workspace, 'frame')
    magick('convert', gif, '-coalesce', prefix + '-%d.png')
    frames = sorted(glob.glob(prefix + '-*.png'), key=lambda name: int(name.rsplit('-', 1)[1][:-4]))
    if len(frames) != 5:
        raise e2e.E2eFailure(f'the GIF has {len(frames)} frames, not 5')
    for k, frame in enumerate(frames, 1):
        box = magick('convert', frame, '-fill', 'white', '+opaque', 'red', '-trim', '-format', '%w %h %X', 'info:')
        width, height, x = box.split()
        if not (3 <= int(width) <= 5 and 3 <= int(height) <= 5 and abs(int(x) - (62 + 10 * (k - 1))) <= 1):
            raise e2e.E2eFailure(f'frame {k}: the red block is {width} x {height} at x {x}, '
                                 f'expected 4 x 4 at {62 + 10 * (k - 1)}')


def check_text_stamp(saved, font, workspace):
    """The stamp's area, with a white pixel around it, against the glyph
    cells of "A" and "B" that convert cuts from the font and puts side by side."""
    expected = os.path.join(workspace, 'ab-expected.png')
    cells = []
    for character in 'AB':
        cells += ['(', font, '-crop', f'{GLYPH_WIDTH}x{GLYPH_HEIGHT}+{glyph_left(character)}+1', '+repage', ')']
    magick('convert', *cells, '+append', '-bordercolor', 'white', '-border', '1', '-type', 'TrueColor',
           'PNG24:' + expected)
    actual = os.path.join(workspace, 'ab-actual.png')
    magick('convert', saved, '-crop', f'{2 * GLYPH_WIDTH + 2}x{GLYPH_HEIGHT + 2}+9+9', '+repage', '-type',
           'TrueColor', 'PNG24:' + actual)
    result = subprocess.run(['compare', '-metric', 'AE', actual, expected, 'null:'], capture_output=True, text=True,
                            timeout=60)
    if result.returncode not in (0, 1) or float(result.stderr.split()[0]) != 0:
        raise e2e.E2eFailure(f'the stamped "AB" differs from the glyph cells in {result.stderr.strip()} pixels '
                             f'(see {actual})')


def settings_dialog_run(arguments, display, home, project):
    """The settings dialog, then quit with nothing to save."""
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        press(program, window, 'miAnimBrushSettings')
        focused_dialog(program, SETTINGS)
        # From "Frames to grab": the step, then the check box ("Current Frame" is off for one frame).
        program.xdotool('key', 'Tab', 'Tab', 'space', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, SETTINGS), 20, 'OK left the dialog open', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'alt+F4')
        e2e.wait_until(lambda: program.process.poll() is not None, 30, 'the program did not quit', program)
    finally:
        program.close()
    stored = ''
    for name in glob.glob(os.path.join(home, '.config', 'Velnara', '**', '*.ini'), recursive=True):
        with open(name, errors='replace') as handle:
            stored += handle.read()
    if 'rewindAnimbrush=1' not in stored and 'rewindAnimbrush=true' not in stored:
        raise e2e.E2eFailure('the settings hold no rewindAnimbrush = 1')


def store_in_container(program, window, workspace):
    """Shows the brush container, stores the brush by a right click on "+"
    and saves the container as b.brc through the title bar's options menu."""
    # A first start arranges it with the other tool windows; else the View item shows it.
    if not e2e.visible_windows(program, CONTAINER):
        press(program, window, 'miShowBrushContainer')
    found = []
    e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, CONTAINER)) or found, 20,
                   '"Show Brush Container" showed no window', program)
    container = found[0]
    order = e2e.stacking_order(program)
    if container in order and window in order and order.index(container) < order.index(window):
        raise e2e.E2eFailure('the brush container is below the main window')
    # The "+" cell is the grid's first, under the title and tab bars.
    left, top, width, _ = e2e.window_geometry(program, container)
    before = program.settled_screenshot(os.path.join(workspace, 'empty.png'))
    program.xdotool('mousemove', '--sync', str(left + 24), str(top + 68))
    program.xdotool('click', '3')
    # A new user's settings give cells of 84 pixels: the middle of the second.
    second = (left + 124, top + 68)
    program.wait_for_screen(os.path.join(workspace, 'stored.png'),
                            lambda after: after.getpixel(second) != before.getpixel(second) or None,
                            'a right click on "+" showed no second cell')

    e2e.click_menu_title(program, left + width - OPTIONS_FROM_RIGHT, top + 11)
    # Load..., Save..., Save as...
    keys(program, 'Down', 'Down', 'Down', 'Return')
    container_file = os.path.join(workspace, 'b.brc')
    e2e.answer_file_dialog(program, '^Save Brush Container', container_file)
    e2e.wait_for_file(program, container_file, '"Save as..." writing b.brc', chunks)
    check_container_file(container_file, workspace)

    # A second brush, then "Save...": the file this run wrote is written
    # again, without a dialog or a box.
    shown = len(box_texts(program))
    stamp = e2e.file_stamp(container_file)
    program.xdotool('mousemove', '--sync', str(left + 24), str(top + 68))
    program.xdotool('click', '3')
    e2e.click_menu_title(program, left + width - OPTIONS_FROM_RIGHT, top + 11)
    keys(program, 'Down', 'Down', 'Return')
    e2e.wait_for_file(program, container_file, '"Save..." writing b.brc again', brushes_in(2), before=stamp)
    if box_texts(program)[shown:]:
        raise e2e.E2eFailure(f'"Save..." showed {box_texts(program)[shown:]}')

    # "Save as..." over the user's own file: Yes to the question writes it.
    mine = os.path.join(workspace, 'mine.brc')
    with open(mine, 'wb') as handle:
        handle.write(b"the user's own brushes")
    e2e.click_menu_title(program, left + width - OPTIONS_FROM_RIGHT, top + 11)
    keys(program, 'Down', 'Down', 'Down', 'Return')
    e2e.answer_file_dialog(program, '^Save Brush Container', mine)
    e2e.wait_until(lambda: len(box_texts(program)) > shown, 30, 'no question before overwriting mine.brc', program)
    question = box_texts(program)[shown].replace('\r', '')
    if question != mine + ' exists!\nOverwrite?':
        raise e2e.E2eFailure(f'the question says {question!r}')
    e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 30, 'no box', program)
    box = e2e.boxes_and_main_window(program)[0]
    program.xdotool('windowfocus', '--sync', box)
    program.xdotool('key', 'Return')
    e2e.wait_for_file(program, mine, 'Yes writing mine.brc', brushes_in(2))
    e2e.unchanged_for(lambda: (len(box_texts(program)), bool(e2e.visible_windows(program, '^Save Brush Container'))),
                      2, 20, 'boxes or dialogs kept showing', program)
    if box_texts(program)[shown + 1:] or e2e.visible_windows(program, '^Save Brush Container'):
        raise e2e.E2eFailure(f'after Yes: {box_texts(program)[shown + 1:]}, the dialog '
                             f'{"back" if e2e.visible_windows(program, "^Save Brush Container") else "closed"}')


def box_texts(program):
    """The texts of the message boxes shown so far, from the debug log."""
    entries = re.split(r'^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d,\d{3} ', e2e.debug_log(program), flags=re.M)
    return [entry[len('Message: '):].rstrip('\r\n') for entry in entries if entry.startswith('Message: ')]


def brushes_in(count):
    """A reader of a container file that holds `count` still brushes."""
    def read(path):
        names = [name for name, _ in chunks(path)]
        if names.count('BCI2') != count:
            raise e2e.E2eFailure(f'{os.path.basename(path)} holds the chunks {names}')
        return names
    return read


def render_animation(program, window, workspace):
    """Frames 1 to 5, x from 0 to 40, "Clear Frames", Render; then the
    animation saved as a GIF."""
    press(program, window, 'miCreate3dAnimation')
    focused_dialog(program, '^Create Animation$')
    # First Frame has the focus; Last Frame, then the first position's x
    # (after the focal length) and the last position's x (six edits on).
    keys(program, 'Tab', 'ctrl+a')
    program.xdotool('type', '5')
    keys(program, 'Tab', 'Tab', 'ctrl+a')
    program.xdotool('type', '0')
    keys(program, *['Tab'] * 6, 'ctrl+a')
    program.xdotool('type', '40')
    # On through the rest of the rows and the movement to "Clear Frames".
    keys(program, *['Tab'] * CLEAR_FRAMES_TABS, 'space')
    keys(program, 'Return')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^Create Animation$'), 60,
                   'Render left the dialog open', program)
    gif = os.path.join(workspace, 'b.gif')
    press(program, window, 'miSaveAnimationAs')
    e2e.answer_file_dialog(program, '^Save Animation', gif)
    e2e.confirm_export_settings(program)
    e2e.wait_for_file(program, gif, 'the saved GIF', lambda name: magick('identify', name))
    check_animation(gif, workspace)


def stamp_text(program, window, home, workspace):
    """T, "AB" in the test's font, OK; a click stamps it with its top-left at
    (10, 10); Shift+S saves the frame."""
    fonts = glob.glob(os.path.join(home, '**', 'Tessary - V8', 'fonts'), recursive=True)
    if not fonts:
        raise e2e.E2eFailure('the program made no fonts folder')
    font = os.path.join(fonts[0], FONT_NAME)
    write_font(font)
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 't')
    dialog = focused_dialog(program, '^Create Text$')
    program.xdotool('type', 'AB')
    # "Bitmap Font:" below the memo, then OK (Return would go into the memo).
    left, top, width, height = e2e.window_geometry(program, dialog)
    program.xdotool('mousemove', '--sync', str(left + 18), str(top + height - 82))
    program.xdotool('click', '1')
    program.xdotool('mousemove', '--sync', str(left + width - 136), str(top + height - 25))
    program.xdotool('click', '1')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^Create Text$'), 20, 'OK left "Create Text" open',
                   program)
    # Tool windows may have moved meanwhile: frame 1 shows the block at (62, 14).
    view = WorkView(program, workspace, (62, 14))
    # The brush's handle is its centre, (5, 3.5) of the 10 x 7 text, and
    # follows the middle of the pixel under the mouse: (14.5, 13.5) puts the
    # text's top-left at (9.5, 10), rounded up.
    program.xdotool('mousemove', '--sync', *view.point(14, 13))
    time.sleep(0.2)
    program.xdotool('click', '1')
    saved = os.path.join(workspace, 'text.png')
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'shift+s')
    e2e.answer_file_dialog(program, '^Save Image', saved)
    e2e.confirm_export_settings(program)
    e2e.wait_for_file(program, saved, 'the image Shift+S saved', e2e.read_image)
    check_text_stamp(saved, font, workspace)



def brushes_run(arguments, display, home, workspace):
    project = os.path.join(workspace, 'block.tsr')
    subprocess.run([arguments.make_fixture, 'block-128x32', project, os.path.join(workspace, 'block.png')],
                   check=True)
    # With the debug log (-l), where every box's text is found.
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    try:
        window = program.wait_for_window(TITLE)
        view = WorkView(program, workspace, BLOCK)
        press(program, window, 'shortCutPickBrushRectangleSelection')
        drag(program, view, BLOCK, (BLOCK[0] + 3, BLOCK[1] + 3))
        store_in_container(program, window, workspace)
        render_animation(program, window, workspace)
        stamp_text(program, window, home, workspace)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()


def test(arguments, workspace):
    frames = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', frames, os.path.join(workspace, 'frames.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write('\n[ShortCuts]\n')
        for command, letter in KEYS.items():
            handle.write(f'{command}={e2e.SHIFT_CTRL_ALT | ord(letter)}\n')
    try:
        settings_dialog_run(arguments, display, home, frames)
        brushes_run(arguments, display, home, workspace)
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
