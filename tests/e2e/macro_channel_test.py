#!/usr/bin/env python3
"""An external tool drives the running editor with tessary-macro: on a project
of three frames (red, green, blue), "GOTOFRAME(2)" and "SENDFRAME" print 2 and
put the green frame on the clipboard, which xclip reads as a BMP picture of
64 x 48 green pixels; "GOTOFRAME (3)" with a blank is not understood; a new
delay for frame 3, then Ctrl+S, is in the saved project. Then, from a copy of
the program with a "plugins.ini" beside it, Ctrl+Alt+1 starts the tool of the
Plugins menu, a script that runs tessary-macro "SETFRAMECOUNT(4)"; Ctrl+S
saves four frames (the key is also Edit > Scroll > Left's: the program asks
once which command keeps it). Before that, "ADDIMAGELAYER" and "SETFRAMECOUNT(5)"
on the saved project mark it changed ("*" in the title), and closing the
window asks about the changes first: Escape keeps the program, No ends it."""
import glob
import os
import shutil
import stat
import subprocess

import e2e_support as e2e

TITLE = r'^Tessary - frames\.tsr'


def macro(program, client, *lines):
    result = subprocess.run([client] + list(lines), env=program.env, capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise e2e.E2eFailure(f'tessary-macro {" ".join(lines)} failed: {result.stderr.strip()}')
    return result.stdout.rstrip('\n')


def program_copy(arguments, workspace):
    """The program and what it loads from its folder, linked into a folder of
    its own, with a Plugins menu of one script tool."""
    folder = os.path.join(workspace, 'program')
    os.makedirs(folder)
    source = os.path.dirname(arguments.tessary)
    for path in [arguments.tessary, os.path.join(source, 'tessary-macro')] + glob.glob(os.path.join(source, '*.so')) \
            + glob.glob(os.path.join(source, '*.png')) + glob.glob(os.path.join(source, '*.cfg')):
        target = os.path.join(folder, os.path.basename(path))
        try:
            os.link(path, target)
        except OSError:
            shutil.copy2(path, target)
    # The data folders it reads at start (fonts, help pages, ...).
    for path in glob.glob(os.path.join(source, '*', '')):
        name = os.path.basename(os.path.dirname(path))
        if name != 'CMakeFiles' and not name.startswith('tessary'):
            shutil.copytree(path, os.path.join(folder, name))
    script = os.path.join(folder, 'four-frames.sh')
    with open(script, 'w') as handle:
        handle.write(f'#!/bin/sh\nexec "{folder}/tessary-macro" "SETFRAMECOUNT(4)"\n')
    os.chmod(script, 0o755)
    with open(os.path.join(folder, 'plugins.ini'), 'w') as handle:
        handle.write(f'[plugins]\nplugin1_name=Four frames\nplugin1_shortcut=1\nplugin1_exe={script}\n')
    return os.path.join(folder, 'tessary')


def plugin_sets_the_frame_count(arguments, workspace, display, project):
    home = os.path.join(workspace, 'plugin-home')
    os.makedirs(home)
    program = e2e.Program(display, program_copy(arguments, workspace), [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+1')
        # Ctrl+Alt+1 also scrolls left by default: the program asks once which
        # command keeps the key.
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Choose Shortcut Operation$'), 20,
                       'Ctrl+Alt+1 asked nothing', program)
        chooser = e2e.visible_windows(program, '^Choose Shortcut Operation$')[0]
        program.xdotool('windowfocus', '--sync', chooser)
        program.xdotool('key', 'shift+Tab', 'Down', 'space', 'Return')

        client = os.path.join(os.path.dirname(arguments.tessary), 'tessary-macro')

        def frame_count():
            try:
                return macro(program, client, 'GETFRAMECOUNT')
            except e2e.E2eFailure:  # no answer while the program is busy
                return None
        e2e.wait_until(lambda: frame_count() == '4', 30, 'the tool of the Plugins menu did not make four frames',
                       program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_until(lambda: len((e2e.project_reading(arguments, 'read-delays', project) or '').split()) == 4, 30,
                       'Ctrl+S did not save the four frames', program)
    finally:
        program.close()


def closing_asks_after_macro_changes(program, client, window):
    e2e.wait_until(lambda: e2e.visible_windows(program, TITLE + '$'), 30, 'the saved project is still marked changed',
                   program)
    if macro(program, client, 'ADDIMAGELAYER') != '1' or macro(program, client, 'SETFRAMECOUNT(5)') != '5':
        raise e2e.E2eFailure('ADDIMAGELAYER or SETFRAMECOUNT(5) was refused')
    e2e.wait_until(lambda: e2e.visible_windows(program, TITLE + r'\*$'), 30,
                   'the title does not mark the changes the macros made', program)

    def question():
        # The box carries the program's name alone; the main window names its project.
        return e2e.boxes_and_main_window(program)

    def close_window():
        def main_window_active():
            program.xdotool('windowfocus', '--sync', window)
            return e2e.active_window(program) == window
        e2e.wait_until(main_window_active, 20, 'the main window did not take the focus', program)
        program.xdotool('key', 'alt+F4')
        e2e.wait_until(lambda: question() or program.process.poll() is not None, 20, 'closing did nothing', program)
        if program.process.poll() is not None:
            raise e2e.E2eFailure('closing ended the program without asking about the changes')

    close_window()
    program.xdotool('windowfocus', '--sync', question()[0])
    program.xdotool('key', 'Escape')
    e2e.wait_until(lambda: not question(), 20, 'Escape did not close the question', program)
    if program.process.poll() is not None:
        raise e2e.E2eFailure('cancelling the question ended the program')
    close_window()
    program.xdotool('windowfocus', '--sync', question()[0])
    program.xdotool('key', 'alt+n')
    e2e.wait_until(lambda: program.process.poll() is not None, 30, 'No did not end the program', program)


def test(arguments, workspace):
    client = os.path.join(os.path.dirname(arguments.tessary), 'tessary-macro')
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.wait_until(lambda: macro(program, client, 'GETFRAMECOUNT') == '3', 30,
                       'the program does not answer GETFRAMECOUNT with 3', program)
        # Only this user reaches the channel: a private socket in a private folder.
        runtime = program.env['XDG_RUNTIME_DIR']
        channel = os.stat(os.path.join(runtime, 'tessary.ImageServer'))
        if not stat.S_ISSOCK(channel.st_mode) or stat.S_IMODE(channel.st_mode) != 0o600 \
                or stat.S_IMODE(os.stat(runtime).st_mode) != 0o700:
            raise e2e.E2eFailure(f'the macro socket is {oct(channel.st_mode)} in a folder of '
                                 f'{oct(os.stat(runtime).st_mode)}')

        answer = macro(program, client, 'GOTOFRAME(2)', 'SENDFRAME')
        if answer != '2':
            raise e2e.E2eFailure(f'GOTOFRAME(2) and SENDFRAME answered {answer!r}')
        picture = os.path.join(workspace, 'frame2.bmp')
        with open(picture, 'wb') as handle:
            subprocess.run(['xclip', '-selection', 'clipboard', '-t', 'image/bmp', '-o'], env=program.env,
                           stdout=handle, check=True, timeout=30)
        described = subprocess.run(['convert', picture, '-format', '%w %h %k %[pixel:p{0,0}]', 'info:'],
                                   capture_output=True, text=True, check=True).stdout.strip()
        if described.split()[:3] != ['64', '48', '1'] or described.split()[3] not in ('srgb(0,255,0)', 'lime'):
            raise e2e.E2eFailure(f'the clipboard holds {described!r}, not frame 2 in green')

        unhandled = macro(program, client, 'GOTOFRAME (3)')
        if unhandled != 'unhandled: "GOTOFRAME " (full command: "GOTOFRAME (3)")':
            raise e2e.E2eFailure(f'GOTOFRAME (3) answered {unhandled!r}')

        if macro(program, client, 'GOTOFRAME(3)', 'SETCURRENTDELAY(250)') != '250':
            raise e2e.E2eFailure('SETCURRENTDELAY(250) was refused')
        # The tool's change is saved like any other.
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_until(lambda: (e2e.project_reading(arguments, 'read-delays', project) or '').split()[2:] == ['250'],
                       30, 'the saved project lacks the delay the macro set', program)
        closing_asks_after_macro_changes(program, client, window)
        program.close()
        plugin_sets_the_frame_count(arguments, workspace, display, project)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
