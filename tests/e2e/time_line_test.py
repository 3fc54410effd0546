#!/usr/bin/env python3
"""The time line and the frame dialogs as a user works them, on twelve
frames of different colours. The strip is found by the active frame's
colour (255, 248, 64). A click on box 5 shows frame 5's colour in the work
view. Box 5 clicked again (selected), box 6 Ctrl-clicked, box 6 dragged onto
box 10, Ctrl+S: the frames are saved in the order 1-4, 7-10, 5, 6, 11, 12.
A right click on box 3 and "Key Frame Settings..." of its menu, "Walk" typed:
a key frame "Walk" on frame 3. Ctrl+F opens the speed dialog, where 33 ms
are typed (30 fps): frame 3's delay. "Save as single Images..." with prefix
"f" and start index "01": f01.png .. f12.png beside the project, f05.png
showing what frame 7 was. "Create from single Images..." of f01..f03 opens
a project of three frames equal to them (saved and read back)."""
import os
import subprocess
import time

import e2e_support as e2e

TITLE = r'^Tessary - walk\.tsr'
ACTIVE_FRAME = (255, 248, 64)
# The fixture's frame colours: frame n is entry n - 1.
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 0, 255), (0, 255, 255),
           (128, 0, 0), (0, 128, 0), (0, 0, 128), (128, 128, 0), (128, 0, 128), (0, 128, 128)]
BOX_ADVANCE = 30
FIELD_BASE = (30, 30, 32)
SERIES_KEY = 'I'
FROM_IMAGES_KEY = 'J'


def store_settings(home, workspace):
    """A first run behind the user, images loaded from the workspace, and keys
    for the image series and for a project from single images."""
    folder = os.path.join(home, '.config', 'Velnara', 'Tessary 8')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'settings.ini'), 'w') as handle:
        handle.write(f'[Directories]\nAppDir={home}\nAniLoadDir={workspace}\n\n'
                     f'[Presets]\ninitialAppBehaviorDefined=1\n\n'
                     f'[ShortCuts]\nmiSaveAnimationAsSingleImages={e2e.SHIFT_CTRL_ALT | ord(SERIES_KEY)}\n'
                     f'miCreateProjectFromImages={e2e.SHIFT_CTRL_ALT | ord(FROM_IMAGES_KEY)}\n')
    e2e.answer_first_run_questions(home)


def find_strip(program, workspace):
    """The screen position of box 1's top-left corner (frame 1 is active at
    the start): the active frame's frame lies 2 pixels around its box."""
    image = program.screenshot(os.path.join(workspace, 'strip.png'))
    for left, top, right, bottom in e2e.find_blocks(image, ACTIVE_FRAME):
        if right - left == 36 and bottom - top == 26:
            return left + 2, top + 2
    return None


def box_centre(strip, frame):
    return strip[0] + (frame - 1) * BOX_ADVANCE + 16, strip[1] + 11


def click(program, point, button='1', modifier=None):
    program.xdotool('mousemove', str(point[0]), str(point[1]))
    if modifier:
        program.xdotool('keydown', modifier)
    program.xdotool('click', button)
    if modifier:
        program.xdotool('keyup', modifier)
    # Clicks on one box in a row must not make a double click.
    time.sleep(0.4)


def drag(program, start, end):
    program.xdotool('mousemove', str(start[0]), str(start[1]))
    program.xdotool('mousedown', '1')
    steps = 12
    for step in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * step // steps
        program.xdotool('mousemove', str(x), str(start[1]))
        time.sleep(0.03)
    program.xdotool('mouseup', '1')


def shows_colour(program, workspace, colour):
    image = program.screenshot(os.path.join(workspace, 'view.png'))
    return bool(e2e.project_areas(image, colour, 64, 48, 4))


def wait_for_dialog(program, title):
    found = []
    e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, title)) or found, 20,
                   f'no "{title}" dialog opened', program)
    program.xdotool('windowfocus', '--sync', found[0])
    return found[0]


