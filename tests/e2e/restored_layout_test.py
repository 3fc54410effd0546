#!/usr/bin/env python3
"""On a 1,024 x 768 screen at scale 1, the layout a first start (with a
project of two layers) arranged is put back by the second start in the same
home without covering the work window: no tool window reaches over the home
screen ("Home"). Nor on a start when the stored layout gives the left column
less room than the Layers window needs (249 pixels, as a layout stored while
the window's content was narrower has it): the window, as wide as it must
be, reaches neither over the home screen nor, once Ctrl+N and Return made a
project, over the work view ("Canvas : ..."). That start repairs the
stored layout as the window manager maximises the main window: the left
column starts where the first start's did, beside a work window as wide as
the first start's, and the repaired layout is stored, so a window the user
then moves (the "Color Palette" window, moved down) is where they left it at
the next start, the others where they were. The main window, maximised,
keeps the normal place its layout stores from start to start. From the
repaired start on every core is kept busy, as on a loaded machine whose
window manager maximises the main window late."""
import os
import subprocess

import e2e_support as e2e

SCREEN = (1024, 768)
WORK_WINDOW = r'^(Canvas : |Home$)'
# Windows placed edge to edge may share their border's pixel.
SHARED_EDGE = 1


def overlap(a, b):
    left = max(a[0], b[0])
    top = max(a[1], b[1])
    right = min(a[0] + a[2], b[0] + b[2])
    bottom = min(a[1] + a[3], b[1] + b[3])
    return max(0, right - left), max(0, bottom - top)


def windows_over_work_window(program):
    """The tool windows that cover part of the work window, with their places."""
    work = e2e.work_window(program)
    work_area = e2e.window_geometry(program, work)
    found = []
    for _, name, place in e2e.named_tool_windows(program, but=work):
        width, height = overlap(place, work_area)
        if width > SHARED_EDGE and height > SHARED_EDGE:
            found.append(f'{name!r} at {place}')
    return found, work_area


def arrangement(program):
    found = []
    for window in sorted(e2e.program_windows(program)):
        try:
            found.append((window, e2e.frame_geometry(program, window)))
        except e2e.E2eFailure:
            found.append((window, 'gone'))
    return found


def settle(program, what):
    e2e.work_window(program)
    e2e.unchanged_for(lambda: arrangement(program), 1.5, 60, what, program)


def expect_uncovered(program, what):
    found, work_area = windows_over_work_window(program)
    if found:
        raise e2e.E2eFailure(f'{what}, these windows lie over the work window at {work_area}: {found}\n'
                             f'{program.output()}')


# The stored left column's width, narrower than the Layers window can be.
NARROW_COLUMN = 249
LEFT_COLUMN = ('layers', 'toolOptions', 'brushContainer')


def stored_main_place(home):
    """The normal place of the main window in the stored default layout."""
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings) as handle:
        values = dict(line.partition('=')[::2] for line in handle.read().split('\n'))
    return tuple(int(values[f'layout_0.window.main.{side}']) for side in ('left', 'top', 'width', 'height'))


def narrow_left_column(home):
    """Rewrites the stored default layout: the left column NARROW_COLUMN wide,
    the work window widened to start where the column ends."""
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings) as handle:
        lines = handle.read().split('\n')
    values = {}
    for line in lines:
        key, _, value = line.partition('=')
        values[key] = value
    prefix = 'layout_0.window.'
    column_left = int(values[prefix + 'layers.left'])
    column_width = int(values[prefix + 'layers.width'])
    if column_width <= NARROW_COLUMN:
        raise e2e.E2eFailure(f'the first start stored a left column of {column_width} pixels')
    changed = {prefix + 'magnify.left': column_left + NARROW_COLUMN,
               prefix + 'magnify.width': int(values[prefix + 'magnify.width']) + column_width - NARROW_COLUMN}
    for window in LEFT_COLUMN:
        changed[prefix + window + '.width'] = NARROW_COLUMN
    with open(settings, 'w') as handle:
        handle.write('\n'.join(f'{line.partition("=")[0]}={changed[line.partition("=")[0]]}'
                                if line.partition('=')[0] in changed else line for line in lines))


PALETTE = r'^Color Palette'
PALETTE_MOVED_BY = 60


