#!/usr/bin/env python3
"""Saves by their keys replace unasked only what their project last wrote
there; a file a save removes is told as removed; a save one of whose files
cannot be replaced writes none of them; layers of one name are not written
over each other; a key save that would not write the file it names shows its
dialog; a side file that does not fit an opened picture is left aside and
told. Five starts.

First, a project "ml" of two layers whose export settings make a file per
layer, beside the user's own ml.gif. Save Animation as a GIF named ml writes
ml-Layer 1.gif and ml-Layer 2.gif, asking nothing, and leaves ml.gif as it
was. A series of single images saved with "Flatten Layers" makes the shared
export settings flatten. Save Animation by its key then has no stored file
(the save did not write ml.gif) and opens "Save Animation", which Escape
closes: ml.gif is still byte-identical. The user's own ro-Layer 1.gif and ro-Layer 2.gif, the
second immutable (chattr +i): Save Animation as "ro" names both, one a line,
and Return (Yes) shows an error naming ro-Layer 2.gif and saying that no
file changed; OK brings "Save Animation" back, and both files are as they
were. "Create File per Layer" is now left in the export settings: Save Image
by its key on the frame whose picture the flattened series wrote shows "Save
Image", as it would not write that picture, and Escape writes nothing.

Second, a project of two layers saved flattened. Save Image as a 24/32-bit
PNG named "flat" beside the user's flat.pal and flat.alpha.png: the question
says, a line each, that both are removed; No keeps both. Save Image as
"keep", same type, writes keep.png; then the user puts keep.pal and
keep.alpha.png beside it, and Save Image by its key asks, telling both as
removed (and asking to remove them), instead of removing them: No keeps both
byte-identical.

Third, the user's walk.gif opened, beside their own walk-Layer 1.gif and
walk-Layer 2.gif. A second layer, and Save Animation by its key with "Create
File per Layer" picked in its export settings names both files; No keeps
them. Both layers named "Layer 1": Save Animation as "twin" is refused,
naming both layers and the one file, before anything is written, and the
dialog comes back. One layer again, as a 24/32-bit PNG beside the user's
immutable other.pal: Yes to the question naming it writes nothing, the error
says so, and "Save Image" comes back.

Fourth, the user's spare.png, first.png and second.png opened together.
The second is saved as same.gif, then the first as same.gif (Yes to the
question): the second's work is in no file now, and its title gets the
unsaved mark. Its Save Image by its key asks, naming same.gif; No keeps the
first's file byte-identical and the mark; Yes writes it, and now the first
is marked.

Fifth, a sprite sheet sheet.png whose grid is sheet.asd.json beside the
user's older sheet.asd, odd.png (32 x 24) beside an odd.alpha.png of 8 x 8,
and the true-colour keep.png beside the user's keep.pal and keep.alpha.png,
all named at the start: a box tells that sheet.asd is left aside and the grid
read from sheet.asd.json, another that odd.alpha.png is left aside, naming
both sizes, and all three open. Save Image by its key on keep.png, which read
keep.alpha.png with it, names keep.pal, which it writes again, and tells
keep.alpha.png as removed; No keeps every file."""
import os
import subprocess

from PIL import Image

import e2e_support as e2e
import save_types_test as save_types
from save_types_test import messages

KEYS = {'miSaveAnimationAs': 'N', 'miSaveAnimation': 'A', 'miSaveImageAs': 'I', 'miSaveImage': 'M',
        'miSaveAnimationAsSingleImages': 'E', 'miEditLayerProperties': 'P', 'miDeleteLayer': 'D',
        'shortCutNextProject': 'X', 'shortCutPreviousProject': 'Z'}
GIF = ['G', 'I', 'F']
# The sorted type list has the 24/32-bit PNG before the indexed one.
PNG24 = ['P', 'N', 'G']


def users_file(workspace, name):
    with open(os.path.join(workspace, name), 'wb') as handle:
        handle.write(b'the user\'s own ' + name.encode())


