#!/usr/bin/env python3
"""On a 1600 x 1000 screen, at scale 1 and at QT_SCALE_FACTOR=2 (where the
screen holds 800 x 500 of the program's own pixels), the Layers window lies
inside the area windows may use (_NET_WORKAREA) and shows its layer rows (the
active row found by its colour (55, 132, 168), a full row high),
Ctrl+Shift+P opens "Find Shortcut" inside that area, its list shown, and the
"Color Palette" window lies inside it too with its title and the row under
its grid ("Remap", the colour field, the "Select" and "Edit" tabs) whole.
"Preferences" opens inside that area too, so that its OK and Cancel at its
foot are on the screen (its pages scroll where the screen is short).

"Whole" is read from the screen: the light text and marks of the window's
title bar and of the part below its grid, cut into words at gaps of three
pixels or more, are compared with the same window made wide. Below the grid
every word must show at its full width (the controls may move to a second
row); the title may drop only its detail after the " - ", never cut the
name."""
import os
import subprocess

import e2e_support as e2e

SCREEN = (1600, 1000)
TITLE = r'^Tessary - layers\.tsr'
ACTIVE_ROW = (55, 132, 168)
ROW_HEIGHT = 28
SHOW_KEY = 'L'
PALETTE_KEY = 'K'
PREFERENCES_KEY = 'J'
PALETTE_TITLE = r'^Color Palette'
# The grid of the fixture's palette is green; the window's controls lie below it.
GRID_GREEN = (0, 255, 0)
TITLE_BAR_HEIGHT = 18
# The words the title may lose when narrow: "-" and the detail after it.
TITLE_DETAIL_WORDS = 2
# The title bar's options and close buttons at its right end.
TITLE_BUTTON_WORDS = 2


def store_show_key(home):
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiShowLayerWindow={e2e.SHIFT_CTRL_ALT | ord(SHOW_KEY)}\n'
                     f'miShowPaletteWindow={e2e.SHIFT_CTRL_ALT | ord(PALETTE_KEY)}\n'
                     f'miPreferences={e2e.SHIFT_CTRL_ALT | ord(PREFERENCES_KEY)}\n')


def outside_area(program, window):
    """Why the window with its frame is not inside the work area, or None."""
    area_left, area_top, area_width, area_height = e2e.work_area(program)
    left, top, width, height = e2e.frame_geometry(program, window)
    if left < area_left or top < area_top or left + width > area_left + area_width \
            or top + height > area_top + area_height:
        return (f'{program.xdotool("getwindowname", window)!r} at {left}, {top} {width} x {height} reaches past '
                f'the work area {area_left}, {area_top} {area_width} x {area_height}')
    return None


def wait_inside(program, window, what):
    problems = []
    try:
        e2e.wait_until(lambda: problems.append(outside_area(program, window)) or problems[-1] is None, 60, what,
                       program)
    except e2e.E2eFailure:
        # Says where the window lies, which is known only after the wait.
        raise e2e.E2eFailure(f'{what}: {problems[-1] if problems else ""}')


def active_row_in(program, window, scale, screen):
    """The active row's block inside the window, or a failure while none shows."""
    left, top, width, height = e2e.window_geometry(program, window)
    for block in e2e.find_blocks(screen.crop((left, top, left + width, top + height)), ACTIVE_ROW):
        block_left, block_top, block_right, block_bottom = block
        if block_bottom - block_top >= (ROW_HEIGHT - 2) * scale and block_right - block_left > 60 * scale:
            return block
    raise e2e.E2eFailure('the Layers window shows no whole layer row')


def is_light(pixel):
    return min(pixel) > 150


def words_in(image, box, scale):
    """The light words inside the box, line by line from the top: (line,
    left, width) with left relative to the box; a gap of 3 * scale columns
    or more parts two words, a row without light pixels parts two lines."""
    left, top, right, bottom = box
    pixels = image.load()
    lit_rows = [y for y in range(top, bottom) if any(is_light(pixels[x, y]) for x in range(left, right))]
    lines = []
    for y in lit_rows:
        if lines and y == lines[-1][1]:
            lines[-1][1] = y + 1
        else:
            lines.append([y, y + 1])
    words = []
    for number, (line_top, line_bottom) in enumerate(lines):
        columns = [x for x in range(left, right)
                   if any(is_light(pixels[x, y]) for y in range(line_top, line_bottom))]
        start = previous = None
        for x in columns + [None]:
            if x is not None and previous is not None and x - previous - 1 < 3 * scale:
                previous = x
                continue
            if start is not None:
                words.append((number, start - left, previous + 1 - start))
            start = previous = x
    return words


def palette_parts(program, palette, scale, image):
    """The words of the palette window's title bar and of its part below the
    grid, or a failure while the window shows no grid."""
    left, top, width, height = e2e.window_geometry(program, palette)
    pixels = image.load()
    green_rows = [y for y in range(top, top + height)
                  if any(pixels[x, y] == GRID_GREEN for x in range(left, left + width, 2))]
    if not green_rows:
        raise e2e.E2eFailure('the palette window shows no grid')
    title = words_in(image, (left, top, left + width, top + TITLE_BAR_HEIGHT * scale), scale)
    below = words_in(image, (left, green_rows[-1] + 1, left + width, top + height), scale)
    return title, below


