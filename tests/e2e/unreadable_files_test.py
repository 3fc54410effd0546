#!/usr/bin/env python3
"""Names that are not files - a named pipe, a device, a socket, a folder -
given on the command line or handed over by a second start are refused at
once: one error box that names the file and says why, the program answering
all the while, nothing opened. Reading a pipe nobody writes to would wait
for ever; a pipe in the place of a file the program reads on its own does
not hold the start up either."""
import os
import socket
import subprocess
import time

import e2e_support as e2e

# A blocked open never ends; a refusal is quick. The limit is far above what a
# refusal takes in the sanitizer build on a loaded machine (a load of twenty on
# eight cores), so that only an open that waits fails.
BOX_DEADLINE = 30.0


def expect_refusal(program, name, reason, shown_before, started):
    """One box within BOX_DEADLINE of `started`, the program answering while it
    is open, its text naming the file and the reason, nothing opened."""
    e2e.wait_until(lambda: len(e2e.boxes_and_main_window(program)) == 2, 2 * BOX_DEADLINE, f'no error box for {name}',
                   program)
    waited = time.time() - started
    if waited > BOX_DEADLINE:
        raise e2e.E2eFailure(f'the error box for {name} came after {waited:.1f} s')
    e2e.ping_hand_over(program)
    expected = f'Message: Error opening File! [{name}]\n{reason}'
    e2e.wait_until(lambda: e2e.debug_log(program).replace('\r', '').count(expected) == shown_before + 1, 30,
                   f'the box for {name} did not say {expected!r}:\n{e2e.debug_log(program)}', program)
    e2e.close_message_box(program)
    e2e.wait_until(lambda: len(e2e.boxes_and_main_window(program)) == 1, 30, 'the error box did not close', program)
    # A second box has this long to show: that none comes cannot be awaited.
    time.sleep(1)
    if len(e2e.boxes_and_main_window(program)) != 1:
        raise e2e.E2eFailure(f'a second box followed the first for {name}')
    if e2e.visible_windows(program, '^Canvas'):
        raise e2e.E2eFailure(f'something opened for {name}')


def test(arguments, workspace):
    pipe = os.path.join(workspace, 'pipe.png')
    os.mkfifo(pipe)
    folder = os.path.join(workspace, 'folder.png')
    os.makedirs(folder)
    socket_name = os.path.join(workspace, 'socket.gif')
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_name)
    listener.listen(1)
    cases = [
        (pipe, 'It is a named Pipe, not a File.'),
        ('/dev/zero', 'It is a Device, not a File.'),
        (socket_name, 'It is a Socket, not a File.'),
        (folder, 'It is a Folder, not a File.'),
    ]
    display = e2e.VirtualDisplay()
    try:
        # Each on the command line of the program's own start.
        for number, (name, reason) in enumerate(cases):
            home = os.path.join(workspace, f'home{number}')
            os.makedirs(home)
            program = e2e.Program(display, arguments.tessary, [name, '-l'], home)
            try:
                program.wait_for_window()
                expect_refusal(program, name, reason, 0, time.time())
            finally:
                program.close()

        # Each handed over by a second start to the program already running.
        home = os.path.join(workspace, 'home-hand-over')
        os.makedirs(home)
        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            program.wait_for_window()
            e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
            e2e.wait_for_hand_over(program)
            for name, reason in cases:
                second = subprocess.run([arguments.tessary, name], env=program.env, capture_output=True, text=True,
                                        timeout=30)
                handed = time.time()
                if second.returncode != 0:
                    raise e2e.E2eFailure(f'the second start with {name} ended with {second.returncode}')
                expect_refusal(program, name, reason, 0, handed)
        finally:
            program.close()

        # A pipe in the place of files the program reads on its own, the news
        # text of the home screen and the previous session: the start goes on
        # to the home screen and a second start is answered.
        home = os.path.join(workspace, 'home-own-files')
        data = os.path.join(home, 'Documents', 'Tessary - V8')
        os.makedirs(os.path.join(data, '.settings'))
        os.mkfifo(os.path.join(data, '.settings', 'news.rtf'))
        os.mkfifo(os.path.join(data, 'session.cfg'))
        program = e2e.Program(display, arguments.tessary, ['-l'], home)
        try:
            program.wait_for_window()
            e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
            e2e.ping_hand_over(program)
        finally:
            program.close()
    finally:
        listener.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
