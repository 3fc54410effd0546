#!/usr/bin/env python3
"""A first start as a user has it, the intro shown, while every core of the
machine is busy, on a 1,024 x 768 screen and at QT_SCALE_FACTOR=2 on a
1,600 x 1,000 one. The window manager maximises the main window late, and
the tool windows are arranged for the maximised window: their columns reach
its right edge, none lies over the work window. The user moves the "Color
Palette" window 60 pixels down as soon as it stands there, while the intro
is still going: it stays there as the intro goes and the start-up steps
run, and while the main window changes (a new project by Ctrl+N and
Return), and is where they left it at the next start, every other window
shown there where it was."""
import os
import re
import time

import e2e_support as e2e

SCREENS = (((1024, 768), {}), ((1600, 1000), {'QT_SCALE_FACTOR': '2'}))
PALETTE = r'^Color Palette'
MOVED_BY = 60
# The arrangement's last column ends at the main window's edge; the frames
# of a scaled display round to its device pixels.
EDGE_ROUNDING = 4
# Windows placed edge to edge may share their border's pixel.
SHARED_EDGE = 1


def places(program):
    """The frame places of the program's named windows, the work window under "work"."""
    work = e2e.work_window(program)
    found = {'work': e2e.frame_geometry(program, work)}
    for _, name, place in e2e.named_tool_windows(program, but=work):
        found[name] = place
    return found


def settled(program, what):
    e2e.work_window(program)
    return e2e.unchanged_for(lambda: places(program), 1.5, 120, what, program)


def palette_place(found):
    return next((place for name, place in found.items() if re.match(PALETTE, name)), None)


def area_right(program):
    left, _, width, _ = e2e.work_area(program)
    return left + width


def expect_arranged_for_maximised_window(program, found, what):
    right = max(place[0] + place[2] for place in found.values())
    if abs(right - area_right(program)) > EDGE_ROUNDING:
        raise e2e.E2eFailure(f'{what}: the windows end at x = {right}, the maximised main window at '
                             f'{area_right(program)}: {found}\n{program.output()}')
    work = found['work']
    for name, place in found.items():
        if name == 'work':
            continue
        across = min(place[0] + place[2], work[0] + work[2]) - max(place[0], work[0])
        down = min(place[1] + place[3], work[1] + work[3]) - max(place[1], work[1])
        if across > SHARED_EDGE and down > SHARED_EDGE:
            raise e2e.E2eFailure(f'{what}: {name!r} at {place} lies over the work window at {work}\n'
                                 f'{program.output()}')


def move_palette_once_arranged(program):
    """Moves the palette window down as soon as it stands at the maximised
    main window's edge; where it came to rest, and whether the intro was
    still shown when it moved."""
    deadline = time.time() + 120
    while True:
        found = e2e.visible_windows(program, PALETTE)
        if found:
            place = e2e.frame_geometry(program, found[0])
            if abs(place[0] + place[2] - area_right(program)) <= EDGE_ROUNDING:
                break
        if time.time() > deadline:
            raise e2e.E2eFailure(f'the palette window was not arranged at the screen\'s edge\n{program.output()}')
        time.sleep(0.05)
    palette = found[0]
    intro_shown = len(e2e.visible_windows(program, '^Tessary$')) > 1
    left, top, _, _ = e2e.window_geometry(program, palette)
    program.xdotool('windowmove', '--sync', palette, str(left), str(top + MOVED_BY))
    e2e.wait_until(lambda: e2e.frame_geometry(program, palette) != place, 30, 'the palette window did not move',
                   program)
    return e2e.frame_geometry(program, palette), intro_shown


def main_window(program):
    """The largest window titled with the program's name (and its project's):
    the intro shares the name."""
    found = e2e.visible_windows(program, '^Tessary( - |$)')
    return max(found, key=lambda window: e2e.window_geometry(program, window)[2])


def quit_program(program):
    window = main_window(program)
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'alt+F4')
    e2e.wait_until(lambda: program.process.poll() is not None, 60, 'Alt+F4 left the program running', program)


def start_showing_the_intro(display, arguments, home, scale):
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    if not os.path.exists(settings):
        os.makedirs(os.path.dirname(settings))
        with open(settings, 'w') as handle:
            handle.write(f'[Directories]\nAppDir={home}\n\n[Presets]\ninitialAppBehaviorDefined=1\n\n'
                         f'[Preferences]\nshowSplashScreen=1\n')
    return e2e.Program(display, arguments.tessary, [], home, scale)


def first_and_second_start(arguments, workspace, screen, scale):
    what = f'on {screen[0]} x {screen[1]} {scale}'
    home = os.path.join(workspace, f'home-{screen[0]}')
    os.makedirs(home)
    display = e2e.VirtualDisplay(*screen)
    programs = []
    try:
        programs.append(start_showing_the_intro(display, arguments, home, scale))
        moved, intro_shown = move_palette_once_arranged(programs[-1])
        left = settled(programs[-1], f'the windows of the first start {what}')
        if palette_place(left) != moved:
            raise e2e.E2eFailure(f'the first start {what}: the palette window, moved to {moved} '
                                 f'(the intro {"shown" if intro_shown else "gone"}), went to '
                                 f'{palette_place(left)}\n{programs[-1].output()}')
        expect_arranged_for_maximised_window(programs[-1], left, f'the first start {what}')
        e2e.new_project_by_keys(programs[-1], main_window(programs[-1]))
        e2e.wait_until(lambda: e2e.visible_windows(programs[-1], '^Canvas : '), 60, 'Return made no project',
                       programs[-1])
        left = settled(programs[-1], f'the windows with the new project {what}')
        if palette_place(left) != moved:
            raise e2e.E2eFailure(f'with the new project {what} the palette window, moved to {moved}, is at '
                                 f'{palette_place(left)}\n{programs[-1].output()}')
        quit_program(programs[-1])

        programs.append(start_showing_the_intro(display, arguments, home, scale))
        programs[-1].wait_for_window('^Tessary$')
        again = settled(programs[-1], f'the windows of the second start {what}')
        # Without a project the preview window stays hidden.
        changed = [f'{name} at {place}, left at {left.get(name)}' for name, place in again.items()
                   if name != 'work' and left.get(name) != place]
        if palette_place(again) is None:
            changed.append('the palette window is not shown')
        if changed:
            raise e2e.E2eFailure(f'the second start {what}: ' + '; '.join(changed) + f'\n{programs[-1].output()}')
    finally:
        for program in programs:
            program.close()
        display.close()


def test(arguments, workspace):
    with e2e.BusyCores():
        for screen, scale in SCREENS:
            first_and_second_start(arguments, workspace, screen, scale)


if __name__ == '__main__':
    e2e.run(test)
