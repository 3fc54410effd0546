#!/usr/bin/env python3
"""Making a project as a new user does. Create... (Ctrl+N), "Tile Maps",
20 x 10 tiles of 16, OK: the project file saved with Ctrl+S holds 320 x 160
pixels in its settings entry, after a thumbnail since the stored defaults keep
one. Generate Color Palette, OK, then Save Palette: entries 0 to 2 are black,
white and (238, 238, 238). "Load Palette..." lists the factory palettes, each
a bar of colours. "Store Thumbnail" switched off in Project Settings makes the
next save a plain ZIP file ("PK" first). The commands are reached by keys the
user gave them."""
import configparser
import os
import zipfile

import e2e_support as e2e

KEYS = {
    'miGenerateColorPalette': 'G',
    'miSaveColorPalette': 'J',
    'miLoadColorPaletteFromPaletteFile': 'L',
    'miProjectSettings': 'K',
}
FACTORY_PALETTES = ['cube6.pal', 'earth.pal', 'greys.pal', 'hue-ramps.pal', 'pastel.pal', 'rgb332.pal']


def press(program, window, command):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + KEYS[command].lower())


def open_dialog(program, title, what):
    e2e.wait_until(lambda: e2e.visible_windows(program, title), 30, what + ' did not open', program)
    dialog = e2e.visible_windows(program, title)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    return dialog


def closed(program, title, what):
    e2e.wait_until(lambda: not e2e.visible_windows(program, title), 30, what + ' did not close', program)


def save_as(program, title, path):
    dialog = open_dialog(program, '^' + title, 'the "' + title + '" dialog')
    program.xdotool('windowfocus', '--sync', dialog)
    program.xdotool('key', 'ctrl+a')
    program.xdotool('type', '--delay', '10', path)
    program.xdotool('key', 'Return')
    closed(program, '^' + title, 'the "' + title + '" dialog')




def project_size(path):
    """Width and height of the "settings" section of the project file's settings entry."""
    with zipfile.ZipFile(path) as archive:
        for name in archive.namelist():
            text = archive.read(name).decode('utf-8-sig', 'replace')
            if '[settings]' not in text:
                continue
            parser = configparser.ConfigParser(strict=False, interpolation=None)
            parser.read_string(text)
            if parser.has_option('settings', 'width'):
                return int(parser['settings']['width']), int(parser['settings']['height'])
    raise e2e.E2eFailure(f'{path} has no settings entry with a size')


def written_entries(path, count):
    """palette_entries of a file that holds something yet."""
    if os.path.getsize(path) == 0:
        raise e2e.E2eFailure('empty')
    return palette_entries(path, count)


def palette_entries(path, count):
    with open(path, 'rb') as handle:
        data = handle.read()
    if data.startswith(b'JASC-PAL'):
        lines = data.decode('ascii').splitlines()[3:3 + count]
        return [tuple(int(v) for v in line.split()[:3]) for line in lines]
    return [tuple(data[3 * i:3 * i + 3]) for i in range(count)]