def named_places(program):
    """The frame places of the program's windows by their names (the work
    window under "work")."""
    work = e2e.work_window(program)
    places = {'work': e2e.frame_geometry(program, work)}
    for window in e2e.program_windows(program):
        if window == work:
            continue
        try:
            name = program.xdotool('getwindowname', window)
            places[name] = e2e.frame_geometry(program, window)
        except e2e.E2eFailure:
            continue
    return places


def expect_column_beside_work_window(program, first, what):
    """The Layers window and the work window start where, and are as wide as,
    the first start had them."""
    now = named_places(program)
    found = [f'{name} at {now.get(name)} (the first start: {first.get(name)})' for name in ('Layers', 'work')
             if now.get(name) is None or first.get(name) is None or now[name][0] != first[name][0]
             or now[name][2] != first[name][2]]
    if found:
        raise e2e.E2eFailure(f'{what}: ' + '; '.join(found) + f'\n{program.output()}')
    return now


def move_palette_down(program):
    """Moves the palette window down as a drag by the user does; where it came to rest."""
    palette = e2e.visible_windows(program, PALETTE)[0]
    left, top, _, _ = e2e.window_geometry(program, palette)
    before = e2e.frame_geometry(program, palette)
    program.xdotool('windowmove', '--sync', palette, str(left), str(top + PALETTE_MOVED_BY))
    e2e.wait_until(lambda: e2e.frame_geometry(program, palette) != before, 30, 'the palette window did not move',
                   program)
    return e2e.unchanged_for(lambda: e2e.frame_geometry(program, palette), 1.0, 30, 'the moved palette window',
                             program)


def start_again(display, arguments, home, what):
    program = e2e.Program(display, arguments.tessary, [], home)
    window = program.wait_for_window('^Tessary$')
    settle(program, f'the windows of {what}')
    expect_uncovered(program, f'on {what}, on the home screen')
    return program, window


def quit_program(program, window):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'alt+F4')
    e2e.wait_until(lambda: program.process.poll() is not None, 30, 'Alt+F4 left the program running', program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'layers.tsr')
    subprocess.run([arguments.make_fixture, 'layers-2', project, os.path.join(workspace, 'layers.png')], check=True)
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    display = e2e.VirtualDisplay(*SCREEN)
    programs = []
    try:
        programs.append(e2e.Program(display, arguments.tessary, [project], home))
        window = programs[-1].wait_for_window(r'^Tessary - layers\.tsr')
        settle(programs[-1], 'the windows of the first start')
        expect_uncovered(programs[-1], 'on the first start')
        first = named_places(programs[-1])
        main_places = []
        quit_program(programs[-1], window)
        main_places.append(stored_main_place(home))

        program, window = start_again(display, arguments, home, 'the second start')
        programs.append(program)
        quit_program(program, window)
        main_places.append(stored_main_place(home))

        with e2e.BusyCores():
            narrow_left_column(home)
            program, window = start_again(display, arguments, home, 'a start with a narrower stored left column')
            programs.append(program)
            expect_column_beside_work_window(program, first, 'a start with a narrower stored left column')
            moved = move_palette_down(program)
            e2e.new_project_by_keys(program, window)
            e2e.wait_until(lambda: e2e.visible_windows(program, '^Canvas : '), 30, 'Return made no project',
                           program)
            settle(program, 'the windows with the new project')
            expect_uncovered(program, 'with a project after a start with a narrower stored left column')
            left = named_places(program)
            quit_program(program, window)
            main_places.append(stored_main_place(home))

            program, window = start_again(display, arguments, home, 'the start after the repaired one')
            programs.append(program)
            now = expect_column_beside_work_window(program, first, 'the start after the repaired one')
            palette = e2e.frame_geometry(program, e2e.visible_windows(program, PALETTE)[0])
            if palette != moved:
                raise e2e.E2eFailure(f'the palette window, moved to {moved}, came back at {palette}\n'
                                     f'{program.output()}')
            kept = ('Layers', 'Tool & Paint Settings', 'Brush Container')
            found = [f'{name} at {now.get(name)}, left at {left.get(name)}' for name in kept
                     if now.get(name) != left.get(name)]
            if found:
                raise e2e.E2eFailure('the start after the repaired one: ' + '; '.join(found)
                                     + f'\n{program.output()}')
            if len(set(main_places)) != 1:
                raise e2e.E2eFailure(f'the stored normal place of the main window went from start to start: '
                                     f'{main_places}')
    finally:
        for program in programs:
            program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
