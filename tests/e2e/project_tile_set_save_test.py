#!/usr/bin/env python3
"""A tile-map project whose tile set is saved with it, a file per tile named
"set" beside it, opened from tiles.tsr with the user's own pictures
set0000.png to set0009.png already there. Ctrl+S asks before replacing the
tile files, naming each one a line (set0000.png to set0006.png, the seven
tiles, and not set0007.png); Escape (No) writes nothing: every file is
byte-identical. Ctrl+S again and Yes writes the project and the seven tiles
as PNG pictures, set0007.png to set0009.png untouched. A third Ctrl+S asks
nothing: the files are those its last save wrote."""
import os
import subprocess
import zipfile

import e2e_support as e2e
from save_types_test import messages

TITLE = r'^Tessary - tiles\.tsr'
TILES = 7  # the empty tile and the six coloured ones
USER_FILES = 10


def save_tile_set_with_project(project, folder):
    """Sets the project's tile-set export: a PNG file per tile named "set"
    in `folder`, written by every save of the project."""
    with zipfile.ZipFile(project) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    wanted = {'oneImageFilePerTile': '1', 'tileLibraryFileType': 'png', 'destinationDirectory': folder,
              'tileLibraryFileName': os.path.join(folder, 'set.png'), 'autoSaveTileLibraryOnProjectSave': '1'}
    with zipfile.ZipFile(project, 'w') as target:
        for info, data in entries:
            if info.filename == '~tessary.tsr':
                lines = data.decode('utf-8').split('\n')
                section = None
                for n, line in enumerate(lines):
                    stripped = line.strip()
                    if stripped.startswith('['):
                        section = stripped
                    elif section == '[tileMapExport]' and '=' in stripped:
                        key = stripped.split('=', 1)[0]
                        if key in wanted:
                            lines[n] = f'{key}={wanted[key]}' + ('\r' if line.endswith('\r') else '')
                data = '\n'.join(lines).encode('utf-8')
            target.writestr(info, data)


def is_png(path):
    with open(path, 'rb') as handle:
        return handle.read(8) == b'\x89PNG\r\n\x1a\n'


def ctrl_s(program, window):
    program.xdotool('windowfocus', '--sync', window)
    e2e.wait_for_active(program, window, 'the main window did not take the keyboard')
    program.xdotool('key', 'ctrl+s')


def answer(program, key):
    e2e.wait_until(lambda: e2e.boxes_and_main_window(program), 30, 'no box', program)
    box = e2e.boxes_and_main_window(program)[0]
    program.xdotool('windowfocus', '--sync', box)
    program.xdotool('key', key)
    e2e.wait_until(lambda: not e2e.boxes_and_main_window(program), 30, 'the box stayed', program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'tiles.tsr')
    subprocess.run([arguments.make_fixture, 'tiles-6', project, os.path.join(workspace, 'tiles.png')], check=True)
    os.remove(os.path.join(workspace, 'tiles.png'))
    save_tile_set_with_project(project, workspace)
    tile = [os.path.join(workspace, f'set{n:04d}.png') for n in range(USER_FILES)]
    for path in tile:
        with open(path, 'wb') as handle:
            handle.write(b"the user's own " + os.path.basename(path).encode())
    before = e2e.file_contents(workspace)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    try:
        window = program.wait_for_window(TITLE)
        e2e.work_window(program)

        # By its name: one question names the seven tile files, one a line.
        shown = len(messages(program))
        ctrl_s(program, window)
        e2e.wait_until(lambda: len(messages(program)) > shown, 30, 'Ctrl+S asked nothing before replacing',
                       program)
        question = messages(program)[shown].replace('\r', '')
        lines = question.split('\n')
        for path in tile[:TILES]:
            if path not in lines:
                raise e2e.E2eFailure(f'the question {question!r} has no line {path!r}')
        if any(path in question for path in tile[TILES:]) or project in question:
            raise e2e.E2eFailure(f'the question {question!r} names a file this save does not replace')
        if not question.endswith('Overwrite?'):
            raise e2e.E2eFailure(f'{question!r} is no overwrite question')
        answer(program, 'Escape')
        e2e.unchanged_for(lambda: (len(messages(program)), e2e.file_contents(workspace)), 2, 20, 'a save went on after No',
                          program)
        after = e2e.file_contents(workspace)
        changed = sorted(name for name in set(before) | set(after) if before.get(name) != after.get(name))
        if changed:
            raise e2e.E2eFailure(f'changed after No: {changed}')

        # Yes: the project and the tile files are written.
        shown = len(messages(program))
        stamp = e2e.file_stamp(project)
        ctrl_s(program, window)
        e2e.wait_until(lambda: len(messages(program)) > shown, 30, 'the second Ctrl+S asked nothing', program)
        answer(program, 'Return')
        e2e.wait_for_file(program, project, 'Ctrl+S writing tiles.tsr', before=stamp)
        e2e.wait_until(lambda: all(is_png(path) for path in tile[:TILES]), 30,
                       'the tile files were not written as PNG pictures', program)
        for path in tile[TILES:]:
            with open(path, 'rb') as handle:
                if handle.read() != before[os.path.basename(path)]:
                    raise e2e.E2eFailure(f'{os.path.basename(path)} changed, yet the tile set has no such tile')

        # Saved again: the files are those the last save wrote, asked nothing.
        shown = len(messages(program))
        stamp = e2e.file_stamp(project)
        ctrl_s(program, window)
        e2e.wait_for_file(program, project, 'the third Ctrl+S writing tiles.tsr', before=stamp)
        if len(messages(program)) != shown:
            raise e2e.E2eFailure(f'the third save asked: {messages(program)[shown:]}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
