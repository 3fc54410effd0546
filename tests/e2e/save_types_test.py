#!/usr/bin/env python3
"""Every save dialog with a type list writes the type the user picks there,
under a bare name with that type's ending, and refuses a name it cannot
write with a word and comes back. One start, a project of three frames: Save
AnimBrush, Save Animation as (a sprite sheet), Save Image as, Save Brush and
Save Palette twice, each reached by the key the user gave it. The first
five refuse a blank name and a missing folder ("nope/x", "x/") or a name
whose file would be a folder, each with its word, and come back; then each
gets a bare name with a type picked in the list that is not the one
preselected. Save Image as also refuses a name of 255 bytes, 259 with its
ending, before the Export Settings. Save Animation as with ANI picked for the
64 x 48 frames says that a cursor must be 32 x 32 and comes back with the
name and the type: another type picked writes under that name. ImageMagick
reads the images and animations, the palettes start with their formats'
headers, and nothing else is written. Last, Save Image as a 24/32-bit PNG
named "keep" beside the user's own JASC palette keep.pal, which that type
would write its palette side file over: the question after the Export
Settings says that the palette is written beside keep.png as keep.pal, and
No brings the dialog back with the name and type (Return there asks the
same again, without the Export Settings); keep.pal stays as it was and no
keep.png is written."""
import os
import re
import subprocess

import e2e_support as e2e

KEYS = {'miSaveAnimBrush': 'K', 'miSaveAnimationAs': 'N', 'miSaveImageAs': 'I', 'miSaveBrush': 'B',
        'miSaveColorPalette': 'P'}
BLANK = 'Its Name is blank.'
MISSING = 'Its Folder does not exist.'
FOLDER = 'It is a Folder, not a File.'
TOO_LONG = 'Its Name is too long.'
NOT_A_CURSOR = 'An animated Cursor must have a size of 32x32 Pixels!'
USERS_PALETTE = b'JASC-PAL\r\n0100\r\n2\r\n12 34 56\r\n78 90 12\r\n'


def messages(program):
    """The texts of the message boxes shown so far, from the debug log."""
    entries = re.split(r'^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d,\d{3} ', e2e.debug_log(program), flags=re.M)
    return [entry[len('Message: '):].rstrip('\r\n') for entry in entries if entry.startswith('Message: ')]


