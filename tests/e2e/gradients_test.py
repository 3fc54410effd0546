#!/usr/bin/env python3
"""Colors > Gradients... (Q) opens the gradient manager; "Add..." opens the
gradient editor on a new gradient, "Define Colors..." the palette picker,
where the range of entries 16 to 31 is dragged out and added; OK adds the
gradient and "Select" makes it the project's, so the upper panel's gradient
bar shows those sixteen colours, as a strip of them scaled to the bar by
ImageMagick's -sample. Ctrl+Z takes the gradient away again and the bar shows
as before; the "..." under the bar opens the gradient picker at the bar."""
import os
import subprocess
import time

from PIL import Image

import e2e_support as e2e

GREEN = (0, 255, 0)
# Entries 16 to 31 of the fixture's palette.
RAMP = [(16 * i + 8, 0, 248 - 16 * i) for i in range(16)]


def gradient_bar(image):
    """The upper panel's gradient bar: the green blocks 20 pixels high in the
    row of the widest one in the upper part of the screen, joined (the palette
    is green but for entries 16 to 31 and 200, which split the bar)."""
    blocks = [box for box in e2e.find_blocks(image, GREEN) if box[3] - box[1] == 20 and box[1] < 300]
    widest = [box for box in blocks if box[2] - box[0] > 100]
    if not widest:
        raise e2e.E2eFailure('the gradient bar of the upper panel is not shown green')
    top, bottom = widest[0][1], widest[0][3]
    row = [box for box in blocks if box[1] == top and box[3] == bottom]
    return min(box[0] for box in row), top, max(box[2] for box in row), bottom


def share_of(image, box, colour):
    pixels = image.load()
    left, top, right, bottom = box
    inside = [pixels[x, y] == colour for y in range(top, bottom) for x in range(left, right)]
    return sum(inside) / len(inside)


def crop_bytes(image, box):
    return image.crop(box).tobytes()


def differing_pixels(first, second):
    result = subprocess.run(['compare', '-metric', 'AE', first, second, 'null:'], capture_output=True, text=True)
    return result.stderr.strip().split()[0]


def picker_cell(image, geometry, colour):
    """Centre of the picker's grid cell of this colour."""
    left, top, width, height = geometry
    cells = [box for box in e2e.find_blocks(image, colour)
             if left <= box[0] and box[2] <= left + width and top <= box[1] and box[3] <= top + height
             and 6 <= box[2] - box[0] <= 40 and 6 <= box[3] - box[1] <= 40]
    if not cells:
        raise e2e.E2eFailure(f'the palette picker shows no entry of colour {colour}')
    return (cells[0][0] + cells[0][2]) // 2, (cells[0][1] + cells[0][3]) // 2


def wait_window(program, title, what):
    found = []
    e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, title)) or found, 20, what, program)
    return found[0]


def wait_gone(program, title, what):
    e2e.wait_until(lambda: not e2e.visible_windows(program, title), 20, what, program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'ramp-16-31', project, os.path.join(workspace, 'white.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    # The palette picker drags out ranges.
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write('\n[Dialogs\\TDlgColorPalette\\settings]\nselectionMode=rangeSelect\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        start = program.settled_screenshot(os.path.join(workspace, 'start.png'))
        bar = gradient_bar(start)

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'q')
        manager = wait_window(program, '^Gradient$', 'Q did not open the gradient manager')
        program.xdotool('windowfocus', '--sync', manager)
        program.xdotool('key', 'alt+a')
        editor = wait_window(program, '^Edit Gradient$', '"Add..." did not open the gradient editor')

        program.xdotool('windowfocus', '--sync', editor)
        program.xdotool('key', 'alt+d')
        picker = wait_window(program, '^Colors$', '"Define Colors..." showed no palette picker')
        program.wait_for_settled_windows(time.time() + 30)
        geometry = e2e.window_geometry(program, picker)
        shown = program.settled_screenshot(os.path.join(workspace, 'picker.png'))
        first, last = picker_cell(shown, geometry, RAMP[0]), picker_cell(shown, geometry, RAMP[-1])
        program.xdotool('mousemove', '--sync', str(first[0]), str(first[1]))
        program.xdotool('mousedown', '1')
        for step in range(1, 6):
            program.xdotool('mousemove', '--sync', str(first[0] + (last[0] - first[0]) * step // 5), str(last[1]))
            time.sleep(0.05)
        program.xdotool('mouseup', '1')
        e2e.wait_for_active(program, picker, 'the palette picker does not have the keyboard')
        program.xdotool('key', 'Return')
        wait_gone(program, '^Colors$', 'the palette picker stayed open')

        program.xdotool('windowfocus', '--sync', editor)
        program.xdotool('key', 'Return')
        wait_gone(program, '^Edit Gradient$', 'OK did not close the gradient editor')
        program.xdotool('windowfocus', '--sync', manager)
        program.xdotool('key', 'Return')
        wait_gone(program, '^Gradient$', '"Select" did not close the gradient manager')

        program.xdotool('mousemove', '5', str(display_height(program) - 5))
        chosen = program.settled_screenshot(os.path.join(workspace, 'chosen.png'))
        shown_bar = os.path.join(workspace, 'bar.png')
        chosen.crop(bar).save(shown_bar)
        strip = os.path.join(workspace, 'strip.png')
        strip_image = Image.new('RGB', (16, 1))
        strip_image.putdata(RAMP)
        strip_image.save(strip)
        expected = os.path.join(workspace, 'expected.png')
        subprocess.run(['convert', strip, '-sample', f'{bar[2] - bar[0]}x{bar[3] - bar[1]}!', expected], check=True)
        differing = differing_pixels(shown_bar, expected)
        if differing != '0':
            raise e2e.E2eFailure(f'the gradient bar differs from entries 16..31 scaled with -sample in {differing} '
                                 'pixels')

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+z')
        undone = program.settled_screenshot(os.path.join(workspace, 'undone.png'))
        if crop_bytes(undone, bar) != crop_bytes(start, bar):
            raise e2e.E2eFailure(f'Ctrl+Z left the gradient bar {share_of(undone, bar, GREEN):.0%} green, '
                                 'not as it was')

        # The "..." is the last button of the row under the bar, at its right end.
        button = (bar[2] - 8, bar[3] + 10)
        program.xdotool('mousemove', '--sync', str(button[0]), str(button[1]))
        program.xdotool('click', '1')
        chooser = wait_window(program, '^Select Gradient$', 'the "..." under the gradient bar opened no picker')
        left, top, _, _ = e2e.window_geometry(program, chooser)
        if abs(left - bar[0]) > 10 or abs(top - bar[1]) > 10:
            raise e2e.E2eFailure(f'the gradient picker opened at ({left}, {top}), not at the bar ({bar[0]}, {bar[1]})')
        program.xdotool('key', 'Escape')
        wait_gone(program, '^Select Gradient$', 'Escape did not close the gradient picker')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def display_height(program):
    return e2e.work_area(program)[3]


if __name__ == '__main__':
    e2e.run(test)
