#!/usr/bin/env python3
"""Every writer refuses alike and says why, and keeps the user's files. One
start of a copy of the program with the sample format plug-in ("TSI") in its
"plugins" folder, on a project "ml" of three frames and two layers saved a
file per layer.

Save Image as "ro" over the user's read-only ro-Layer 1.png and
ro-Layer 2.png (mode 0444; for root the immutable flag too), PNG 24/32
picked: Yes to the question brings an error that names ro-Layer 1.png and
says "Permission denied", and the dialog comes back; the same for BMP. Save
Project as over the read-only ro.tsr: the same, and "Save Project" comes
back.

On a full disk (a small tmpfs mounted for the test, filled up) holding the
user's files of "f": Save Image as f, PNG and then the plug-in's TSI, each
says "No space left on device", and the dialog comes back.

A save through the plug-in over the user's pl-Layer 1.tsi and
pl-Layer 2.tsi, of which the second may not be replaced: the error names it,
and the first is as it was.

Every file of the user's is byte-identical afterwards, and no temporary file
is left beside them."""
import errno
import glob
import os
import shutil
import subprocess

import e2e_support as e2e
import key_saves_test as key_saves
import save_types_test as save_types
from save_types_test import messages

KEYS = {'miSaveImageAs': 'I', 'miSaveProjectas': 'J'}
PNG24 = ['P', 'N', 'G']  # the sorted type list has the 24/32-bit PNG first
BMP = ['B', 'M', 'P']
TSI = ['T', 'S', 'I']
DENIED = os.strerror(errno.EACCES)
FULL = os.strerror(errno.ENOSPC)


def program_copy(arguments, workspace):
    """The program and what it loads from its folder, in a folder of its own
    with the sample plug-in in its "plugins" folder."""
    plugin = os.environ.get('TESSARY_SAMPLE_PLUGIN', '')
    if not os.path.isfile(plugin):
        raise e2e.E2eFailure(f'no sample plug-in at "{plugin}" (TESSARY_SAMPLE_PLUGIN)')
    folder = os.path.join(workspace, 'program')
    os.makedirs(os.path.join(folder, 'plugins'))
    source = os.path.dirname(arguments.tessary)
    for path in [arguments.tessary] + glob.glob(os.path.join(source, '*.so')) \
            + glob.glob(os.path.join(source, '*.png')) + glob.glob(os.path.join(source, '*.cfg')):
        target = os.path.join(folder, os.path.basename(path))
        try:
            os.link(path, target)
        except OSError:
            shutil.copy2(path, target)
    for path in glob.glob(os.path.join(source, '*', '')):
        name = os.path.basename(os.path.dirname(path))
        if name != 'CMakeFiles' and not name.startswith('tessary'):
            shutil.copytree(path, os.path.join(folder, name))
    shutil.copy2(plugin, os.path.join(folder, 'plugins', 'sample.so'))
    return os.path.join(folder, 'tessary')


def read_only(path, on):
    """A file no save may replace: mode 0444, and for root the immutable flag."""
    if on:
        os.chmod(path, 0o444)
    if os.geteuid() == 0:
        subprocess.run(['chattr', '+i' if on else '-i', path], check=True)
    if not on:
        os.chmod(path, 0o644)


def fill_up(folder):
    """Writes into the folder until its disk is full."""
    handle = os.open(os.path.join(folder, 'filler'), os.O_WRONLY | os.O_CREAT | os.O_EXCL)
    try:
        while True:
            os.write(handle, b'\0' * 4096)
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise
    finally:
        os.close(handle)