def image_format(path):
    """ImageMagick's name of the file's format (GIF, PNG, ...)."""
    result = subprocess.run(['identify', '-format', '%m\n', path], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise e2e.E2eFailure(f'identify does not read {os.path.basename(path)}: {result.stderr.strip()}')
    return result.stdout.split()[0]


def starts_with(header):
    def read(path):
        with open(path, 'rb') as handle:
            start = handle.read(len(header))
        if start != header:
            raise e2e.E2eFailure(f'starts with {start!r}, not {header!r}')
        return start
    return read


class Session:
    keys = KEYS  # command to letter, as store_tool_keys stored them

    def __init__(self, program, window, workspace):
        self.program = program
        self.window = window
        self.workspace = workspace

    def path(self, name):
        return os.path.join(self.workspace, name)

    def dialog(self, title):
        e2e.wait_until(lambda: e2e.visible_windows(self.program, title), 30, f'no "{title}" dialog', self.program)
        dialog = e2e.visible_windows(self.program, title)[0]
        self.program.xdotool('windowfocus', '--sync', dialog)
        e2e.wait_for_active(self.program, dialog, f'the "{title}" dialog did not take the keyboard')
        return dialog

    def command(self, name):
        """Gives the command by its stored key in the main window."""
        self.program.xdotool('windowfocus', '--sync', self.window)
        self.program.xdotool('key', 'ctrl+alt+shift+' + self.keys[name].lower())

    def close_dialog(self, title):
        """Escape closes the dialog."""
        self.dialog(title)
        self.program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(self.program, title), 30, f'"{title}" stayed open',
                       self.program)

    def type_name(self, title, path, pick=None):
        self.dialog(title)
        e2e.type_file_name(self.program, path, pick)

    def refused(self, title, path, reason, pick=None, look_at_box=None):
        """The name (with the type picked by the keys `pick`) is refused with
        the reason in a box, which look_at_box(box) checks before Return
        answers it; the dialog comes back."""
        shown = len(messages(self.program))
        self.type_name(title, path, pick)
        self.program.xdotool('key', 'Return')
        e2e.wait_until(lambda: len(messages(self.program)) > shown, 30, f'"{path}" was taken in "{title}"',
                       self.program)
        text = messages(self.program)[shown].replace('\r', '')
        if text != reason and not text.endswith('\n' + reason):
            raise e2e.E2eFailure(f'"{title}" answered "{path}" with {text!r}, not {reason!r}')
        if e2e.visible_windows(self.program, '^Export Settings'):
            raise e2e.E2eFailure(f'"{title}" asked the Export Settings before refusing "{path}"')
        e2e.wait_until(lambda: e2e.boxes_and_main_window(self.program), 30, 'no box', self.program)
        box = e2e.boxes_and_main_window(self.program)[0]
        if look_at_box:
            look_at_box(box)
        self.program.xdotool('windowfocus', '--sync', box)
        self.program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.boxes_and_main_window(self.program), 30, 'the box stayed', self.program)

    def refuse_overwriting(self, shown, *lines_asked):
        """The overwrite question has the lines; No answers it."""
        e2e.wait_until(lambda: len(messages(self.program)) > shown, 30, 'no question before overwriting',
                       self.program)
        text = messages(self.program)[shown].replace('\r', '\n')
        lines = text.split('\n')
        for line in lines_asked:
            if line not in lines:
                raise e2e.E2eFailure(f'the question {text!r} has no line {line!r}')
        if not text.endswith('Overwrite?'):
            raise e2e.E2eFailure(f'{text!r} is no overwrite question')
        e2e.wait_until(lambda: e2e.boxes_and_main_window(self.program), 30, 'no box', self.program)
        box = e2e.boxes_and_main_window(self.program)[0]
        self.program.xdotool('windowfocus', '--sync', box)
        # Escape answers No.
        self.program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.boxes_and_main_window(self.program), 30, 'the box stayed', self.program)

    def save(self, command, title, refusals, name, pick, refused_type=None):
        """Opens the dialog by its key, gives the refused names, then the bare
        name with the type picked by the keys `pick` in the type list. With
        `refused_type` (the path, the keys picking a type that refuses the
        picture, the reason) the dialog comes back with that path, and name
        None keeps it."""
        self.command(command)
        for path, reason in refusals:
            self.refused(title, path, reason)
        if refused_type:
            path, refused_pick, reason = refused_type
            self.refused(title, path, reason, refused_pick)
        if name is None:
            # The name field holds the words the dialog came back with; Tab
            # goes from there to the type list.
            self.dialog(title)
            self.program.xdotool('key', 'Tab')
            e2e.pick_in_list(self.program, pick)
        else:
            self.type_name(title, self.path(name), pick)
        self.program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(self.program, title), 30, f'"{title}" did not close',
                       self.program)


