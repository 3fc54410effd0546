#!/usr/bin/env python3
""""Turn Project into Tile Maps..." on a 100 x 50 project: OK in the tile
mapping settings (16 x 16 tiles), Yes to the question about the undo
history, Ctrl+S: the file holds a 112 x 64 tile map.

The project's layer had no transparency: a notice at the top of the screen
says so, in the dark style. Each of its lines of text (and its "Got it")
stands out from its face by at least 4.5 : 1 on the screen."""
import os
import subprocess

import e2e_support as e2e

# The key this user gave "Turn Project into Tile Maps...": Ctrl+Alt+Shift+K.
TURN_INTO_TILE_MAPS = e2e.SHIFT_CTRL_ALT | ord('K')
# Readable text on its background (WCAG level AA).
READABLE = 4.5
# A pixel this far from the face belongs to text (or its smoothed edge).
INK = 1.2


def luminance(colour):
    def linear(channel):
        value = channel / 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    return 0.2126 * linear(colour[0]) + 0.7152 * linear(colour[1]) + 0.0722 * linear(colour[2])


def contrast(first, second):
    a, b = sorted((luminance(first), luminance(second)))
    return (b + 0.05) / (a + 0.05)


def notice_window(program, area):
    """The window at the top centre of the work area, narrower than most of it: the notice."""
    for window in e2e.program_windows(program):
        try:
            left, top, width, _ = e2e.window_geometry(program, window)
        except e2e.E2eFailure:
            continue
        centred = abs(left + width // 2 - (area[0] + area[2] // 2)) <= 1
        if top == area[1] and centred and width < area[2] * 3 // 4:
            return window
    return None


def text_bands(image, box):
    """The notice's face colour and its bands of rows holding text, each as
    (first row, last row, the highest contrast of a pixel to the face)."""
    left, top, right, bottom = box
    pixels = image.load()
    counts = {}
    for y in range(top, bottom):
        for x in range(left, right):
            counts[pixels[x, y]] = counts.get(pixels[x, y], 0) + 1
    face = max(counts, key=counts.get)
    bands = []
    for y in range(top, bottom):
        best = max(contrast(pixels[x, y], face) for x in range(left, right))
        if best < INK:
            continue
        if bands and bands[-1][1] == y - 1:
            bands[-1] = (bands[-1][0], y, max(bands[-1][2], best))
        else:
            bands.append((y, y, best))
    return face, bands


def check_notice(program, workspace):
    area = e2e.work_area(program)
    e2e.wait_until(lambda: notice_window(program, area), 30, 'no notice showed at the top of the screen', program)
    notice = notice_window(program, area)

    def reading(image):
        left, top, width, height = e2e.window_geometry(program, notice)
        # Inside its border.
        face, bands = text_bands(image, (left + 3, top + 3, left + width - 3, top + height - 3))
        if len(bands) < 2:
            raise e2e.E2eFailure(f'the notice shows {len(bands)} lines of text on {face}')
        faint = [band for band in bands if band[2] < READABLE]
        if faint:
            raise e2e.E2eFailure(f'on the notice\'s face {face} the rows {[(b[0] - top, b[1] - top) for b in faint]} '
                                 f'stand out only {[round(b[2], 2) for b in faint]} : 1')
        return bands
    program.wait_for_screen(os.path.join(workspace, 'notice.png'), reading, 'the notice in the dark style',
                            timeout=15)


def test(arguments, workspace):
    project = os.path.join(workspace, 'plain.tsr')
    subprocess.run([arguments.make_fixture, 'plain-100x50', project, os.path.join(workspace, 'plain.png')],
                   check=True)
    if e2e.project_reading(arguments, 'read-size', project) != '100 50':
        raise e2e.E2eFailure('the fixture is not 100 x 50')

    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    e2e.add_preferences(settings, {'useDarkSkin': '1'})
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiTurnProjectIntoTileMaps={TURN_INTO_TILE_MAPS}\n')

    display = e2e.VirtualDisplay()
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - plain\.tsr'), 30,
                       'plain.tsr did not become the current project', program)
        main = e2e.visible_windows(program, r'^Tessary - plain\.tsr')[0]
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+k')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Tile Mapping Settings$'), 30,
                       'the tile mapping settings did not open', program)
        dialog = e2e.visible_windows(program, '^Tile Mapping Settings$')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'Return')
        # The question about the undo history (a box titled with the program's name), answered Yes.
        e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 30, 'no question was asked', program)
        e2e.close_message_box(program)
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Tile Mapping Settings$'), 30,
                       'the tile mapping settings stayed open', program)
        check_notice(program, workspace)

        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_reading(arguments, 'read-size', project, '112 64', 'plain.tsr holds a canvas of', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
