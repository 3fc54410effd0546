#!/usr/bin/env python3
"""The start-up tips, "Save Workspace as..." and the about box as a user meets
them, a.tsr open. The tips come up at start: "Next >" shows another tip,
unticking "Show on next Start" and Close, then quitting stores
"showStartupTips" 0. A workspace saved as "  Mine  " is stored as "Mine".
Help > About shows the about picture in its own shape (the grey around it
is see-through)."""
import os
import re
import subprocess

from PIL import Image, ImageChops, ImageStat

import e2e_support as e2e

SAVE_WORKSPACE_KEY = 'K'
ABOUT_KEY = 'J'
COLOR_KEY = (193, 193, 193)


def settings_path(home):
    return os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')


def settings_text(home):
    with open(settings_path(home)) as handle:
        return handle.read()


def prepare_settings(home):
    """Tips on at start; Ctrl+Alt+Shift+K saves a workspace, +J opens the about box."""
    e2e.answer_first_run_questions(home)
    text = settings_text(home).replace('showStartupTips=0', 'showStartupTips=1', 1)
    text += (f'\n[ShortCuts]\nmiSaveWindowLayoutAs={e2e.SHIFT_CTRL_ALT | ord(SAVE_WORKSPACE_KEY)}\n'
             f'miAboutProgram={e2e.SHIFT_CTRL_ALT | ord(ABOUT_KEY)}\n')
    with open(settings_path(home), 'w') as handle:
        handle.write(text)


def window_image(program, window, path):
    left, top, width, height = e2e.window_geometry(program, window)
    return program.settled_screenshot(path).crop((left, top, left + width, top + height))


def answer_tips(program, workspace):
    tips = program.wait_for_window('^Useful Tips$', timeout=60)
    program.xdotool('windowfocus', '--sync', tips)
    first = window_image(program, tips, os.path.join(workspace, 'tips0.png'))
    # The focus starts on Close; before it come "Next >" and the tick box.
    program.xdotool('key', 'shift+Tab', 'space')
    e2e.wait_for_new_look(program, tips, first.tobytes(), os.path.join(workspace, 'tips.png'),
                          '"Next >" changed nothing in the tips window')
    second = window_image(program, tips, os.path.join(workspace, 'tips1.png'))
    if first.tobytes() == second.tobytes():
        raise e2e.E2eFailure('"Next >" did not show another tip')
    program.xdotool('key', 'shift+Tab', 'space', 'Tab', 'Tab', 'space')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^Useful Tips$'), 30, 'Close left the tips open', program)


def save_workspace(program, window, home):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + SAVE_WORKSPACE_KEY.lower())
    dialog = program.wait_for_window('^Add Workspace$', timeout=20)
    program.xdotool('windowfocus', '--sync', dialog)
    program.xdotool('key', 'ctrl+a')
    program.xdotool('type', '--delay', '50', '  Mine  ')
    program.xdotool('key', 'Return')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^Add Workspace$'), 30, 'OK left the dialog open', program)
    e2e.wait_until(lambda: re.search(r'^layout_\d+\.name=Mine$', settings_text(home), re.MULTILINE), 10,
                   'no workspace "Mine" in the settings', program)
    if re.search(r'^layout_\d+\.name=.*\\x20', settings_text(home), re.MULTILINE):
        raise e2e.E2eFailure('a workspace name kept its blanks')


def check_about_box(program, window, arguments, workspace):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + ABOUT_KEY.lower())
    box = program.wait_for_window('^About Tessary$', timeout=20)
    left, top, width, height = e2e.window_geometry(program, box)
    picture = Image.open(os.path.join(os.path.dirname(arguments.tessary), 'about.background.png')).convert('RGB')
    if (width, height) != picture.size:
        raise e2e.E2eFailure(f'the about box is {width} x {height}, not {picture.size}')
    # The name and the picture above the credits screen (which scrolls).
    band = (40, 30, 800, 200)

    def painted(image):
        shown = image.crop((left, top, left + width, top + height))
        difference = ImageStat.Stat(ImageChops.difference(shown.crop(band), picture.crop(band))).mean
        if max(difference) > 6:
            raise e2e.E2eFailure(f'the about box differs from its picture by {difference} on average')
        return shown
    shown = program.wait_for_screen(os.path.join(workspace, 'about.png'), painted, 'the about box')
    if shown.getpixel((1, 1)) == COLOR_KEY:
        raise e2e.E2eFailure('the grey around the about picture is not see-through')
    # A click on the picture closes it.
    program.xdotool('mousemove', str(left + 400), str(top + 100), 'click', '1')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^About Tessary$'), 30, 'a click left the box open',
                   program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'a.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    prepare_settings(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        answer_tips(program, workspace)
        e2e.wait_until(lambda: e2e.visible_windows(program, r'a\.tsr'), 30, 'a.tsr did not become the current project',
                       program)
        window = e2e.visible_windows(program, r'a\.tsr')[0]
        save_workspace(program, window, home)
        check_about_box(program, window, arguments, workspace)

        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'alt+F4')
        e2e.wait_until(lambda: program.process.poll() is not None, 20, 'quitting left the program running', program)
        if not re.search(r'^showStartupTips=0$', settings_text(home), re.MULTILINE):
            raise e2e.E2eFailure('"showStartupTips" is not 0 after unticking the tips')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
