#!/usr/bin/env python3
"""Printing as a user without a printer does: a 64 x 32 project of 25 frames,
"Print ..." by the key the user gave it, "Last Frame" 25, Enter, then Enter
in the system's print dialog, which offers Qt's PDF output: `pdfinfo` reads
three A4 pages (70 mm frames, twelve to a page)."""
import os
import re
import shutil
import subprocess

import e2e_support as e2e

PRINT_KEY = 'P'


def pdf_files(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, name) for name in names if name.endswith('.pdf')]
    return found


def test(arguments, workspace):
    if shutil.which('pdfinfo') is None:
        raise e2e.E2eFailure('pdfinfo (poppler-utils) is missing: run ./scripts/deps')
    project = os.path.join(workspace, 'walk.tsr')
    subprocess.run([arguments.make_fixture, 'frames-25', project, os.path.join(workspace, 'walk.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiPrint={e2e.SHIFT_CTRL_ALT | ord(PRINT_KEY)}\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(r'^Tessary - walk\.tsr')
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + PRINT_KEY.lower())
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Print Image/Animation$'), 30,
                       '"Print ..." did not open the print dialog', program)
        dialog = e2e.visible_windows(program, '^Print Image/Animation$')[0]
        program.xdotool('windowfocus', '--sync', dialog)
        # "First Frame" has the focus; "Last Frame" comes next.
        program.xdotool('key', 'Tab', 'ctrl+a')
        program.xdotool('type', '25')
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Print$'), 30,
                       '"Print" did not open the system print dialog', program)
        system_dialog = e2e.visible_windows(program, '^Print$')[0]
        program.xdotool('windowfocus', '--sync', system_dialog)
        program.xdotool('key', 'Return')
        e2e.wait_until(lambda: not e2e.visible_windows(program, '^Print Image/Animation$'), 30,
                       'the print dialog did not close after printing', program)
        e2e.wait_until(lambda: pdf_files(home), 30, 'no PDF file was written', program)
        pdf = pdf_files(home)[0]
        # The printer writes the file in place: pdfinfo reads it once it is whole.
        info = e2e.wait_for_file(program, pdf, 'the printed PDF', lambda name: subprocess.run(
            ['pdfinfo', name], capture_output=True, text=True, check=True).stdout)
        pages = re.search(r'^Pages:\s+(\d+)', info, re.MULTILINE)
        if pages is None or int(pages.group(1)) != 3:
            raise e2e.E2eFailure(f'25 frames printed into {pdf}:\n{info}')
        if not re.search(r'^Page size:.*\(A4\)', info, re.MULTILINE):
            raise e2e.E2eFailure(f'the pages are not A4:\n{info}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
