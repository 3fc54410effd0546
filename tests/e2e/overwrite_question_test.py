#!/usr/bin/env python3
"""Saves that write several files ask once, after the Export Settings, and
name every one of the user's files they would replace; No leaves them all as
they were and brings the dialog back with the user's words. One start, a
project "ml" of three frames and two visible layers, "Layer 1" and "Layer 2",
whose export settings make a file per layer and whose image series is named
"walk" from 0. The user's own files lie beside it: ml.gif, ml-Layer 1.gif,
ml-Layer 2.gif and the six files of the series, walk0-Layer 1.png to
walk2-Layer 2.png.

Save Animation as, GIF: the Export Settings come first (no question before
them), then one question names both per-layer GIFs and not ml.gif, which
this save does not write. Escape (No) brings "Save Animation" back; Return
there, the typed name kept, asks the same question again, with no second
Export Settings; No, and Escape closes the dialog. Save as single Images:
one question names all six files of the series; No brings "Save as Image
Series" back, which Escape closes. Every file of the user's is byte-identical
afterwards and nothing else is written."""
import os
import subprocess

import e2e_support as e2e
import save_types_test as save_types
from save_types_test import messages

KEYS = {'miSaveAnimationAs': 'N', 'miSaveAnimationAsSingleImages': 'I'}
LAYERS = ('Layer 1', 'Layer 2')


class Session(save_types.Session):
    """The save dialogs' steps of save_types_test, and the questions' here."""
    keys = KEYS

    def answer_no(self, shown, named, not_named):
        """The one question after `shown` boxes names every file of `named`
        and none of `not_named`; Escape answers No."""
        e2e.wait_until(lambda: len(messages(self.program)) > shown, 30, 'no question before overwriting',
                       self.program)
        text = messages(self.program)[shown].replace('\r', '\n')
        lines = text.split('\n')
        for name in named:
            if self.path(name) not in lines:
                raise e2e.E2eFailure(f'the question {text!r} does not name {name}')
        for name in not_named:
            if self.path(name) in text:
                raise e2e.E2eFailure(f'the question {text!r} names {name}, which this save does not write')
        if not text.endswith('Overwrite?'):
            raise e2e.E2eFailure(f'{text!r} is no overwrite question')
        e2e.wait_until(lambda: e2e.boxes_and_main_window(self.program), 30, 'no box', self.program)
        box = e2e.boxes_and_main_window(self.program)[0]
        self.program.xdotool('windowfocus', '--sync', box)
        self.program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: not e2e.boxes_and_main_window(self.program), 30, 'the box stayed', self.program)


def test(arguments, workspace):
    project = os.path.join(workspace, 'ml.tsr')
    subprocess.run([arguments.make_fixture, 'layers-2-per-layer', project, os.path.join(workspace, 'ml.png')],
                   check=True)
    layer_gifs = [f'ml-{layer}.gif' for layer in LAYERS]
    series = [f'walk{n}-{layer}.png' for n in range(3) for layer in LAYERS]
    for name in ['ml.gif'] + layer_gifs + series:
        with open(os.path.join(workspace, name), 'wb') as handle:
            handle.write(b'the user\'s own ' + name.encode())
    before = e2e.file_contents(workspace)

    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home, KEYS)
    program = e2e.Program(display, arguments.tessary, ['-l', project], home)
    try:
        window = program.wait_for_window(r'^Tessary - ml\.tsr')
        e2e.work_window(program)
        session = Session(program, window, workspace)

        # Save Animation as a GIF named ml: the settings first, then the question.
        shown = len(messages(program))
        session.command('miSaveAnimationAs')
        session.dialog('^Save Animation$')
        e2e.type_file_name(program, session.path('ml'), ['G', 'I', 'F'])
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Export Settings') or len(messages(program)) > shown,
                       30, 'neither the Export Settings nor a question came', program)
        if len(messages(program)) > shown:
            raise e2e.E2eFailure(f'asked before the Export Settings: {messages(program)[shown]!r}')
        e2e.confirm_export_settings(program)
        session.answer_no(shown, layer_gifs, ['ml.gif'])
        # The dialog is back with the name and type: Return asks again, without
        # the Export Settings.
        session.dialog('^Save Animation$')
        program.xdotool('key', 'Return')
        session.answer_no(shown + 1, layer_gifs, ['ml.gif'])
        if e2e.visible_windows(program, '^Export Settings'):
            raise e2e.E2eFailure('the Export Settings were asked a second time')
        session.close_dialog('^Save Animation$')

        # The image series, each frame a file per layer.
        shown = len(messages(program))
        session.command('miSaveAnimationAsSingleImages')
        session.dialog('^Save as Image Series$')
        program.xdotool('key', 'Return')
        session.answer_no(shown, series, [])
        session.close_dialog('^Save as Image Series$')

        e2e.unchanged_for(lambda: (len(messages(program)), sorted(e2e.file_contents(workspace))), 2, 10,
                          'a save went on after No', program)
        if len(messages(program)) != shown + 1:
            raise e2e.E2eFailure(f'asked again: {messages(program)[shown + 1:]}')
        after = e2e.file_contents(workspace)
        changed = [name for name in before if after.get(name) != before[name]]
        if changed:
            raise e2e.E2eFailure(f'changed after No: {changed}')
        written = [name for name in after if name not in before]
        if written:
            raise e2e.E2eFailure(f'written after No: {written}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
