#!/usr/bin/env python3
""""Pick from Screen" in "Edit single Color" over the desktop, whose root
window `xsetroot -solid "#3366cc"` painted: the click takes #3366CC as the
colour, and the live preview shows the project's blue square in it. Escape
then closes the dialog and the square is blue again. The main window is
restored from its maximised state (a double click on its title) and made
smaller, so that the desktop shows beside it."""
import os
import shutil
import subprocess
import time

import e2e_support as e2e

DIALOG = '^Edit single Color$'
TITLE = r'^Tessary - sparse\.tsr'
BLUE, DESKTOP = (0, 0, 255), (0x33, 0x66, 0xCC)
DESKTOP_POINT = (1200, 960)


def squares(program, workspace, colour):
    """The 8 x 8 (preview, zoom 1) and 64 x 64 (work view, zoom 8) squares
    of this colour inside the views."""
    image = program.screenshot(os.path.join(workspace, 'view.png'))
    views = [e2e.window_geometry(program, window)
             for window in e2e.visible_windows(program, '^(Preview$|Canvas : )')]

    def in_view(box):
        return any(left <= box[0] and top <= box[1] and box[2] <= left + width and box[3] <= top + height
                   for left, top, width, height in views)
    return [box for box in e2e.find_blocks(image, colour)
            if (box[2] - box[0], box[3] - box[1]) in ((8, 8), (64, 64)) and in_view(box)]


def dialog_shows(program, workspace, dialog, colour):
    left, top, width, height = e2e.window_geometry(program, dialog)
    image = program.screenshot(os.path.join(workspace, 'dialog.png'))
    return e2e.colour_count(image.crop((left, top, left + width, top + height)), colour) > 0


def maximised(program, window):
    return 'MAXIMIZED' in e2e.window_property(program.env, '_NET_WM_STATE', window)


def test(arguments, workspace):
    if shutil.which('xsetroot') is None:
        raise e2e.E2eFailure('missing tool xsetroot (x11-xserver-utils; scripts/deps installs it)')
    project = os.path.join(workspace, 'sparse.tsr')
    subprocess.run([arguments.make_fixture, 'entries-0-3-7', project, os.path.join(workspace, 'sparse.png')],
                   check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings) as handle:
        text = handle.read()
    with open(settings, 'w') as handle:
        handle.write(text.replace('[Presets]\n', '[Presets]\npipette.pickOnce=0\n', 1))
    program = e2e.Program(display, arguments.tessary, [project], home)
    reader = None
    try:
        subprocess.run(['xsetroot', '-solid', '#3366cc'], env=program.env, check=True, timeout=30)
        window = program.wait_for_window(TITLE)
        e2e.wait_until(lambda: len(squares(program, workspace, BLUE)) == 2, 30, 'the blue square does not show',
                       program)
        if maximised(program, window):
            left, top, width, _ = e2e.frame_geometry(program, window)
            program.xdotool('mousemove', str(left + width // 2), str(top + 6))
            program.xdotool('click', '--repeat', '2', '--delay', '80', '1')
            e2e.wait_until(lambda: not maximised(program, window), 20, 'the main window stayed maximised', program)
        program.xdotool('windowsize', '--sync', window, '1000', '800')
        program.xdotool('windowmove', '--sync', window, '0', '0')
        reader = e2e.PixelReader(program)
        e2e.wait_until(lambda: reader.pixel(*DESKTOP_POINT) == DESKTOP, 20, 'the desktop does not show', program)
        e2e.wait_until(lambda: squares(program, workspace, BLUE), 20, 'the blue square does not show', program)
        square = max(squares(program, workspace, BLUE), key=lambda box: box[2] - box[0])
        centre = ((square[0] + square[2]) // 2, (square[1] + square[3]) // 2)

        e2e.choose_tool(program, window, 'shortCutPipetteTool')
        program.xdotool('mousemove', str(centre[0]), str(centre[1]))
        time.sleep(0.3)
        program.xdotool('click', '--repeat', '2', '--delay', '80', '1')
        e2e.wait_until(lambda: e2e.visible_windows(program, DIALOG), 20,
                       'the double click opened no "Edit single Color"', program)
        dialog = e2e.visible_windows(program, DIALOG)[0]
        program.xdotool('windowfocus', '--sync', dialog)
        # From "Web/Hex" the focus goes to the main colour's radio button, then to "Pick from Screen".
        program.xdotool('key', '--delay', '100', 'Tab', 'Tab', 'space')
        program.xdotool('mousemove', str(DESKTOP_POINT[0]), str(DESKTOP_POINT[1]))
        # While picking, the dialog shows the colour under the pointer.
        e2e.wait_until(lambda: dialog_shows(program, workspace, dialog, DESKTOP), 20,
                       'over the desktop, "Pick from Screen" does not show its colour', program)
        program.xdotool('click', '1')
        e2e.wait_until(lambda: squares(program, workspace, DESKTOP), 20,
                       'the picked desktop colour does not show in the views', program)
        if not e2e.visible_windows(program, DIALOG):
            raise e2e.E2eFailure('picking closed the dialog')

        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, DIALOG), 20, 'Escape left the dialog open', program)
        e2e.wait_until(lambda: not squares(program, workspace, DESKTOP) and squares(program, workspace, BLUE), 20,
                       'Escape did not take the picked colour back', program)
    finally:
        if reader is not None:
            reader.close()
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
