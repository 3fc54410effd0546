#!/usr/bin/env python3
"""The tool options window as a user meets it, on a 64 x 48 PNG: View >
"Show Tool / Paint Settings" (by the key the user gave it) shows the window
above the main window; with the line tool chosen, "Dot every Nth Pixel" and
N 4 make a dragged line (10, 40)-(50, 40) a row of dots 4 pixels apart in the
PNG that Shift+S writes. A spray radius of 20 typed into the spray tool's
panel is there again after the program was quit and started again."""
import configparser
import os
import subprocess
import time


import e2e_support as e2e
from fill_tools_test import RED, Session
from selection_tools_test import drag

SHOW_KEY = 'K'
OPTIONS_TITLE = r'^Tool & Paint Settings$'
SETTINGS = ('.config', 'Velnara', 'Tessary 8', 'settings.ini')


def start(arguments, display, home, picture, program=None):
    """The program with the PNG open. A true-colour PNG asks for colour
    quantisation on opening (OK keeps its colours); once saved, it is indexed
    and opens straight away."""
    if program is None:
        program = e2e.Program(display, arguments.tessary, [picture], home)
    program.wait_for_window()
    deadline = time.time() + 30
    while not e2e.visible_windows(program, r'outlined'):
        if time.time() > deadline:
            raise e2e.E2eFailure(f'the PNG did not open\n{program.output()}')
        for box in e2e.visible_windows(program, r'^Quantize Colors$'):
            program.xdotool('windowfocus', '--sync', box)
            program.xdotool('key', 'Return')
        time.sleep(0.3)
    window = e2e.visible_windows(program, r'outlined')[0]
    e2e.work_window(program)
    return program, window


def show_options(program, window):
    """The options window, shown by the user's key unless it is shown already."""
    if not e2e.visible_windows(program, OPTIONS_TITLE):
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + SHOW_KEY.lower())
    found = []
    e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, OPTIONS_TITLE)) or found, 20,
                   '"Show Tool / Paint Settings" showed no tool options window', program)
    return found[0]


def focus_first_control(program, options):
    """Puts the keyboard focus on the first control of the tool's panel as a
    user does: a click on the "Paint Mode" tab, then on "Tool" (the tabs at
    the window's bottom); the panel coming in takes the focus."""
    left, top, _, height = e2e.window_geometry(program, options)
    for x in (left + 70, left + 16):
        program.xdotool('mousemove', '--sync', str(x), str(top + height - 12))
        program.xdotool('click', '1')
    e2e.wait_for_active(program, options, 'the clicks on its tabs did not give the tool options the keyboard')


def keys(program, *names):
    for name in names:
        program.xdotool('key', name)


def quit_program(program, window):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'alt+F4')
    deadline = time.time() + 20
    while program.process.poll() is None:
        if time.time() > deadline:
            raise e2e.E2eFailure(f'Alt+F4 left the program running\n{program.output()}')
        time.sleep(0.2)


def stored_spray_radius(home):
    parser = configparser.ConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(home, *SETTINGS), encoding='utf-8-sig')
    for section in parser.sections():
        if 'BrushSprayRadius' in parser[section]:
            return parser[section]['BrushSprayRadius']
    return None


def test(arguments, workspace):
    project = os.path.join(workspace, 'outlined.tsr')
    picture = os.path.join(workspace, 'outlined.png')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, picture], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home)
    with open(os.path.join(home, *SETTINGS), 'a') as handle:
        handle.write(f'miShowToolOptions={e2e.SHIFT_CTRL_ALT | ord(SHOW_KEY)}\n')
    program, window = start(arguments, display, home, picture)
    try:
        options = show_options(program, window)
        e2e.wait_for_stacked_above(program, options, window, 'the tool options window shows below the main window')

        session = Session(program, window, workspace)
        # The fixture's red block gives the drawing colour.
        e2e.choose_tool(program, window, 'shortCutPipetteTool')
        session.click(41, 9)
        e2e.choose_tool(program, window, 'shortCutDrawLine')
        # "Continous", "Dot every Nth Pixel", "N total Dots", N: one after the other by Tab.
        focus_first_control(program, options)
        keys(program, 'Tab', 'space', 'Tab', 'Tab', 'ctrl+a', '4', 'Tab')
        drag(session, (10, 40), (50, 40), steps=20)
        stamp = e2e.file_stamp(picture)
        program.xdotool('windowfocus', '--sync', window)
        keys(program, 'shift+s')
        rgb = e2e.wait_for_file(program, picture, 'Shift+S rewriting the PNG', e2e.read_image, before=stamp).convert('RGB')
        dots = [x for x in range(rgb.width) if rgb.getpixel((x, 40)) == RED]
        gaps = {b - a for a, b in zip(dots, dots[1:])}
        if len(dots) < 9 or gaps != {4}:
            raise e2e.E2eFailure(f'the dotted line has pixels at x = {dots}, not one every 4 pixels')

        e2e.choose_tool(program, window, 'shortCutAirBrush')
        # "Radius" is the spray panel's first control.
        focus_first_control(program, options)
        keys(program, 'ctrl+a', '2', '0', 'Tab')
        quit_program(program, window)
        if stored_spray_radius(home) != '20':
            raise e2e.E2eFailure(f'the spray radius was stored as {stored_spray_radius(home)}, not 20')
        program.close()

        program = e2e.Program(display, arguments.tessary, [picture], home)
        program, window = start(arguments, display, home, picture, program)
        show_options(program, window)
        e2e.choose_tool(program, window, 'shortCutAirBrush')
        quit_program(program, window)
        if stored_spray_radius(home) != '20':
            raise e2e.E2eFailure(f'after a restart the spray radius is {stored_spray_radius(home)}, not 20')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
