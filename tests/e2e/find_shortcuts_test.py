#!/usr/bin/env python3
"""A user who does not know where a command lives finds it by name: in a
project of two layers, Ctrl+Shift+P opens "Find Shortcut", typing "Layer
Effects Settings" and Enter opens "Layer Effect Settings"; there "Drop Shadow"
is added, OK closes it and Ctrl+S saves the project, whose active layer then
carries an enabled drop shadow. The Plugins menu, which has no items, shows
its title in the disabled text colour next to the enabled Help title.

("Layer Effects" alone also lists the two commands that toggle the layer
effects, first: Enter would run the first listed.)"""
import os
import subprocess

import e2e_support as e2e

EXPECTED_EFFECTS = 'active layer 2 of 2\nDropShadowEffectRenderer enabled'

# The bar's titles from the left: the Plugins and Help titles are the 13th
# and 14th ("Tile Mapping" counts once).
TITLES = ('File', 'Edit', 'View', 'Brush', 'Mode', 'Frame', 'Animation', 'Layers', 'Colors', 'Selection',
          'Processing', 'Tile Mapping', 'Plugins', 'Help')
# Columns of text closer than this belong to one title (the words of "Tile Mapping").
WORD_GAP = 5
# Text pixels differ at least this much in luminance from the bar (dark text
# on a light bar or light text on a dark one, as the skin has it).
TEXT_CONTRAST = 30


def luminance(pixel):
    return (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) // 1000


def menu_titles(band):
    """Column ranges (left, right; exclusive) of the titles in the menu bar's
    band, left first, each with its text's strongest contrast to the bar."""
    background = luminance(max(band.getcolors(band.size[0] * band.size[1]))[1])
    pixels = band.load()
    contrast = [max(abs(luminance(pixels[x, y]) - background) for y in range(band.size[1]))
                for x in range(band.size[0])]
    titles = []
    for x, strength in enumerate(contrast):
        if strength < TEXT_CONTRAST:
            continue
        if titles and x - titles[-1][1] <= WORD_GAP:
            titles[-1][1] = x + 1
        else:
            titles.append([x, x + 1])
    return [(left, right, max(contrast[left:right])) for left, right in titles]


def check_plugins_title(program, window, workspace):
    left, top, width, _ = e2e.window_geometry(program, window)
    image = program.settled_screenshot(os.path.join(workspace, 'menu_bar.png'))
    band = image.crop((left, top + 2, left + width, top + 18))
    titles = menu_titles(band)
    if len(titles) < len(TITLES):
        raise e2e.E2eFailure(f'found {len(titles)} menu titles, not {len(TITLES)}: {titles} (menu_bar.png)')
    plugins, help_title = titles[TITLES.index('Plugins')], titles[TITLES.index('Help')]
    band.crop((plugins[0], 0, plugins[1], band.size[1])).save(os.path.join(workspace, 'plugins_title.png'))
    band.crop((help_title[0], 0, help_title[1], band.size[1])).save(os.path.join(workspace, 'help_title.png'))
    # Enabled text stands out from the bar; disabled text is drawn halfway to it.
    if help_title[2] < 100:
        raise e2e.E2eFailure(f'the Help title hardly stands out from the bar: {help_title} (help_title.png)')
    if plugins[2] > help_title[2] - 50:
        raise e2e.E2eFailure(f'the Plugins title {plugins} stands out like the enabled Help title {help_title} '
                             '(plugins_title.png, help_title.png)')


def find_and_open_layer_effects(program, window):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+shift+p')
    finder = program.wait_for_window('^Find Shortcut$', timeout=20)
    program.xdotool('windowfocus', '--sync', finder)
    program.xdotool('type', '--delay', '50', 'Layer Effects Settings')
    program.xdotool('key', 'Return')
    return program.wait_for_window('^Layer Effect Settings$', timeout=20)


def add_drop_shadow(program, dialog):
    """By the keyboard: the list has the focus; Tab to the effect types, "Drop"
    picks "Drop Shadow", Tab and Space press "Add", Shift+Tab goes back to the
    types, where Enter presses the default button, OK."""
    program.xdotool('windowfocus', '--sync', dialog)
    program.xdotool('key', 'Tab')
    program.xdotool('type', '--delay', '50', 'Drop')
    program.xdotool('key', 'Tab')
    program.xdotool('key', 'space')
    program.xdotool('key', 'shift+Tab')
    program.xdotool('key', 'Return')


def test(arguments, workspace):
    project = os.path.join(workspace, 'layers.tsr')
    subprocess.run([arguments.make_fixture, 'layers-2', project, os.path.join(workspace, 'layers.png')], check=True)
    before = e2e.project_reading(arguments, 'read-layer-effects', project)
    if before != 'active layer 2 of 2':
        raise e2e.E2eFailure(f'the fixture reads {before!r}')

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        check_plugins_title(program, window, workspace)

        dialog = find_and_open_layer_effects(program, window)
        add_drop_shadow(program, dialog)
        e2e.wait_until(lambda: dialog not in e2e.visible_windows(program, '^Layer Effect Settings$'), 20,
                       'the layer effect settings did not close with OK', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_reading(arguments, 'read-layer-effects', project, EXPECTED_EFFECTS,
                             'after OK and Ctrl+S the project reads', program)
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
