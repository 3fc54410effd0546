#!/usr/bin/env python3
"""Tile sets in and out of files, as a user does it: "Export Tiles..." of a
project of six coloured tiles refuses a blank name with a word and asks
again, then writes t.png, whose tiles equal a `convert +append` of six such
tiles; exported again with BMP picked in the type list, a bare name writes
a BMP, and the full name of that BMP typed in the dialog brings the
overwrite question, whose No leaves the file as it was and brings the file
dialog back; a file per tile over the user's own per0000.bmp ... per0006.bmp
names all seven in one question (and not the typed per.bmp), and No keeps
them and brings the dialog back; "Import Tiles..." of
a 48 x 32 image made by
`convert` of six new two-coloured tiles, with "Append new Tiles" and the
image's colours placed by the colour import dialog, adds six tiles, which
Ctrl+S saves."""
import os
import subprocess

import e2e_support as e2e

EXPORT_TILES = e2e.SHIFT_CTRL_ALT | ord('X')
IMPORT_TILES = e2e.SHIFT_CTRL_ALT | ord('M')
COLOURS = ('red', 'lime', 'blue', 'yellow', 'magenta', 'cyan')


def answer_dialog(program, title, *keys, wait_for_close=True):
    """Waits for the dialog, gives it the keys ("type:" text typed, "pick:"
    letters picking an entry of a list) and waits for it to close."""
    e2e.wait_until(lambda: e2e.visible_windows(program, title), 30, f'no "{title}" dialog opened', program)
    dialog = e2e.visible_windows(program, title)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    for key in keys:
        if key.startswith('type:'):
            program.xdotool('type', '--delay', '10', key[5:])
        elif key.startswith('pick:'):
            e2e.pick_in_list(program, list(key[5:]))
        else:
            program.xdotool('key', key)
    if wait_for_close:
        e2e.wait_until(lambda: not e2e.visible_windows(program, title), 30, f'"{title}" did not close', program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'tiles.tsr')
    subprocess.run([arguments.make_fixture, 'tiles-6', project, os.path.join(workspace, 'tiles.png')], check=True)

    # The expected tiles, and the image to import: six tiles of two colours each,
    # left half one colour, right half the next, none of them in the project yet.
    expected = os.path.join(workspace, 'expected.png')
    subprocess.run(['convert'] + [f'xc:{c}[16x16!]' for c in COLOURS] + ['+append', expected], check=True)
    halves = []
    for index, colour in enumerate(COLOURS):
        tile = os.path.join(workspace, f'half{index}.png')
        subprocess.run(['convert', '-size', '8x16', f'xc:{colour}', '-size', '8x16',
                        f'xc:{COLOURS[(index + 1) % 6]}', '+append', tile], check=True)
        halves.append(tile)
    sheet = os.path.join(workspace, 'sheet.png')
    subprocess.run(['convert', '(', *halves[:3], '+append', ')', '(', *halves[3:], '+append', ')', '-append',
                    '-type', 'TrueColor', sheet], check=True)

    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiExportTiles={EXPORT_TILES}\nmiImportTiles={IMPORT_TILES}\n')

    display = e2e.VirtualDisplay()
    # -l: the debug log keeps the texts of the boxes shown.
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, r'^Tessary - tiles\.tsr'), 30,
                       'tiles.tsr did not become the current project', program)
        main = e2e.visible_windows(program, r'^Tessary - tiles\.tsr')[0]

        exported = os.path.join(workspace, 't.png')
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+x')
        # The tile set options first ("Export" is the default button), then the file.
        answer_dialog(program, '^Tile Set Export$', 'Return', wait_for_close=False)
        # A blank name is refused with a word and the file dialog comes back.
        answer_dialog(program, '^Save Tile Set$', 'ctrl+a', 'type:' + os.path.join(workspace, ' '), 'Return')
        answer_dialog(program, '^Tessary$', 'Return')
        answer_dialog(program, '^Save Tile Set$', 'ctrl+a', 'type:' + exported, 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Tile Set Export$'), 30,
                       '"Tile Set Export" stayed open after the export', program)
        e2e.wait_until(lambda: os.path.exists(exported), 30, 't.png was not written', program)
        if 'Its Name is blank.' not in e2e.debug_log(program):
            raise e2e.E2eFailure('the blank name was refused without a word')
        # Tile 0, the empty tile, comes first; the six tiles follow it.
        tiles = os.path.join(workspace, 'tiles-only.png')
        subprocess.run(['convert', exported, '-crop', '96x16+16+0', '+repage', '-alpha', 'off', tiles], check=True)
        result = subprocess.run(['compare', '-metric', 'AE', tiles, expected, 'null:'], capture_output=True,
                                text=True)
        if result.stderr.strip() != '0':
            raise e2e.E2eFailure(f'the exported tiles differ from convert +append in {result.stderr.strip()} pixels')

        # A bare name with BMP picked in the type list (Tab goes there from the name).
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+x')
        answer_dialog(program, '^Tile Set Export$', 'Return', wait_for_close=False)
        # The type first: the name field's completion list may take keys meant for the type list.
        answer_dialog(program, '^Save Tile Set$', 'Tab', 'pick:BMP', 'shift+Tab', 'ctrl+a',
                      'type:' + os.path.join(workspace, 'bare'), 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Tile Set Export$'), 30,
                       '"Tile Set Export" stayed open after the export', program)
        bare = os.path.join(workspace, 'bare.bmp')
        e2e.wait_until(lambda: os.path.exists(bare), 30, 'bare.bmp was not written', program)
        kind = e2e.wait_for_file(program, bare, 'bare.bmp', lambda path: subprocess.run(
            ['identify', '-format', '%m', path], capture_output=True, text=True, check=True).stdout)
        if not kind.startswith('BMP'):
            raise e2e.E2eFailure(f'bare.bmp is {kind}')

        # Its full name typed: the dialog does not ask itself, the program does, once.
        asked = e2e.debug_log(program).count('Overwrite?')
        with open(bare, 'rb') as handle:
            written = handle.read()
        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+x')
        answer_dialog(program, '^Tile Set Export$', 'Return', wait_for_close=False)
        answer_dialog(program, '^Save Tile Set$', 'ctrl+a', 'type:' + bare, 'Return')
        e2e.wait_until(lambda: e2e.debug_log(program).count('Overwrite?') > asked, 30,
                       'bare.bmp typed in full was overwritten without a question', program)
        if bare + ' exists!' not in e2e.debug_log(program):
            raise e2e.E2eFailure('the question does not name bare.bmp')
        # Escape answers No: the file dialog comes back, and the export options stay.
        answer_dialog(program, '^Tessary$', 'Escape')
        answer_dialog(program, '^Save Tile Set$', 'Escape')
        answer_dialog(program, '^Tile Set Export$', 'Escape')
        if e2e.debug_log(program).count('Overwrite?') != asked + 1:
            raise e2e.E2eFailure('the overwrite question came more than once')
        with open(bare, 'rb') as handle:
            if handle.read() != written:
                raise e2e.E2eFailure('bare.bmp was written after No')

        # A file per tile ("Down" in the tile set image list) over the user's
        # own files: one question names all seven, not the typed name per.bmp,
        # which this export does not write; No brings the file dialog back,
        # whose Return asks the same again.
        # The type list keeps BMP, picked last.
        per_tile = [os.path.join(workspace, f'per{n:04d}.bmp') for n in range(7)]
        users = {}
        for path in per_tile + [os.path.join(workspace, 'per.bmp')]:
            users[path] = ('the user\'s own ' + os.path.basename(path)).encode()
            with open(path, 'wb') as handle:
                handle.write(users[path])
        for attempt in range(2):
            asked = e2e.debug_log(program).count('Overwrite?')
            if attempt == 0:
                program.xdotool('windowfocus', '--sync', main)
                program.xdotool('key', 'ctrl+alt+shift+x')
                answer_dialog(program, '^Tile Set Export$', 'Down', 'Return', wait_for_close=False)
                answer_dialog(program, '^Save Tile Set$', 'ctrl+a', 'type:' + os.path.join(workspace, 'per'),
                              'Return')
            else:
                answer_dialog(program, '^Save Tile Set$', 'Return')
            e2e.wait_until(lambda: e2e.debug_log(program).count('Overwrite?') > asked, 30,
                           'the tiles were written over the user\'s files without a question', program)
            question = e2e.debug_log(program).split('These Files exist:')[-1].split('Overwrite?')[0]
            lines = question.replace('\r', '\n').split('\n')
            missing = [path for path in per_tile if path not in lines]
            if missing:
                raise e2e.E2eFailure(f'the question {question!r} does not name {missing}')
            if os.path.join(workspace, 'per.bmp') in lines:
                raise e2e.E2eFailure('the question names per.bmp, which a file per tile does not write')
            answer_dialog(program, '^Tessary$', 'Escape')
        answer_dialog(program, '^Save Tile Set$', 'Escape')
        answer_dialog(program, '^Tile Set Export$', 'Escape')
        for path, content in users.items():
            with open(path, 'rb') as handle:
                if handle.read() != content:
                    raise e2e.E2eFailure(f'{os.path.basename(path)} was written after No')

        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+alt+shift+m')
        answer_dialog(program, '^Open Image as Tile Sheet$', 'ctrl+a', 'type:' + sheet, 'Return')
        # "Append new Tiles" and "Import new Colors" are the defaults.
        # The colour import dialog opens over the import dialog, which closes after it.
        answer_dialog(program, '^Tile Set Import$', 'Return', wait_for_close=False)
        answer_dialog(program, '^Import Colors$', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Tile Set Import$'), 30,
                       '"Tile Set Import" did not close', program)

        program.xdotool('windowfocus', '--sync', main)
        program.xdotool('key', 'ctrl+s')

        def thirteen_tiles():
            reading = e2e.project_reading(arguments, 'read-tiles', project)
            return reading is not None and len(reading.splitlines()[0].split()) == 1 + 13
        e2e.wait_until(thirteen_tiles, 30, 'tiles.tsr did not get six more tiles:\n'
                       + str(e2e.project_reading(arguments, 'read-tiles', project)), program)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