class Session(key_saves.Session):
    keys = KEYS

    def refused_after_yes(self, title, name, pick, settings, reason, refusing):
        """In the open dialog `title`: the name with the type `pick`; OK to
        the Export Settings when `settings` (they come once in a dialog's
        run); Yes to the question; then an error that names `refusing` and
        gives the reason, OK to it, and the dialog is back."""
        shown = len(messages(self.program))
        self.type_name(title, self.path(name), pick)
        self.program.xdotool('key', 'Return')
        if settings:
            e2e.confirm_export_settings(self.program)
        e2e.wait_until(lambda: len(messages(self.program)) > shown, 30, f'no question before writing {name}',
                       self.program)
        question = messages(self.program)[shown].replace('\r', '')
        if not question.endswith('Overwrite?'):
            raise e2e.E2eFailure(f'{question!r} is no overwrite question')
        self.answer('Return')
        e2e.wait_until(lambda: len(messages(self.program)) > shown + 1, 30, f'no error after Yes for {name}',
                       self.program)
        error = messages(self.program)[shown + 1].replace('\r', '')
        if refusing not in error or reason not in error.split('\n'):
            raise e2e.E2eFailure(f'the error for {name} says {error!r}, not {refusing} and {reason!r}')
        self.answer('Return')
        self.dialog(title)


def test(arguments, workspace):
    project = os.path.join(workspace, 'ml.tsr')
    subprocess.run([arguments.make_fixture, 'layers-2-per-layer', project, os.path.join(workspace, 'ml.png')],
                   check=True)
    tessary = program_copy(arguments, workspace)
    users = os.path.join(workspace, 'users')
    full = os.path.join(users, 'full')
    os.makedirs(full)
    subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', full], check=True)
    ro_files = ('ro-Layer 1.png', 'ro-Layer 2.png', 'ro-Layer 1.bmp', 'ro-Layer 2.bmp', 'ro.tsr')
    protected = [os.path.join(users, name) for name in ro_files + ('pl-Layer 2.tsi',)]
    program = None
    display = None
    try:
        for name in ro_files + ('pl-Layer 1.tsi', 'pl-Layer 2.tsi', 'full/f-Layer 1.png', 'full/f-Layer 2.png',
                                'full/f-Layer 1.tsi', 'full/f-Layer 2.tsi'):
            key_saves.users_file(users, name)
        for path in protected:
            read_only(path, True)
        fill_up(full)
        before = e2e.file_contents(users)
        before_full = e2e.file_contents(full)
        display = e2e.VirtualDisplay()
        home = os.path.join(workspace, 'home')
        os.makedirs(home)
        e2e.store_tool_keys(home, KEYS)
        program = e2e.Program(display, tessary, ['-l', project], home)
        window = program.wait_for_window(r'^Tessary - ml\.tsr')
        e2e.work_window(program)
        session = Session(program, window, users)

        session.command('miSaveImageAs')
        session.refused_after_yes('^Save Image$', 'ro', PNG24, True, DENIED, session.path('ro-Layer 1.png'))
        session.refused_after_yes('^Save Image$', 'ro', BMP, False, DENIED, session.path('ro-Layer 1.bmp'))
        session.refused_after_yes('^Save Image$', 'full/f', PNG24, False, FULL, session.path('full/f-Layer 1.png'))
        session.refused_after_yes('^Save Image$', 'full/f', TSI, False, FULL, session.path('full/f-Layer 1.tsi'))
        session.refused_after_yes('^Save Image$', 'pl', TSI, False, DENIED, session.path('pl-Layer 2.tsi'))
        session.close_dialog('^Save Image$')

        session.command('miSaveProjectas')
        session.refused_after_yes('^Save Project$', 'ro', None, False, DENIED, session.path('ro.tsr'))
        session.close_dialog('^Save Project$')

        e2e.unchanged_for(lambda: (sorted(os.listdir(users)), sorted(os.listdir(full))), 2, 10,
                          'files kept appearing', program)
        for folder, kept in ((users, before), (full, before_full)):
            after = e2e.file_contents(folder)
            if after != kept:
                changed = sorted(name for name in set(after) | set(kept) if after.get(name) != kept.get(name))
                raise e2e.E2eFailure(f'changed or new in {folder}: {changed}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output() if program else ""}')
    finally:
        if program:
            program.close()
        if display:
            display.close()
        for path in protected:
            if os.path.exists(path):
                read_only(path, False)
        subprocess.run(['umount', full], check=False)


if __name__ == '__main__':
    e2e.run(test)