def cut_words(shown, whole, scale):
    """What of the whole window's words the shown window cuts, or None."""
    shown_title, shown_below = shown
    whole_title, whole_below = whole
    tolerance = scale
    widths = sorted(width for _, _, width in shown_below)
    whole_widths = sorted(width for _, _, width in whole_below)
    if len(widths) != len(whole_widths) or any(abs(a - b) > tolerance for a, b in zip(widths, whole_widths)):
        return f'below the grid the words are {widths} pixels wide, in the wide window {whole_widths}'
    title = [width for _, _, width in shown_title]
    whole_title = [width for _, _, width in whole_title]
    buttons = TITLE_BUTTON_WORDS
    for dropped in range(TITLE_DETAIL_WORDS + 1):
        kept = whole_title[:len(whole_title) - buttons - dropped] + whole_title[len(whole_title) - buttons:]
        if len(kept) == len(title) and all(abs(a - b) <= tolerance for a, b in zip(title, kept)):
            return None
    return f'the title\'s words are {title} pixels wide, in the wide window {whole_title}'


def check_palette(program, main, workspace, scale):
    if not e2e.visible_windows(program, PALETTE_TITLE):
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+' + PALETTE_KEY.lower())
    e2e.wait_until(lambda: e2e.visible_windows(program, PALETTE_TITLE), 30, 'no palette window showed', program)
    palette = e2e.visible_windows(program, PALETTE_TITLE)[0]
    wait_inside(program, palette, f'at scale {scale} the palette window')
    shown = program.wait_for_screen(os.path.join(workspace, f'palette-{scale}.png'),
                                    lambda image: palette_parts(program, palette, scale, image), f'at scale {scale}')

    # The same window wide enough for everything in one row, above the others.
    area_left, area_top, _, _ = e2e.work_area(program)
    _, top, _, height = e2e.window_geometry(program, palette)
    program.xdotool('windowmove', palette, str(area_left), str(top))
    program.xdotool('windowsize', palette, str(500 * scale), str(height))
    program.xdotool('windowraise', palette)
    e2e.wait_until(lambda: e2e.window_geometry(program, palette)[2] == 500 * scale, 30,
                   'the palette window did not take the width it was given', program)

    def whole_reading(image):
        # The grid is drawn across the new width once the window has painted.
        left, top, width, height = e2e.window_geometry(program, palette)
        pixels = image.load()
        if not any(pixels[left + width - 10 * scale, y] == GRID_GREEN for y in range(top, top + height)):
            return None
        return palette_parts(program, palette, scale, image)
    whole = program.wait_for_screen(os.path.join(workspace, f'palette-wide-{scale}.png'), whole_reading,
                                    f'at scale {scale} the wide palette window')
    problem = cut_words(shown, whole, scale)
    if problem:
        raise e2e.E2eFailure(f'at scale {scale} the arranged palette window cuts what it shows: {problem}')


def check_at_scale(arguments, workspace, display, project, scale):
    home = os.path.join(workspace, f'home-{scale}')
    os.makedirs(home)
    store_show_key(home)
    program = e2e.Program(display, arguments.tessary, [project], home, {'QT_SCALE_FACTOR': str(scale)})
    try:
        main = program.wait_for_window(TITLE)
        e2e.work_window(program)
        if not e2e.visible_windows(program, '^Layers$'):
            program.xdotool('windowfocus', '--sync', main)
            program.xdotool('key', 'ctrl+alt+shift+' + SHOW_KEY.lower())
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Layers$'), 30, 'no Layers window showed', program)
        layers = e2e.visible_windows(program, '^Layers$')[0]
        wait_inside(program, layers, f'at scale {scale} the Layers window')
        program.wait_for_screen(os.path.join(workspace, f'layers-{scale}.png'),
                                lambda image: active_row_in(program, layers, scale, image), f'at scale {scale}')

        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+shift+p')
        finder = program.wait_for_window('^Find Shortcut$', timeout=30)
        wait_inside(program, finder, f'at scale {scale} "Find Shortcut"')
        _, _, _, height = e2e.window_geometry(program, finder)
        if height < 150 * scale:
            raise e2e.E2eFailure(f'at scale {scale} "Find Shortcut" is only {height} pixels high: no list shows')
        program.xdotool('windowfocus', '--sync', finder)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Find Shortcut$'), 30,
                       'Escape left "Find Shortcut" open', program)

        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+' + PREFERENCES_KEY.lower())
        preferences = program.wait_for_window('^Preferences$', timeout=30)
        wait_inside(program, preferences, f'at scale {scale} "Preferences" (OK and Cancel at its foot)')
        program.xdotool('windowfocus', '--sync', preferences)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Preferences$'), 30,
                       'Escape left "Preferences" open', program)

        check_palette(program, main, workspace, scale)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()


def test(arguments, workspace):
    project = os.path.join(workspace, 'layers.tsr')
    subprocess.run([arguments.make_fixture, 'layers-3', project, os.path.join(workspace, 'layers.png')], check=True)
    display = e2e.VirtualDisplay(*SCREEN)
    try:
        for scale in (1, 2):
            check_at_scale(arguments, workspace, display, project, scale)
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