def test(arguments, workspace):
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    e2e.add_preferences(settings, {'storeThumbnail': '1'})
    with open(settings, 'a') as handle:
        handle.write('\n[ShortCuts]\n')
        for command, letter in KEYS.items():
            handle.write(f'{command}={e2e.SHIFT_CTRL_ALT | ord(letter)}\n')
    program = e2e.Program(display, arguments.tessary, [], home)
    try:
        window = program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)

        # Create...: the name has the focus; the type list, the presets and
        # "..." come next, then the tile size and, past the mirror boxes, the map size.
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+n')
        open_dialog(program, '^Create new Project$', 'Ctrl+N: the creation dialog')
        program.xdotool('key', 'Tab', 'Down')
        program.xdotool('key', 'Tab', 'Tab', 'Tab', 'ctrl+a')
        program.xdotool('type', '16')
        program.xdotool('key', 'Tab', 'ctrl+a')
        program.xdotool('type', '16')
        program.xdotool('key', 'Tab', 'Tab', 'Tab', 'ctrl+a')
        program.xdotool('type', '20')
        program.xdotool('key', 'Tab', 'ctrl+a')
        program.xdotool('type', '10')
        program.xdotool('key', 'Return')
        closed(program, '^Create new Project$', 'the creation dialog')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Canvas : Untitled'), 30, 'OK made no project',
                       program)

        project = os.path.join(workspace, 'tiles.tsr')
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        save_as(program, 'Save Project', project)
        e2e.wait_for_file(program, project, 'the saved project', project_size)
        with open(project, 'rb') as handle:
            if handle.read(2) == b'PK':
                raise e2e.E2eFailure('the project was saved without the thumbnail the defaults ask for')
        size = project_size(project)
        if size != (320, 160):
            raise e2e.E2eFailure(f'20 x 10 tiles of 16 saved as {size}, not (320, 160)')

        # Generate Color Palette with its defaults, then the palette to a file.
        press(program, window, 'miGenerateColorPalette')
        open_dialog(program, '^Generate Color Palette$', 'the generator')
        program.xdotool('key', 'Return')
        closed(program, '^Generate Color Palette$', 'the generator')
        palette = os.path.join(workspace, 'generated.pal')
        press(program, window, 'miSaveColorPalette')
        save_as(program, 'Save Color Palette', palette)
        entries = e2e.wait_for_file(program, palette, 'the saved palette', lambda name: written_entries(name, 3))
        if entries != [(0, 0, 0), (255, 255, 255), (238, 238, 238)]:
            raise e2e.E2eFailure(f'the generated palette begins {entries}')

        # The palette library lists the factory palettes as rows of colour bars.
        folder = os.path.join(home, 'Documents', 'Tessary - V8', 'palettes')
        if not os.path.isdir(folder):
            folder = os.path.join(home, 'Tessary - V8', 'palettes')
        present = sorted(name for name in os.listdir(folder) if name.endswith('.pal')) if os.path.isdir(folder) else []
        if present != FACTORY_PALETTES:
            raise e2e.E2eFailure(f'the palettes folder holds {present}, not the factory palettes')
        press(program, window, 'miLoadColorPaletteFromPaletteFile')
        library = open_dialog(program, '^Color Palettes$', 'the palette library')
        left, top, width, height = e2e.window_geometry(program, library)

        def palette_bars(shot):
            colours = shot.crop((left, top, left + width, top + height)).getcolors(maxcolors=1 << 24)
            if len(colours) < 200:
                raise e2e.E2eFailure(f'the palette library shows {len(colours)} colours: no palette bars')
            return colours
        program.wait_for_screen(os.path.join(workspace, 'library.png'), palette_bars, 'the palette library')
        program.xdotool('key', 'Escape')
        closed(program, '^Color Palettes$', 'the palette library')

        # "Store Thumbnail" off: the next save is a plain ZIP file.
        press(program, window, 'miProjectSettings')
        settings = open_dialog(program, '^Project Settings$', 'Project Settings')
        shot = os.path.join(workspace, 'settings.png')
        before = e2e.window_look(program, settings, shot)
        program.xdotool('key', 'alt+t')
        e2e.wait_for_new_look(program, settings, before, shot, 'Alt+T did not untick "Store Thumbnail"')
        program.xdotool('key', 'Return')
        closed(program, '^Project Settings$', 'Project Settings')
        before = e2e.file_stamp(project)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        e2e.wait_for_file(program, project, 'the project saved again', project_size, before=before)
        with open(project, 'rb') as handle:
            start = handle.read(2)
        if start != b'PK':
            raise e2e.E2eFailure(f'without the thumbnail the project file starts {start!r}')
        if project_size(project) != (320, 160):
            raise e2e.E2eFailure('the second save changed the size')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
