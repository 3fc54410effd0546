#!/usr/bin/env python3
"""A project named on the command line whose path holds bytes that are no
UTF-8 text cannot be opened: the name Qt decodes from it is another file's.
One error box names the file and says that its name cannot be read, not
that there is no such file; nothing opens. The same project under a plain
name opens. Handed over by a second start, the name gets the same box."""
import os
import shutil
import subprocess
import time

import e2e_support as e2e

REASON = 'Its Name can not be read: it holds Bytes that are no UTF-8 Text.'


def expect_refused(program, shown):
    """One error box names the file (the debug log writes every character
    beyond ASCII as "?") and says its name cannot be read; it is closed."""
    e2e.wait_until(lambda: len(e2e.boxes_and_main_window(program)) == 2, 30, f'no error box for {shown}', program)
    expected = f'Message: Error opening File! [{shown}]\n{REASON}'
    e2e.wait_until(lambda: expected in e2e.debug_log(program).replace('\r', ''), 10,
                   f'the box did not say {expected!r}:\n{e2e.debug_log(program)}', program)
    if 'No such file' in e2e.debug_log(program):
        raise e2e.E2eFailure(f'the box says there is no such file:\n{e2e.debug_log(program)}')
    e2e.close_message_box(program)
    e2e.wait_until(lambda: len(e2e.boxes_and_main_window(program)) == 1, 30, 'the box did not close', program)


def test(arguments, workspace):
    plain = os.path.join(workspace, 'walk.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', plain, os.path.join(workspace, 'walk.png')],
                   check=True)
    # os functions write the lone surrogate as the byte 0xFF.
    undecodable = os.path.join(workspace, 'walk\udcff.tsr')
    shutil.copyfile(plain, undecodable)
    if not os.path.exists(os.fsencode(undecodable)):
        raise e2e.E2eFailure('the fixture with byte 0xFF in its name was not written')

    display = e2e.VirtualDisplay()
    try:
        home = os.path.join(workspace, 'home')
        os.makedirs(home)
        program = e2e.Program(display, arguments.tessary, [undecodable, '-l'], home)
        try:
            program.wait_for_window()
            expect_refused(program, os.path.join(workspace, 'walk?.tsr'))
            # A second box has this long to show: that none comes cannot be awaited.
            time.sleep(1)
            if len(e2e.boxes_and_main_window(program)) != 1:
                raise e2e.E2eFailure('a second box followed the first')
            if e2e.visible_windows(program, '^Canvas'):
                raise e2e.E2eFailure('something opened for the undecodable name')

            # A second start hands another such name over to the running program
            # (the decoding makes one name of walk\xff and walk\xfe).
            handed_over = os.path.join(workspace, 'run\udcff.tsr')
            shutil.copyfile(plain, handed_over)
            second = subprocess.run([arguments.tessary, handed_over], env=program.env, timeout=60,
                                    capture_output=True)
            if second.returncode != 0:
                raise e2e.E2eFailure(f'the second start ended with {second.returncode}: {second.stderr[-400:]}')
            expect_refused(program, os.path.join(workspace, 'run?.tsr'))
        finally:
            program.close()

        # The same project under a plain name opens.
        home = os.path.join(workspace, 'home-plain')
        os.makedirs(home)
        program = e2e.Program(display, arguments.tessary, [plain], home)
        try:
            program.wait_for_window()
            e2e.wait_until(lambda: e2e.visible_windows(program, '^Canvas'), 30,
                           'walk.tsr did not open', program)
        finally:
            program.close()
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
