#!/usr/bin/env python3
"""On a 1600 x 1000 screen, at scale 1 and at QT_SCALE_FACTOR=2 (where the
screen holds 800 x 500 of the program's own pixels), the Layers window lies
inside the area windows may use (_NET_WORKAREA) and shows its layer rows (the
active row found by its colour (55, 132, 168), a full row high), and
Ctrl+Shift+P opens "Find Shortcut" inside that area, its list shown."""
import os
import subprocess

import e2e_support as e2e

SCREEN = (1600, 1000)
TITLE = r'^Tessary - layers\.tsr'
ACTIVE_ROW = (55, 132, 168)
ROW_HEIGHT = 28
SHOW_KEY = 'L'


def store_show_key(home):
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiShowLayerWindow={e2e.SHIFT_CTRL_ALT | ord(SHOW_KEY)}\n')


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
    e2e.wait_until(lambda: problems.append(outside_area(program, window)) or problems[-1] is None, 60,
                   f'{what}: {problems[-1] if problems else ""}', program)


def active_row_in(program, window, scale, screen):
    """The active row's block inside the window, or a failure while none shows."""
    left, top, width, height = e2e.window_geometry(program, window)
    for block in e2e.find_blocks(screen.crop((left, top, left + width, top + height)), ACTIVE_ROW):
        block_left, block_top, block_right, block_bottom = block
        if block_bottom - block_top >= (ROW_HEIGHT - 2) * scale and block_right - block_left > 60 * scale:
            return block
    raise e2e.E2eFailure('the Layers window shows no whole layer row')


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