def wide_fields(program, window, workspace):
    """The wide text fields of a dialog, top first."""
    left, top, width, height = e2e.window_geometry(program, window)
    shot = program.settled_screenshot(os.path.join(workspace, 'dialog.png'))
    area = shot.crop((left, top, left + width, top + height))
    fields = [box for box in e2e.find_blocks(area, FIELD_BASE) if box[2] - box[0] > 150 and 12 <= box[3] - box[1] <= 40]
    return [(left + (l + r) // 2, top + (t + b) // 2) for l, t, r, b in sorted(fields, key=lambda box: box[1])]


def test(arguments, workspace):
    project = os.path.join(workspace, 'walk.tsr')
    subprocess.run([arguments.make_fixture, 'frames-12', project, os.path.join(workspace, 'walk.png')], check=True)
    corners = lambda: e2e.project_reading(arguments, 'read-frame-corners', project)
    if corners() != '\n'.join(f'frame {n}: {n - 1}' for n in range(1, 13)):
        raise e2e.E2eFailure(f'the fixture reads {corners()!r}')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    store_settings(home, workspace)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        found = []
        e2e.wait_until(lambda: found.append(find_strip(program, workspace)) or found[-1], 30,
                       'no active frame box showed in the time line', program)
        strip = found[-1]

        click(program, box_centre(strip, 5))
        e2e.wait_until(lambda: shows_colour(program, workspace, COLOURS[4]), 10,
                       'box 5 clicked: the work view does not show frame 5', program)

        # Frame 5 selected (a click on the active frame), 6 added, both dragged onto 10.
        click(program, box_centre(strip, 5))
        click(program, box_centre(strip, 6), modifier='ctrl')
        drag(program, box_centre(strip, 6), box_centre(strip, 10))
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        order = [1, 2, 3, 4, 7, 8, 9, 10, 5, 6, 11, 12]
        e2e.wait_for_reading(arguments, 'read-frame-corners', project,
                             '\n'.join(f'frame {n}: {frame - 1}' for n, frame in enumerate(order, 1)),
                             'after the drag the saved frames read', program)

        # A click on frame 3 (not selected) clears the selection and makes it
        # active; a key frame on it from the strip's menu (its last two items
        # are "Key Frame Settings..." and "Audio Track...").
        click(program, box_centre(strip, 3))
        e2e.click_menu_title(program, *box_centre(strip, 3), button='3')
        program.xdotool('key', 'Up')
        program.xdotool('key', 'Up')
        program.xdotool('key', 'Return')
        wait_for_dialog(program, '^Key Frame Settings$')
        program.xdotool('key', 'ctrl+a')
        program.xdotool('type', 'Walk')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Key Frame Settings$'), 20,
                       'Enter did not close the key-frame dialog', program)

        # 33 ms for the active frame (30 frames per second).
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+f')
        wait_for_dialog(program, r'^Speed / Delay$')
        program.xdotool('key', 'ctrl+a')
        program.xdotool('type', '33')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, r'^Speed / Delay$'), 20,
                       'Enter did not close the speed dialog', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_reading(arguments, 'read-key-frames', project, 'key 3 Walk', 'the saved key frames read', program)
        e2e.wait_for_reading(arguments, 'read-delays', project, ' '.join('33' if n == 3 else '100' for n in range(1, 13)),
                             'the saved delays read', program)

        # The image series.
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + SERIES_KEY.lower())
        dialog = wait_for_dialog(program, '^Save as Image Series$')
        fields = []
        e2e.wait_until(lambda: fields.append(wide_fields(program, dialog, workspace)) or len(fields[-1]) >= 2, 20,
                       'the series dialog shows no prefix and start index fields', program)
        prefix, index = fields[-1][-2:]
        for point, text in ((prefix, 'f'), (index, '01')):
            click(program, point)
            program.xdotool('key', 'ctrl+a')
            program.xdotool('type', text)
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Save as Image Series$'), 20,
                       'Enter did not close the series dialog', program)
        written = [os.path.join(workspace, f'f{n:02d}.png') for n in range(1, 13)]
        for name in written:
            e2e.wait_for_file(program, name, f'the image series beside the project (it holds {os.listdir(workspace)})',
                              e2e.read_image)
        expected = os.path.join(workspace, 'frame7.png')
        red, green, blue = COLOURS[6]
        subprocess.run(['convert', '-size', '64x48', f'xc:rgb({red},{green},{blue})', expected], check=True)
        result = subprocess.run(['compare', '-metric', 'AE', written[4], expected, 'null:'],
                                capture_output=True, text=True)
        if result.stderr.strip() != '0':
            raise e2e.E2eFailure(f'f05.png differs from frame 7 in {result.stderr.strip()} pixels')

        # A new project from the first three images: the file list is sorted
        # by name, a typed "f01" finds the first, Shift+Down twice adds two.
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + FROM_IMAGES_KEY.lower())
        wait_for_dialog(program, '^Load Animation as single Images$')
        program.xdotool('key', 'Tab')
        program.xdotool('type', '--delay', '50', 'f01')
        program.xdotool('key', 'shift+Down')
        program.xdotool('key', 'shift+Down')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Load Animation as single Images$'), 20,
                       'Enter did not open the selected images', program)
        # "The new Project will have a size of 64x48 with 3 Frame(s)! Continue?"
        question = wait_for_dialog(program, '^Tessary$')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: question not in e2e.visible_windows(program, '^Tessary$'), 20,
                       'Enter did not answer the new project question', program)
        created = os.path.join(workspace, 'created.tsr')
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - f01\.png'), 20,
                       'no new project opened from the images', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.answer_file_dialog(program, '^Save Project', created)
        e2e.wait_for_reading(arguments, 'read-size', created, '64 48', 'the project from the images', program)
        e2e.wait_for_reading(arguments, 'read-frame-corners', created,
                             '\n'.join(f'frame {n}: {n - 1}' for n in range(1, 4)),
                             'the project from f01..f03 reads', program)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
