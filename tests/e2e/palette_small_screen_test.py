#!/usr/bin/env python3
"""At QT_SCALE_FACTOR=2 on a 1600 x 1000 screen (800 x 500 of the program's
own pixels) the "Color Palette" window as a first start arranges it shows
its edit area (the key of "Toggle Color Select/Edit Area") usable: the
colour bars under the R, G and B sliders lie one below the other, each its
full height and wide enough to pick a value on, inside the work area
(_NET_WORKAREA), with the R, G and B sliders above them as wide.

Grown for its edit area, the window covers no other tool window where its
column has room for it (on a 1600 x 1100 screen, below its place), and where
it has none (1600 x 1000) it covers them no more than the area forces.

At 1x on a 1,024 x 768 screen, where the first start makes the window
narrow, each of its five page tabs is in sight at once and a click on it,
the first on any tab, shows the page it belongs to (the window's title names
it); no two tabs look alike.

A colour bar is found on the screen as rows where one channel runs through
the shades while the other two stay as the colour has them."""
import os
import re
import subprocess
import time

import e2e_support as e2e

SCREENS = ((1600, 1000), (1600, 1100))
SCALE = 2
TITLE = r'^Tessary - layers\.tsr'
PALETTE_TITLE = r'^Color Palette'
PALETTE_KEY = 'K'
TOGGLE_KEY = 'T'
# The bars' height and the least width a value can be picked on, in the program's pixels.
BAR_HEIGHT = 6
USABLE_WIDTH = 100
# A bar's row runs through at least this many shades of its channel.
SHADES = 60
CHANNELS = ('red', 'green', 'blue')


def store_keys(home):
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiShowPaletteWindow={e2e.SHIFT_CTRL_ALT | ord(PALETTE_KEY)}\n'
                     f'shortCutToggleSelectEditColorArea={e2e.SHIFT_CTRL_ALT | ord(TOGGLE_KEY)}\n')


def open_edit_area(program):
    """Shows the palette window (by its key where the layout hides it) and its
    edit area (by the toggle key); the palette window's id."""
    main = program.wait_for_window(TITLE)
    e2e.work_window(program)
    if not e2e.visible_windows(program, PALETTE_TITLE):
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+' + PALETTE_KEY.lower())
    e2e.wait_until(lambda: e2e.visible_windows(program, PALETTE_TITLE), 30, 'no palette window showed', program)
    program.xdotool('windowfocus', '--sync', main)
    program.xdotool('key', 'ctrl+alt+shift+' + TOGGLE_KEY.lower())
    e2e.wait_until(lambda: e2e.visible_windows(program, PALETTE_TITLE + ' - Edit Color as RGB'), 30,
                   'the key showed no edit area in the palette window', program)
    return e2e.visible_windows(program, PALETTE_TITLE)[0]


def channel_run(row, channel):
    """The longest run of pixels in the row where only the channel changes,
    as (start, length, shades), or None."""
    others = [c for c in range(3) if c != channel]
    best = None
    start = 0
    for x in range(1, len(row) + 1):
        if x == len(row) or any(row[x][c] != row[start][c] for c in others):
            shades = len({row[i][channel] for i in range(start, x)})
            if shades >= SHADES and (best is None or x - start > best[1]):
                best = (start, x - start, shades)
            start = x
    return best


def colour_bars(image, box):
    """Each channel's bar in the box: (top, bottom, left, width) of its
    rows, or a failure naming what is missing."""
    left, top, right, bottom = box
    pixels = image.load()
    bars = []
    for channel, name in enumerate(CHANNELS):
        rows = []
        for y in range(top, bottom):
            row = [pixels[x, y] for x in range(left, right)]
            found = channel_run(row, channel)
            if found:
                rows.append((y, found[0] + left, found[1]))
        if not rows:
            raise e2e.E2eFailure(f'the palette window shows no {name} bar')
        first = rows[0][0]
        last = first
        while last + 1 - first < len(rows) and rows[last + 1 - first][0] == last + 1:
            last += 1
        bars.append((first, last + 1, min(r[1] for r in rows[:last + 1 - first]),
                     min(r[2] for r in rows[:last + 1 - first])))
    return bars


def problems_of(bars, area):
    found = []
    for name, (top, bottom, left, width) in zip(CHANNELS, bars):
        if bottom - top < (BAR_HEIGHT - 1) * SCALE:
            found.append(f'the {name} bar is {bottom - top} rows high')
        if width < USABLE_WIDTH * SCALE:
            found.append(f'the {name} bar is {width} pixels wide')
        if top < area[1] or bottom > area[1] + area[3]:
            found.append(f'the {name} bar at rows {top} to {bottom} lies outside the work area')
    tops = [bar[0] for bar in bars]
    # A slider's row lies between each two bars.
    for above, below, name in zip(bars, bars[1:], CHANNELS[1:]):
        if below[0] - above[1] < 8 * SCALE:
            found.append(f'the {name} bar starts {below[0] - above[1]} rows below the one above it')
    if tops != sorted(tops):
        found.append(f'the bars lie in the order of their tops {tops}')
    return found


PAGES = ('Edit Color as RGB', 'Edit Color as HSL', 'Edit/Move Colors', 'Edit Contrast',
         'Edit Stencil based Selection')
# The page tabs' top edge lies this far above the window's bottom, give or take.
TABS_ABOVE_BOTTOM = (200, 130)
# A tab is a run of at least this many pixels apart from the window's face.
TAB_WIDTH = 12


