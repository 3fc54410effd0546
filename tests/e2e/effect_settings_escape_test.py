#!/usr/bin/env python3
"""Escape ends "Layer Effect Settings" as Cancel does: in a project of two
layers, Ctrl+Shift+P finds "Layer Effects Settings", where a Stroke is added
(Tab to the effect types, whose first is Stroke, Tab and Space press "Add")
and Escape closes the dialog. The title then carries no unsaved mark ("*"),
and the project that Ctrl+S writes has no effect on its active layer."""
import os
import subprocess

import e2e_support as e2e

TITLE = r'^Tessary - layers\.tsr'
DIALOG = '^Layer Effect Settings$'
UNCHANGED = 'active layer 2 of 2'


def find_and_open_layer_effects(program, window):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+shift+p')
    finder = program.wait_for_window('^Find Shortcut$', timeout=20)
    program.xdotool('windowfocus', '--sync', finder)
    program.xdotool('type', '--delay', '50', 'Layer Effects Settings')
    program.xdotool('key', 'Return')
    return program.wait_for_window(DIALOG, timeout=20)


def read_effects(arguments, path):
    reading = e2e.project_reading(arguments, 'read-layer-effects', path)
    if reading is None:
        raise ValueError('not readable as a project')
    return reading


def test(arguments, workspace):
    project = os.path.join(workspace, 'layers.tsr')
    subprocess.run([arguments.make_fixture, 'layers-2', project, os.path.join(workspace, 'layers.png')], check=True)
    before = e2e.project_reading(arguments, 'read-layer-effects', project)
    if before != UNCHANGED:
        raise e2e.E2eFailure(f'the fixture reads {before!r}')

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.wait_for_title(program, window, TITLE + '$', 'the opened project shows an unsaved mark')
        dialog = find_and_open_layer_effects(program, window)
        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'Tab')
        program.xdotool('key', 'Tab')
        look = e2e.window_look(program, dialog, os.path.join(workspace, 'empty.png'))
        program.xdotool('key', 'space')
        # The stroke's entry and its settings show.
        e2e.wait_for_new_look(program, dialog, look, os.path.join(workspace, 'added.png'),
                              'Space on "Add" added no effect')
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: dialog not in e2e.visible_windows(program, DIALOG), 20,
                       'Escape did not close the layer effect settings', program)

        title = e2e.unchanged_for(lambda: program.xdotool('getwindowname', window), 2, 30,
                                  'the title after Escape', program)
        if title.endswith('*'):
            raise e2e.E2eFailure(f'after Escape the title reads {title!r}: marked unsaved\n{program.output()}')

        stamp = e2e.file_stamp(project)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        saved = e2e.wait_for_file(program, project, 'Ctrl+S after Escape',
                                  read=lambda path: read_effects(arguments, path), before=stamp)
        if saved != UNCHANGED:
            raise e2e.E2eFailure(f'after Escape the saved project reads {saved!r}, expected {UNCHANGED!r}\n'
                                 f'{program.output()}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
