#!/usr/bin/env python3
"""A tile-map project (tiles-6) offers no command that would change its
pixels or frames behind its tile maps: its Animation menu shows "Reverse
Frames..." and "Create 3d Animation..." in the disabled text colour, while
"Delete Frames..." and "Create from Color Cycling" around them stand out as
enabled. An ordinary project (frames-3) shows all four enabled."""
import os
import subprocess

import e2e_support as e2e

# The Animation menu's items, top first; separators carry no text.
ITEMS = ('Play Forward', 'Play Backward', 'PingPong', 'Loop Forward', 'Loop Backward', 'Stop  (ESC)',
         'Mark Playback Start', 'Mark Playback End', 'Number of Frames...', 'Insert Frames...',
         'Delete Frames...', 'Reverse Frames...', 'Create 3d Animation...', 'Create from Color Cycling',
         'Create Sprite Sheet', 'Create from Modification History')
ENABLED = ('Delete Frames...', 'Create from Color Cycling')
DISABLED = ('Reverse Frames...', 'Create 3d Animation...')
# Text pixels differ at least this much in luminance from the menu's background.
TEXT_CONTRAST = 30
# The menu's frame: this many pixels at each edge.
EDGE = 3


def luminance(pixel):
    return (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) // 1000


def text_lines(menu):
    """The menu's lines of text, top first: each row range with its text's
    strongest contrast to the menu's background (the most frequent colour)."""
    background = luminance(max(menu.getcolors(menu.size[0] * menu.size[1]))[1])
    pixels = menu.load()
    # The edges hold the frame, not text.
    contrast = [max(abs(luminance(pixels[x, y]) - background) for x in range(EDGE, menu.size[0] - EDGE))
                if EDGE <= y < menu.size[1] - EDGE else 0 for y in range(menu.size[1])]
    lines = []
    for y, strength in enumerate(contrast):
        if strength < TEXT_CONTRAST:
            continue
        if lines and y == lines[-1][1]:
            lines[-1][1] = y + 1
        else:
            lines.append([y, y + 1])
    return [(top, bottom, max(contrast[top:bottom])) for top, bottom in lines]


def animation_menu_lines(program, window, workspace, name):
    """Opens the Animation menu (the seventh title) and reads its text lines."""
    before = set(e2e.program_windows(program))
    e2e.open_menu(program, window, 6)
    popups = [popup for popup in e2e.program_windows(program) if popup not in before]
    if not popups:
        raise e2e.E2eFailure('the Animation menu did not open')
    left, top, width, height = e2e.window_geometry(program, popups[-1])
    image = program.settled_screenshot(os.path.join(workspace, name + '.png'))
    menu = image.crop((left, top, left + width, top + height))
    menu.save(os.path.join(workspace, name + '_menu.png'))
    program.xdotool('key', 'Escape')
    program.xdotool('key', 'Escape')
    lines = text_lines(menu)
    if len(lines) != len(ITEMS):
        raise e2e.E2eFailure(f'the Animation menu shows {len(lines)} lines of text, not {len(ITEMS)}: {lines} '
                             f'({name}_menu.png)')
    return {item: line[2] for item, line in zip(ITEMS, lines)}


def check_menu(arguments, workspace, kind, tile_map):
    project = os.path.join(workspace, kind + '.tsr')
    subprocess.run([arguments.make_fixture, kind, project, os.path.join(workspace, kind + '.png')], check=True)
    home = os.path.join(workspace, 'home-' + kind)
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    display = e2e.VirtualDisplay()
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(rf'^Tessary - {kind}\.tsr')
        # The window takes clicks once it has painted its project.
        program.settled_screenshot(os.path.join(workspace, kind + '-start.png'))
        program.xdotool('windowfocus', '--sync', window)
        contrast = animation_menu_lines(program, window, workspace, kind)
        bright = min(contrast[item] for item in ENABLED)
        for item in DISABLED:
            # Disabled text is drawn about halfway to the background.
            dim = contrast[item] < bright - 50
            if dim != tile_map:
                state = 'disabled' if dim else 'enabled'
                raise e2e.E2eFailure(f'"{item}" is shown {state} (contrast {contrast[item]}, enabled items '
                                     f'{bright}; {kind}_menu.png)')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{kind}: {failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def test(arguments, workspace):
    check_menu(arguments, workspace, 'frames-3', False)
    check_menu(arguments, workspace, 'tiles-6', True)


if __name__ == '__main__':
    e2e.run(test)