class Session(save_types.Session):
    keys = KEYS

    def save_as(self, command, title, name, pick):
        """Opens the dialog by its key and gives the name with the type that
        starts with the letters `pick` (None keeps the type the dialog shows)."""
        self.command(command)
        self.type_name(title, self.path(name), pick)
        self.program.xdotool('key', 'Return')

    def question(self, shown, lines):
        """The box after `shown` boxes has exactly these lines."""
        e2e.wait_until(lambda: len(messages(self.program)) > shown, 30,
                       f'no question {lines[:-1]!r} after {messages(self.program)[-3:]!r}', self.program)
        text = messages(self.program)[shown].replace('\r', '')
        if text.split('\n') != lines:
            raise e2e.E2eFailure(f'the question says {text!r}, not {lines!r}')

    def answer(self, key):
        e2e.wait_until(lambda: e2e.boxes_and_main_window(self.program), 30, 'no box', self.program)
        box = e2e.boxes_and_main_window(self.program)[0]
        self.program.xdotool('windowfocus', '--sync', box)
        self.program.xdotool('key', key)
        # Another box (an error after Yes) may follow at once.
        e2e.wait_until(lambda: box not in e2e.boxes_and_main_window(self.program), 30, 'the box stayed',
                       self.program)

    def yes_changes_nothing(self, shown, refusing):
        """Yes to the question after `shown` boxes brings an error that names
        the file `refusing` and says that no file changed; OK answers it."""
        self.answer('Return')
        e2e.wait_until(lambda: len(messages(self.program)) > shown + 1, 30, 'no error after Yes', self.program)
        error = messages(self.program)[shown + 1].replace('\r', '')
        if refusing not in error or 'No File of this Save was written or removed' not in error:
            raise e2e.E2eFailure(f'the error says {error!r}')
        self.answer('Return')

    def layer_merging(self, title, letter):
        """Picks "Flatten Layers" (F) or "Create File per Layer" (C) in the
        export settings of the dialog: in a project of more than one frame its
        box is the seventh stop of Tab, after the frame range's five and the
        layer selection."""
        self.dialog(title)
        self.program.xdotool('key', '--delay', '30', *['Tab'] * 7, letter.lower())


