#!/usr/bin/env python3
"""Playback of a project of three frames (red, green, blue, 400 ms each),
shown in the work view as the work window's option "Show Animation Playback"
has it by default: Play Forward (its key 5) shows green and blue after red;
Animation > Loop Forward shows the frames in turn; Escape stops the loop and
the frame shown last stays."""
import os
import subprocess
import time

import e2e_support as e2e

COLOURS = {(255, 0, 0): 'red', (0, 255, 0): 'green', (0, 0, 255): 'blue'}
WIDTH, HEIGHT, ZOOM = 64, 48, 8


def work_view_centre(image):
    """The centre of the work view's project area: the one area of a frame
    colour that is 64 x 48 at zoom 8."""
    for colour in COLOURS:
        for left, top, right, bottom in e2e.find_blocks(image, colour):
            if (right - left, bottom - top) == (WIDTH * ZOOM, HEIGHT * ZOOM):
                return (left + right) // 2, (top + bottom) // 2
    raise e2e.E2eFailure('no 512 x 384 area of red, green or blue on the screen')


def shown_colour(reader, centre):
    """The colour the work view shows; read directly, as a screenshot takes
    longer than a frame shows."""
    pixel = reader.pixel(*centre)
    return COLOURS.get(pixel, str(pixel))


def colours_seen(reader, centre, enough, timeout=60):
    """The work view's colours in the order shown, each change once, until
    enough(seen) holds or timeout seconds have passed."""
    seen = []
    deadline = time.time() + timeout
    while time.time() < deadline and not enough(seen):
        colour = shown_colour(reader, centre)
        if not seen or seen[-1] != colour:
            seen.append(colour)
        time.sleep(0.02)
    return seen


def steps(seen):
    return [f'{a}>{b}' for a, b in zip(seen, seen[1:])]


LOOP_STEPS = ('red>green', 'green>blue', 'blue>red')


def test(arguments, workspace):
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    reader = None
    try:
        window = program.wait_for_window()
        centre = program.wait_for_screen(os.path.join(workspace, 'start.png'), work_view_centre, 'the work view')
        reader = e2e.PixelReader(program)
        if shown_colour(reader, centre) != 'red':
            raise e2e.E2eFailure('the project does not open on its red first frame')

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', '5')
        seen = colours_seen(reader, centre, lambda seen: 'green' in seen and 'blue' in seen)
        if 'green' not in seen or 'blue' not in seen:
            raise e2e.E2eFailure(f'Play Forward showed {seen} in the work view, not the green and blue frames')

        # Animation > Loop Forward, the fourth item, by the keyboard
        # (Animation is the seventh title; Alt+A is a command's key).
        e2e.open_menu(program, window, 6)
        program.xdotool('key', 'Down', 'Down', 'Down', 'Return')
        seen = colours_seen(reader, centre, lambda seen: all(step in steps(seen) for step in LOOP_STEPS))
        changes = steps(seen)
        for expected in LOOP_STEPS:
            if expected not in changes:
                raise e2e.E2eFailure(f'the loop showed {seen}, without the step {expected}')

        program.xdotool('keydown', 'Escape')
        time.sleep(0.3)
        program.xdotool('keyup', 'Escape')
        # A frame shows 400 ms: a loop that still runs changes the view well within 1.5 s.
        stopped = e2e.unchanged_for(lambda: shown_colour(reader, centre), 1.5, 60,
                                    'after Escape the loop did not stop', program)
        if stopped not in COLOURS.values():
            raise e2e.E2eFailure(f'after Escape the view stopped on {stopped}, not a frame')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        if reader is not None:
            reader.close()
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
