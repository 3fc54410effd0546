#!/usr/bin/env python3
"""A project opens in the work view at its zoom and in the preview at 1:1, and
the Right arrow key moves the view right by a tenth of what it shows."""
import os
import subprocess

import e2e_support as e2e

RED = (255, 0, 0)
SQUARE = (60, 44, 68, 52)  # the fixture's red square, project pixels (exclusive right, bottom)
MARGIN = 2                 # project pixels of white around the square compared as well


def expect_block(image, fixture, box, zoom, name, workspace):
    """The screen around `box` equals the fixture around the square scaled by
    `zoom` with ImageMagick's -sample (no smoothing)."""
    left, top, right, bottom = box
    if (right - left, bottom - top) != (8 * zoom, 8 * zoom):
        raise e2e.E2eFailure(f'{name}: red block is {right - left} x {bottom - top}, expected {8 * zoom} square')
    margin = MARGIN * zoom
    shot = image.crop((left - margin, top - margin, right + margin, bottom + margin))
    shot_path = os.path.join(workspace, f'{name}-screen.png')
    shot.save(shot_path)
    expected_path = os.path.join(workspace, f'{name}-expected.png')
    region = f'{8 + 2 * MARGIN}x{8 + 2 * MARGIN}+{SQUARE[0] - MARGIN}+{SQUARE[1] - MARGIN}'
    subprocess.run(['convert', fixture, '-crop', region, '+repage', '-sample', f'{zoom * 100}%', expected_path],
                   check=True)
    result = subprocess.run(['compare', '-metric', 'AE', shot_path, expected_path, 'null:'],
                            capture_output=True, text=True)
    differing = result.stderr.strip()
    if result.returncode != 0 or differing != '0':
        raise e2e.E2eFailure(f'{name}: {differing} pixels differ from the fixture scaled by {zoom}')


def white_run(image, y, x):
    """The white pixels of row y on both sides of x (exclusive end)."""
    pixels = image.load()
    width = image.size[0]
    left = x
    while left > 0 and pixels[left - 1, y] in ((255, 255, 255), RED):
        left -= 1
    right = x
    while right < width and pixels[right, y] in ((255, 255, 255), RED):
        right += 1
    return left, right


def test(arguments, workspace):
    project = os.path.join(workspace, 'square.tsr')
    fixture = os.path.join(workspace, 'square.png')
    subprocess.run([arguments.make_fixture, 'red-square', project, fixture], check=True)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        before = program.settled_screenshot(os.path.join(workspace, 'before.png'))
        # The views show the red square; the upper panel's thin gradient marks are no squares.
        blocks = [box for box in e2e.find_blocks(before, RED) if box[2] - box[0] == box[3] - box[1]]
        if len(blocks) != 2:
            raise e2e.E2eFailure(f'expected a red block in each view, found {blocks}\n{program.output()}')
        work, preview = blocks
        expect_block(before, fixture, work, 8, 'work', workspace)
        expect_block(before, fixture, preview, 1, 'preview', workspace)

        # The work view shows less than the whole project: the white run through
        # the block is its visible width.
        run_left, run_right = white_run(before, work[1], work[0])
        visible_project_width = (run_right - run_left) / 8
        if visible_project_width >= 128:
            raise e2e.E2eFailure('the work view shows the whole project width; nothing to move')
        expected_shift = round(visible_project_width / 10) * 8

        program.xdotool('mousemove', str((run_left + run_right) // 2), str(work[1] - 100))
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'Right')

        def moved_block(image):
            return [box for box in e2e.find_blocks(image, RED) if box[2] - box[0] == 64 and box != work] or None
        program.wait_for_screen(os.path.join(workspace, 'after.png'), moved_block,
                                'after Right the work view shows no moved 64 x 64 red block')
        after = program.settled_screenshot(os.path.join(workspace, 'after.png'))
        moved = [box for box in e2e.find_blocks(after, RED) if box[2] - box[0] == 64]
        if len(moved) != 1:
            raise e2e.E2eFailure(f'after Right: no 64 x 64 red block in the work view ({e2e.find_blocks(after, RED)})')
        shift = work[0] - moved[0][0]
        if abs(shift - expected_shift) > 8 or moved[0][1] != work[1]:
            raise e2e.E2eFailure(f'after Right the block moved by ({shift}, {moved[0][1] - work[1]}), '
                                 f'expected ({expected_shift} +- 8, 0)')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