def start(arguments, workspace, fixture, name):
    project = os.path.join(workspace, name + '.tsr')
    subprocess.run([arguments.make_fixture, fixture, project, os.path.join(workspace, name + '.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home-' + name)
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    return display, program


def per_layer_saves(arguments, workspace):
    users_file(workspace, 'ml.gif')
    users_file(workspace, 'ro-Layer 1.gif')
    users_file(workspace, 'ro-Layer 2.gif')
    immutable = os.path.join(workspace, 'ro-Layer 2.gif')
    display, program = start(arguments, workspace, 'layers-2-per-layer', 'ml')
    try:
        # A file not even root may replace; taken back below, so that the
        # workspace can be removed.
        subprocess.run(['chattr', '+i', immutable], check=True)
        window = program.wait_for_window(r'^Tessary - ml\.tsr')
        e2e.work_window(program)
        session = Session(program, window, workspace)
        before = e2e.file_contents(workspace)

        shown = len(messages(program))
        session.save_as('miSaveAnimationAs', '^Save Animation$', 'ml', GIF)
        e2e.confirm_export_settings(program)
        for name in ('ml-Layer 1.gif', 'ml-Layer 2.gif'):
            e2e.wait_for_file(program, session.path(name), name, save_types.image_format)
        if len(messages(program)) != shown:
            raise e2e.E2eFailure(f'asked: {messages(program)[shown:]}')

        # A series of single images, flattened: the export settings the key
        # save below shares flatten now.
        written = len(e2e.file_contents(workspace))
        session.command('miSaveAnimationAsSingleImages')
        session.layer_merging('^Save as Image Series$', 'F')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: len(e2e.file_contents(workspace)) == written + 3, 30, 'the series of 3 frames was not written',
                       program)

        # No stored file: the key asks for one, and Escape writes nothing.
        session.command('miSaveAnimation')
        session.close_dialog('^Save Animation$')
        e2e.unchanged_for(lambda: (len(messages(program)), sorted(e2e.file_contents(workspace))), 2, 10,
                          'a save went on after Escape', program)
        if e2e.file_contents(workspace)['ml.gif'] != before['ml.gif']:
            raise e2e.E2eFailure('ml.gif was written')

        # One file of the save cannot be replaced: none is.
        shown = len(messages(program))
        session.save_as('miSaveAnimationAs', '^Save Animation$', 'ro', GIF)
        session.layer_merging('^Export Settings', 'C')
        e2e.confirm_export_settings(program)
        session.question(shown, ['These Files exist:', session.path('ro-Layer 1.gif'),
                                 session.path('ro-Layer 2.gif'), 'Overwrite?'])
        session.yes_changes_nothing(shown, immutable)
        session.close_dialog('^Save Animation$')
        after = e2e.file_contents(workspace)
        for name in ('ml.gif', 'ro-Layer 1.gif', 'ro-Layer 2.gif'):
            if after[name] != before[name]:
                raise e2e.E2eFailure(f'{name} was changed')

        # "Create File per Layer" is left in the shared export settings, and
        # the frame's stored picture is the series' flattened one: a save by
        # its key would not write that file, so it shows its dialog, and
        # Escape writes nothing.
        shown = len(messages(program))
        session.command('miSaveImage')
        session.close_dialog('^Save Image$')
        e2e.unchanged_for(lambda: (len(messages(program)), sorted(e2e.file_contents(workspace))), 2, 10,
                          'a save went on after Escape', program)
        if len(messages(program)) != shown or e2e.file_contents(workspace) != after:
            raise e2e.E2eFailure(f'the key save wrote {sorted(set(e2e.file_contents(workspace)) - set(after))} '
                                 f'and said {messages(program)[shown:]}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()
        subprocess.run(['chattr', '-i', immutable], check=False)


def flattened_saves(arguments, workspace):
    for name in ('flat.pal', 'flat.alpha.png'):
        users_file(workspace, name)
    display, program = start(arguments, workspace, 'layers-2', 'pic')
    try:
        window = program.wait_for_window(r'^Tessary - pic\.tsr')
        e2e.work_window(program)
        session = Session(program, window, workspace)

        def removed_lines(name):
            return [f'The Alpha Transparency file {session.path(name + ".alpha.png")} beside {name}.png is removed: '
                    'this save writes none.',
                    f'The Palette file {session.path(name + ".pal")} beside {name}.png is removed: the picture '
                    'holds its colours itself.',
                    'Remove them?']

        shown = len(messages(program))
        session.save_as('miSaveImageAs', '^Save Image$', 'flat', PNG24)
        e2e.confirm_export_settings(program)
        session.question(shown, removed_lines('flat'))
        session.answer('Escape')
        session.close_dialog('^Save Image$')

        # The dialog comes with the type of the last save preselected.
        session.save_as('miSaveImageAs', '^Save Image$', 'keep', None)
        e2e.confirm_export_settings(program)
        e2e.wait_for_file(program, session.path('keep.png'), 'keep.png', save_types.image_format)
        users_file(workspace, 'keep.pal')
        users_file(workspace, 'keep.alpha.png')
        before = e2e.file_contents(workspace)
        shown = len(messages(program))
        session.command('miSaveImage')
        session.question(shown, removed_lines('keep'))
        session.answer('Escape')
        e2e.unchanged_for(lambda: (len(messages(program)), sorted(e2e.file_contents(workspace))), 2, 10,
                          'a save went on after No', program)
        if e2e.visible_windows(program, '^Save Image$'):
            raise e2e.E2eFailure('the key save opened its dialog')
        after = e2e.file_contents(workspace)
        for name in ('flat.pal', 'flat.alpha.png', 'keep.pal', 'keep.alpha.png', 'keep.png'):
            if after.get(name) != before.get(name):
                raise e2e.E2eFailure(f'{name} was changed after No')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def opened_gif_saves(arguments, workspace):
    walk = os.path.join(workspace, 'walk.gif')
    frames = [Image.new('P', (16, 12), colour) for colour in (1, 2)]
    for frame in frames:
        frame.putpalette([0, 0, 0, 255, 0, 0, 0, 0, 255] + [0] * (3 * 253))
    frames[0].save(walk, save_all=True, append_images=frames[1:], duration=100)
    users_file(workspace, 'walk-Layer 1.gif')
    users_file(workspace, 'walk-Layer 2.gif')
    users_file(workspace, 'other.pal')
    immutable = os.path.join(workspace, 'other.pal')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home-walk')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    program = e2e.Program(display, arguments.tessary, ['-l', walk], home)
    try:
        window = program.wait_for_window(r'^Tessary - .*walk\.gif')
        e2e.work_window(program)
        session = Session(program, window, workspace)
        subprocess.run(['chattr', '+i', immutable], check=True)
        before = e2e.file_contents(workspace)

        def unchanged():
            now = e2e.file_contents(workspace)
            changed = sorted(name for name in set(before) | set(now) if now.get(name) != before.get(name))
            if changed:
                raise e2e.E2eFailure(f'changed: {changed}')

        # A second layer, and the key save's export settings make a file per
        # layer: the user's files of those names are asked about, and No
        # keeps them.
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+shift+n')
        shown = len(messages(program))
        session.command('miSaveAnimation')
        session.layer_merging('^Export Settings', 'C')
        e2e.confirm_export_settings(program)
        session.question(shown, ['These Files exist:', session.path('walk-Layer 2.gif'),
                                 session.path('walk-Layer 1.gif'), 'Overwrite?'])
        session.answer('Escape')
        e2e.unchanged_for(lambda: (len(messages(program)), sorted(e2e.file_contents(workspace))), 2, 10,
                          'a save went on after No', program)
        unchanged()

        # Both layers named alike: a file per layer would write one file for
        # both. Refused before anything is written; the dialog comes back.
        session.command('miEditLayerProperties')
        session.dialog('^Edit Layer Properties$')
        program.xdotool('key', 'ctrl+a')
        program.xdotool('type', 'Layer 1')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Edit Layer Properties$'), 30,
                       'the layer properties stayed open', program)
        shown = len(messages(program))
        session.save_as('miSaveAnimationAs', '^Save Animation$', 'twin', GIF)
        e2e.confirm_export_settings(program)
        session.question(shown, ['The Layers "Layer 1" and "Layer 1" would both be written as '
                                 f'{session.path("twin-Layer 1.gif")}. Nothing was written: give the Layers '
                                 'different Names.'])
        session.answer('Return')
        session.close_dialog('^Save Animation$')
        unchanged()

        # One layer again, as a 24/32-bit PNG, writes its palette beside it,
        # over the user's other.pal, which cannot be replaced: Yes writes
        # nothing, says so, and brings the dialog back.
        session.command('miDeleteLayer')
        shown = len(messages(program))
        session.save_as('miSaveImageAs', '^Save Image$', 'other', PNG24)
        e2e.confirm_export_settings(program)
        session.question(shown, [f'The Palette of other.png is written beside it as {immutable}, which exists.',
                                 'Overwrite?'])
        session.yes_changes_nothing(shown, immutable)
        session.close_dialog('^Save Image$')
        unchanged()
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()
        subprocess.run(['chattr', '-i', immutable], check=False)


def two_projects_one_file(arguments, workspace):
    folder = os.path.join(workspace, 'two')
    os.makedirs(folder)
    # A third picture: the project keys step only over three tabs or more.
    for name, colour in (('spare.png', 0), ('first.png', 1), ('second.png', 2)):
        picture = Image.new('P', (24, 16), colour)
        picture.putpalette([0, 0, 0, 255, 0, 0, 0, 0, 255] + [0] * (3 * 253))
        picture.save(os.path.join(folder, name))
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home-two')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    program = e2e.Program(display, arguments.tessary,
                          ['-l'] + [os.path.join(folder, name) for name in ('spare.png', 'first.png', 'second.png')],
                          home)
    try:
        window = program.wait_for_window(r'^Tessary - .*second\.png$')
        e2e.work_window(program)
        session = Session(program, window, folder)
        same = session.path('same.gif')

        def title(pattern, what):
            e2e.wait_for_title(program, window, r'^Tessary - ' + pattern, what)

        def other_project(command, pattern):
            session.command(command)
            title(pattern, f'{command} did not bring {pattern}')

        session.save_as('miSaveImageAs', '^Save Image$', 'same', GIF)
        e2e.confirm_export_settings(program)
        e2e.wait_for_file(program, same, 'same.gif', save_types.image_format)
        title(r'.*same\.gif$', 'the second did not take same.gif unmarked')
        seconds = e2e.file_contents(folder)['same.gif']

        other_project('shortCutPreviousProject', r'.*first\.png$')
        shown = len(messages(program))
        session.save_as('miSaveImageAs', '^Save Image$', 'same', GIF)
        e2e.confirm_export_settings(program)
        session.question(shown, [same + ' exists!', 'Overwrite?'])
        session.answer('Return')
        e2e.wait_until(lambda: e2e.file_contents(folder)['same.gif'] != seconds, 30, 'same.gif was not replaced',
                       program)
        title(r'.*same\.gif$', 'the first did not take same.gif unmarked')
        firsts = e2e.file_contents(folder)['same.gif']

        # The second's work is in no file: marked. Its key asks; No keeps
        # the first's file and the mark.
        other_project('shortCutNextProject', r'.*same\.gif\*$')
        shown = len(messages(program))
        session.command('miSaveImage')
        session.question(shown, [same + ' exists!', 'Overwrite?'])
        session.answer('Escape')
        e2e.unchanged_for(lambda: (len(messages(program)), sorted(e2e.file_contents(folder))), 2, 10,
                          'a save went on after No', program)
        if e2e.file_contents(folder)['same.gif'] != firsts:
            raise e2e.E2eFailure('same.gif was replaced after No')
        if e2e.visible_windows(program, '^Save Image$'):
            raise e2e.E2eFailure('the key save opened its dialog')
        title(r'.*same\.gif\*$', 'No took the unsaved mark away')

        # Yes: the second's work is in the file, and now the first is marked.
        session.command('miSaveImage')
        session.question(shown + 1, [same + ' exists!', 'Overwrite?'])
        session.answer('Return')
        e2e.wait_until(lambda: e2e.file_contents(folder)['same.gif'] != firsts, 30, 'same.gif was not replaced',
                       program)
        title(r'.*same\.gif$', 'the saved second kept its mark')
        other_project('shortCutPreviousProject', r'.*same\.gif\*$')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def opened_picture_saves(arguments, workspace):
    folder = os.path.join(workspace, 'opened')
    os.makedirs(folder)
    keep = os.path.join(folder, 'keep.png')
    Image.new('RGBA', (32, 24), (200, 30, 30, 255)).save(keep)
    Image.new('L', (32, 24), 200).save(os.path.join(folder, 'keep.alpha.png'))
    with open(os.path.join(folder, 'keep.pal'), 'wb') as handle:
        handle.write(bytes([0x40]) * 768)
    odd = os.path.join(folder, 'odd.png')
    picture = Image.new('P', (32, 24), 1)
    picture.putpalette([0, 0, 0, 255, 0, 0] + [0] * (3 * 254))
    picture.save(odd)
    Image.new('L', (8, 8), 10).save(os.path.join(folder, 'odd.alpha.png'))
    # A sheet of four frames whose own grid is sheet.asd.json, beside the
    # user's older sheet.asd.
    sheet = os.path.join(folder, 'sheet.png')
    picture.resize((32, 8)).save(sheet)
    with open(os.path.join(folder, 'sheet.asd.json'), 'w') as handle:
        handle.write('{"fileName": "sheet.png", "width": 32, "height": 8, "columns": 4, "rows": 1}')
    users_file(folder, 'sheet.asd')
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home-opened')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    program = e2e.Program(display, arguments.tessary, ['-l', sheet, odd, keep], home)
    try:
        session = Session(program, None, folder)

        # The box, not the main window, which has no project title yet
        # while the first file opens.
        def box():
            small = [window for window in e2e.boxes_and_main_window(program)
                     if e2e.window_geometry(program, window)[2] < 1000]
            return small[0] if small else None

        # Each side file that does not fit is left aside and told, and its
        # picture opens.
        for told in (f'The older Grid file {session.path("sheet.asd")} beside sheet.png is left aside: the Grid is '
                     f'read from {session.path("sheet.asd.json")}.',
                     f'The Alpha Transparency file {session.path("odd.alpha.png")} is 8 x 8 Pixels and odd.png '
                     'beside it is 32 x 24: it is left aside, and the Image opens without it.'):
            e2e.wait_until(lambda: told in [text.replace('\r', '') for text in messages(program)], 60,
                           f'not told: {told!r}, but {messages(program)[-3:]!r}', program)
            e2e.wait_until(box, 30, f'no box tells {told!r}', program)
            shown_box = box()
            program.xdotool('windowfocus', '--sync', shown_box)
            program.xdotool('key', 'Return')
            e2e.wait_until(lambda: shown_box not in e2e.boxes_and_main_window(program), 30, 'the box stayed',
                           program)
        window = program.wait_for_window(r'^Tessary - .*keep\.png')
        e2e.work_window(program)
        session.window = window
        before = e2e.file_contents(folder)
        shown = len(messages(program))
        session.command('miSaveImage')
        session.question(shown, [f'The Palette of keep.png is written beside it as {session.path("keep.pal")}, '
                                 'which exists.',
                                 f'The Alpha Transparency file {session.path("keep.alpha.png")} beside keep.png is '
                                 'removed: this save writes none.',
                                 'Overwrite?'])
        session.answer('Escape')
        e2e.unchanged_for(lambda: (len(messages(program)), sorted(e2e.file_contents(folder))), 2, 10,
                          'a save went on after No', program)
        if e2e.file_contents(folder) != before:
            raise e2e.E2eFailure('a file was changed after No')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


def test(arguments, workspace):
    per_layer_saves(arguments, workspace)
    flattened_saves(arguments, workspace)
    opened_gif_saves(arguments, workspace)
    two_projects_one_file(arguments, workspace)
    opened_picture_saves(arguments, workspace)


if __name__ == '__main__':
    e2e.run(test)