def test(arguments, workspace):
    # Three frames of one palette (red, green, blue).
    project = os.path.join(workspace, 'frames.tsr')
    subprocess.run([arguments.make_fixture, 'frames-3', project, os.path.join(workspace, 'frames.png')], check=True)
    os.makedirs(os.path.join(workspace, 'shot.png'))
    with open(os.path.join(workspace, 'keep.pal'), 'wb') as handle:
        handle.write(USERS_PALETTE)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    try:
        window = program.wait_for_window(r'^Tessary - frames\.tsr')
        e2e.work_window(program)
        session = Session(program, window, workspace)
        blank = (session.path(' '), BLANK)
        missing = (session.path('nope/x'), MISSING)

        # Each save's type differs from the one stored, which the dialog preselects.
        session.save('miSaveAnimBrush', '^Save AnimBrush$', [blank, missing], 'pens', ['G', 'I', 'F'])
        e2e.wait_for_file(program, session.path('pens.gif'), 'the animated brush as GIF', image_format)

        session.save('miSaveAnimationAs', '^Save Animation$', [blank, (session.path('x/'), MISSING)], None,
                     ['P', 'N', 'G'], refused_type=(session.path('walk'), ['A', 'N', 'I'], NOT_A_CURSOR))
        e2e.confirm_export_settings(program)
        # A sprite sheet asks its rows: one.
        session.dialog('^Sprite Sheet')
        program.xdotool('key', 'ctrl+a', '1', 'Return')
        e2e.wait_for_file(program, session.path('walk.png'), 'the sprite sheet', image_format)

        # "shot" in the preselected PNG would be the folder shot.png.
        session.save('miSaveImageAs', '^Save Image$',
                     [blank, (session.path('shot'), FOLDER), (session.path('n' * 255), TOO_LONG)], 'frame',
                     ['G', 'I', 'F'])
        e2e.confirm_export_settings(program)
        e2e.wait_for_file(program, session.path('frame.gif'), 'the frame as GIF', image_format)

        session.save('miSaveBrush', '^Save Brush$', [blank, missing], 'pen', ['P', 'C', 'X'])
        e2e.wait_for_file(program, session.path('pen.pcx'), 'the brush as PCX', image_format)

        session.save('miSaveColorPalette', '^Save Color Palette$', [blank, missing], 'walkpal', ['G', 'P', 'L'])
        e2e.wait_for_file(program, session.path('walkpal.gpl'), 'the GPL palette', starts_with(b'GIMP Palette'))
        # The list's first entry is GPL, the second JASC.
        session.save('miSaveColorPalette', '^Save Color Palette$', [], 'jasc', ['Home', 'Down'])
        e2e.wait_for_file(program, session.path('jasc.pal'), 'the JASC palette', starts_with(b'JASC-PAL'))

        # The sorted list has the 24/32-bit PNG before the indexed one.
        shown = len(messages(program))
        session.save('miSaveImageAs', '^Save Image$', [], 'keep', ['P', 'N', 'G'])
        e2e.confirm_export_settings(program)
        # The palette is a file the user did not name: the question says what it is.
        palette_line = f'The Palette of keep.png is written beside it as {session.path("keep.pal")}, which exists.'
        session.refuse_overwriting(shown, palette_line)
        # No brings the dialog back with the name and type: Return asks again.
        session.dialog('^Save Image$')
        program.xdotool('key', 'Return')
        session.refuse_overwriting(shown + 1, palette_line)
        session.dialog('^Save Image$')
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Save Image$'), 30, '"Save Image" stayed open',
                       program)
        # Once for each Return, and after No nothing is written.
        e2e.unchanged_for(lambda: (len(messages(program)), os.path.exists(session.path('keep.png'))), 2, 10,
                          'the save went on after No', program)
        if len(messages(program)) != shown + 2:
            raise e2e.E2eFailure(f'asked again: {messages(program)[shown + 2:]}')
        with open(session.path('keep.pal'), 'rb') as handle:
            if handle.read() != USERS_PALETTE:
                raise e2e.E2eFailure('keep.pal was changed after No')
        if os.path.exists(session.path('keep.png')):
            raise e2e.E2eFailure('keep.png was written after No')

        expected = {'pens.gif': 'GIF', 'walk.png': 'PNG', 'frame.gif': 'GIF', 'pen.pcx': 'PCX'}
        for name, kind in expected.items():
            if image_format(session.path(name)) != kind:
                raise e2e.E2eFailure(f'{name} is {image_format(session.path(name))}, not {kind}')
        written = sorted(os.listdir(workspace))
        unexpected = [name for name in written if name not in expected and name not in
                      ('frames.tsr', 'frames.png', 'shot.png', 'home', 'walk.asd.json', 'walkpal.gpl', 'jasc.pal',
                       'keep.pal')]
        if unexpected:
            raise e2e.E2eFailure(f'also written: {unexpected}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
