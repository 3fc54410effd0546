#!/usr/bin/env python3
"""The pipette's double click on the blue square of a project (entries 0, 3
and 7: white, red, blue) opens "Edit single Color" on entry 7. Typing
"ff0000" into "Web/Hex" turns the square red in the work view while the
dialog is open; OK and Ctrl+S save entry 7 red. Opened again, "00ff00"
previews green, and Escape takes the preview back and changes nothing: the
square is red again and the project stays unmodified."""
import os
import subprocess
import time

import e2e_support as e2e

DIALOG = '^Edit single Color$'
TITLE = r'^Tessary - sparse\.tsr'
RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)


def squares(program, workspace, colour):
    """The squares of the project in this colour in the views: 64 x 64 in
    the work view (zoom 8), 8 x 8 in the preview (zoom 1). The dialog may
    cover the work view."""
    image = program.screenshot(os.path.join(workspace, 'view.png'))
    views = [e2e.window_geometry(program, window)
             for window in e2e.visible_windows(program, '^(Preview$|Canvas : )')]

    def in_view(box):
        return any(left <= box[0] and top <= box[1] and box[2] <= left + width and box[3] <= top + height
                   for left, top, width, height in views)
    return [box for box in e2e.find_blocks(image, colour)
            if (box[2] - box[0], box[3] - box[1]) in ((8, 8), (64, 64)) and in_view(box)]


def colour_of_entry(arguments, project, entry):
    reading = e2e.project_reading(arguments, 'read-pixels', project) or ''
    colours = {line.split()[3] for line in reading.splitlines()[1:] if int(line.split()[2]) == entry}
    return colours


def open_editor(program, window, centre):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('mousemove', str(centre[0]), str(centre[1]))
    time.sleep(0.3)
    program.xdotool('click', '--repeat', '2', '--delay', '80', '1')
    e2e.wait_until(lambda: e2e.visible_windows(program, DIALOG), 20,
                   'the double click opened no "Edit single Color"', program)
    dialog = e2e.visible_windows(program, DIALOG)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    return dialog


def test(arguments, workspace):
    project = os.path.join(workspace, 'sparse.tsr')
    subprocess.run([arguments.make_fixture, 'entries-0-3-7', project, os.path.join(workspace, 'sparse.png')],
                   check=True)
    if colour_of_entry(arguments, project, 7) != {'0000ff'}:
        raise e2e.E2eFailure('the fixture has no blue square in entry 7')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home)
    # The pipette stays chosen after a pick, so that its double click reaches it.
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings) as handle:
        text = handle.read()
    with open(settings, 'w') as handle:
        handle.write(text.replace('[Presets]\n', '[Presets]\npipette.pickOnce=0\n', 1))
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.wait_until(lambda: len(squares(program, workspace, BLUE)) == 2, 30, 'the blue square does not show',
                       program)
        square = squares(program, workspace, BLUE)[0]
        centre = ((square[0] + square[2]) // 2, (square[1] + square[3]) // 2)
        e2e.choose_tool(program, window, 'shortCutPipetteTool')

        open_editor(program, window, centre)
        # "Web/Hex" has the focus with its text selected: typing replaces the colour.
        program.xdotool('type', '--delay', '60', 'ff0000')
        e2e.wait_until(lambda: not squares(program, workspace, BLUE) and len(squares(program, workspace, RED)) >= 2,
                       20, 'typing ff0000 did not turn the blue square red', program)
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, DIALOG), 20, 'OK left the dialog open', program)
        e2e.wait_until(lambda: e2e.visible_windows(program, TITLE + r'\*'), 20, 'OK did not change the project',
                       program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_until(lambda: colour_of_entry(arguments, project, 7) == {'ff0000'}, 30,
                       'the saved entry 7 is not red', program)
        e2e.wait_until(lambda: not e2e.visible_windows(program, TITLE + r'\*'), 20, 'the save left a mark', program)

        open_editor(program, window, centre)
        program.xdotool('type', '--delay', '60', '00ff00')
        e2e.wait_until(lambda: squares(program, workspace, GREEN), 20, 'typing 00ff00 previewed no green', program)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, DIALOG), 20, 'Escape left the dialog open', program)
        e2e.wait_until(lambda: not squares(program, workspace, GREEN) and len(squares(program, workspace, RED)) == 4,
                       20, 'Escape did not take the green back', program)
        # A wrong mark has this long to show: that none comes cannot be awaited.
        time.sleep(0.5)
        if e2e.visible_windows(program, TITLE + r'\*'):
            raise e2e.E2eFailure('the cancelled editor marked the project changed')
        if colour_of_entry(arguments, project, 7) != {'ff0000'}:
            raise e2e.E2eFailure('the saved entry 7 changed')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
