#!/usr/bin/env python3
"""A preset made from the creation dialog as a new user does: Ctrl+N, "..."
beside the presets, "Add...", name "Sprites", "Canvas Size" 32 x 32, OK,
"Select", OK: the project is 32 x 32 and the user's "project.presets.cfg"
lists "Sprites"."""
import os

import e2e_support as e2e
import project_creation_test as creation


def test(arguments, workspace):
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [], home)
    try:
        window = program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+n')
        creation.open_dialog(program, '^Create new Project$', 'Ctrl+N: the creation dialog')
        # The name, the type list, the presets, then "...".
        program.xdotool('key', 'Tab', 'Tab', 'Tab', 'space')
        creation.open_dialog(program, '^Project Presets$', '"...": the preset manager')
        # The list, the notes, then "Add...".
        program.xdotool('key', 'Tab', 'Tab', 'space')
        creation.open_dialog(program, '^Project Preset$', '"Add...": the preset editor')
        program.xdotool('type', '--delay', '10', 'Sprites')
        program.xdotool('key', 'Tab', 'Tab', 'space', 'Tab', 'ctrl+a')
        program.xdotool('type', '32')
        program.xdotool('key', 'Tab', 'ctrl+a')
        program.xdotool('type', '32')
        program.xdotool('key', 'Return')
        creation.closed(program, '^Project Preset$', 'the preset editor')
        manager = e2e.visible_windows(program, '^Project Presets$')[0]
        program.xdotool('windowfocus', '--sync', manager)
        program.xdotool('key', 'Return')
        creation.closed(program, '^Project Presets$', 'the preset manager')
        dialog = e2e.visible_windows(program, '^Create new Project$')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'Return')
        creation.closed(program, '^Create new Project$', 'the creation dialog')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Canvas : Untitled'), 30, 'OK made no project',
                       program)

        presets = [os.path.join(home, 'Documents', 'Tessary - V8', 'project.presets.cfg'),
                   os.path.join(home, 'Tessary - V8', 'project.presets.cfg')]
        texts = [open(path, encoding='utf-8').read() for path in presets if os.path.exists(path)]
        if not any('title=Sprites\n' in text for text in texts):
            raise e2e.E2eFailure('"Sprites" is not in the user\'s project.presets.cfg')

        project = os.path.join(workspace, 'sprites.tsr')
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+s')
        creation.save_as(program, 'Save Project', project)
        size = e2e.wait_for_file(program, project, 'the saved project', creation.project_size)
        if size != (32, 32):
            raise e2e.E2eFailure(f'the project made with "Sprites" is {size}, not 32 x 32')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