def page_tabs(image, place):
    """The runs of the page tabs' top row, as (left, right) on the screen:
    the first row above the pages with three or more runs of pixels that
    differ from the window's face (the gaps between the rounded tabs)."""
    left, top, width, height = place
    for y in range(top + height - TABS_ABOVE_BOTTOM[0], top + height - TABS_ABOVE_BOTTOM[1]):
        face = image.getpixel((left, y))
        runs = []
        start = None
        for x in range(left, left + width + 1):
            apart = x < left + width and sum(abs(a - b) for a, b in zip(image.getpixel((x, y)), face)) >= 15
            if apart and start is None:
                start = x
            elif not apart and start is not None:
                if x - start >= TAB_WIDTH:
                    runs.append((start, x - 1))
                start = None
        if len(runs) >= 3:
            return y, runs
    raise e2e.E2eFailure('no row of page tabs found in the palette window')


def check_page_tabs(program, palette, workspace):
    place = e2e.window_geometry(program, palette)
    shot = program.settled_screenshot(os.path.join(workspace, 'tabs.png'))
    y, tabs = page_tabs(shot, place)
    if len(tabs) != len(PAGES):
        raise e2e.E2eFailure(f'the palette window {place[2]} pixels wide shows {len(tabs)} tabs at {tabs}, '
                             f'not {len(PAGES)}')
    looks = [shot.crop((tab[0], y, tab[1] + 1, y + 14)).tobytes() for tab in tabs]
    alike = [(a, b) for a in range(len(tabs)) for b in range(a + 1, len(tabs)) if looks[a] == looks[b]]
    if alike:
        raise e2e.E2eFailure(f'the tabs {alike} look alike')
    # The last first: a tab hidden until another is clicked fails at once.
    # The Edit/Move page last, for the steps that follow.
    for index in (4, 3, 1, 0, 2):
        program.xdotool('mousemove', '--sync', str((tabs[index][0] + tabs[index][1]) // 2), str(y + 8))
        program.xdotool('click', '1')
        e2e.wait_until(lambda: e2e.visible_windows(program, re.escape(f'Color Palette - {PAGES[index]}')), 10,
                       f'a click on tab {index + 1} did not show "{PAGES[index]}"', program)


# Windows placed edge to edge may share their border's pixel.
SHARED_EDGE = 1


def other_tool_windows(program, palette):
    """The frame places of the program's other named windows but the main window."""
    return [(name, place) for _, name, place in e2e.named_tool_windows(program, but=palette)]


def rows_shared(a, b):
    """The rows two places share where their columns meet, 0 where they do not."""
    if min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) <= 0:
        return 0
    return max(0, min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]))


def free_rows(column, others, area):
    """The most rows, one below the other inside the work area, that no other
    window covers in the column (left and width of the place)."""
    in_column = [place for _, place in others if rows_shared(column, place)]
    best = 0
    for top in [area[1]] + [place[1] + place[3] for place in in_column]:
        if any(place[1] < top < place[1] + place[3] for place in in_column):
            continue
        bottom = min([area[1] + area[3]] + [place[1] for place in in_column if place[1] >= top])
        best = max(best, bottom - top)
    return best


def covering_problems(program, palette, area):
    place = e2e.frame_geometry(program, palette)
    others = other_tool_windows(program, palette)
    column = (place[0], area[1], place[2], area[3])
    room = free_rows(column, others, area)
    forced = max(SHARED_EDGE, place[3] - room)
    return [f'it covers {rows_shared(place, other)} rows of {name!r} at {other} (the area forces '
            f'{place[3] - room}, its column has {room} free rows)'
            for name, other in others if rows_shared(place, other) > forced], place


def run_at(screen, arguments, workspace, project):
    home = os.path.join(workspace, f'home-{screen[1]}')
    os.makedirs(home)
    store_keys(home)
    display = e2e.VirtualDisplay(*screen)
    program = e2e.Program(display, arguments.tessary, [project], home, {'QT_SCALE_FACTOR': str(SCALE)})
    try:
        palette = open_edit_area(program)
        area = e2e.work_area(program)

        def reading(image):
            left, top, width, height = e2e.window_geometry(program, palette)
            bars = colour_bars(image, (left, top, left + width, top + height))
            found = problems_of(bars, area)
            if found:
                raise e2e.E2eFailure(f'the palette window at {left}, {top} {width} x {height}: ' + '; '.join(found))
            return bars
        program.wait_for_screen(os.path.join(workspace, f'palette-edit-{screen[1]}.png'), reading,
                                f'the palette window\'s edit area at {screen[0]} x {screen[1]}', timeout=60)
        e2e.unchanged_for(lambda: e2e.frame_geometry(program, palette), 1.0, 30, 'the grown palette window',
                          program)
        found, place = covering_problems(program, palette, area)
        if found:
            raise e2e.E2eFailure(f'the palette window grown to {place} on {screen[0]} x {screen[1]}: '
                                 + '; '.join(found))
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def tabs_at_1x(arguments, workspace, project):
    home = os.path.join(workspace, 'home-1x')
    os.makedirs(home)
    store_keys(home)
    display = e2e.VirtualDisplay(1024, 768)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        palette = open_edit_area(program)
        program.wait_for_settled_windows(time.time() + 30)
        check_page_tabs(program, palette, workspace)
    finally:
        program.close()
        display.close()


def test(arguments, workspace):
    project = os.path.join(workspace, 'layers.tsr')
    subprocess.run([arguments.make_fixture, 'layers-3', project, os.path.join(workspace, 'layers.png')], check=True)
    for screen in SCREENS:
        run_at(screen, arguments, workspace, project)
    tabs_at_1x(arguments, workspace, project)


if __name__ == '__main__':
    e2e.run(test)
