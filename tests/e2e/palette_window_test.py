#!/usr/bin/env python3
"""The palette window as a user meets it: a 64 x 48 project, left half entry
1 red, right half entry 2 blue. View > "Show Color Palette" (by the key the
user gave it) shows the window above the main window with entry 1 red in its
grid; clicking entry 1 and typing 00FF00 (the user ticked "Auto activate
Color Edit", so the click puts the text cursor into the colour field) turns
the left half green at once; clicking entry 2 ends the edit as one
step, and Escape (out of the colour field) and Ctrl+Z in the palette window
bring red back."""
import os
import subprocess

import e2e_support as e2e

SHOW_KEY = 'P'
TITLE = r'^Tessary - halves\.tsr'
PALETTE_TITLE = r'^Color Palette'
RED = (255, 0, 0)
GREEN = (0, 255, 0)
# The left half at zoom 4: 128 x 192 pixels.
HALF = 128 * 192


def click(program, point):
    program.xdotool('mousemove', '--sync', str(point[0]), str(point[1]))
    program.xdotool('click', '1')


def test(arguments, workspace):
    project = os.path.join(workspace, 'halves.tsr')
    subprocess.run([arguments.make_fixture, 'halves-red-blue', project, os.path.join(workspace, 'halves.png')],
                   check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiShowPaletteWindow={e2e.SHIFT_CTRL_ALT | ord(SHOW_KEY)}\n'
                     '\n[Dialogs\\TDlgFloatingPalette\\settings]\nautoActivateWebColorEdit=1\nshowEditors=0\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        shot = program.settled_screenshot(os.path.join(workspace, 'start.png'))
        if e2e.colour_count(shot, RED) < HALF or e2e.colour_count(shot, GREEN) > 0:
            raise e2e.E2eFailure('the left half is not shown red at the start')
        if not e2e.visible_windows(program, PALETTE_TITLE):
            program.xdotool('windowfocus', '--sync', window)
            program.xdotool('key', 'ctrl+alt+shift+' + SHOW_KEY.lower())
        found = []
        e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, PALETTE_TITLE)) or found, 20,
                       '"Show Color Palette" showed no palette window', program)
        palette = found[0]
        shown = program.settled_screenshot(os.path.join(workspace, 'shown.png'))
        first = e2e.palette_entry_centre(program, palette, 1)
        if shown.getpixel(first) != RED:
            raise e2e.E2eFailure(f'entry 1 of the palette window shows {shown.getpixel(first)}, not red on top')

        click(program, first)
        e2e.wait_for_active(program, palette, 'a click on entry 1 did not give the palette window the keyboard')
        program.xdotool('type', '--delay', '20', '00FF00')
        edited = os.path.join(workspace, 'edited.png')
        e2e.wait_until(lambda: e2e.colour_count(program.screenshot(edited), GREEN) >= HALF, 20,
                       'after typing 00FF00 the left half did not turn green', program)

        click(program, e2e.palette_entry_centre(program, palette, 2))
        # The click put the text cursor into the colour field again; Escape takes it out.
        program.xdotool('key', 'Escape')
        program.xdotool('key', 'ctrl+z')
        undone = os.path.join(workspace, 'undone.png')
        e2e.wait_until(lambda: e2e.colour_count(program.screenshot(undone), RED) >= HALF, 20,
                       'Ctrl+Z in the palette window did not bring the red half back', program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
