#!/usr/bin/env python3
"""The hand-over channel outlives its clients: a crowd of idle connections
beyond the file-descriptor limit, a name longer than any path, and a shared
runtime folder where someone else listens. After each, the running program
answers at once, long before it would drop idle connections by itself, and a
second start hands its picture to the running window."""
import os
import socket
import struct
import subprocess
import threading
import time

from PIL import Image

import e2e_support as e2e

SOCKET_NAME = 'tessary-8.socket'
# Seconds the program may take to answer after a crowd: half the ten seconds
# after which it drops a silent connection by itself, far above what the
# answer takes on a loaded machine.
ANSWER_LIMIT = 5.0


def second_start(arguments, program, folder, name):
    """Starts tessary with the picture; the seconds it took to hand it over."""
    started = time.time()
    second = subprocess.run([arguments.tessary, name], cwd=folder, env=program.env, capture_output=True, text=True,
                            timeout=30)
    took = time.time() - started
    if second.returncode != 0:
        raise e2e.E2eFailure(f'the second start ended with {second.returncode}: {second.stderr}')
    e2e.wait_until(lambda: e2e.visible_windows(program, name.replace('.', r'\.')), 30,
                   f'{name} did not open in the running window', program)
    return took


def answer_time(path):
    """Seconds until the running program answers one frame on a fresh
    connection (the first step of every hand-over). Like a second start, the
    connection waits while the program's queue of waiting connections is full
    (the idle crowd it still has to drop)."""
    started = time.time()
    while True:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.settimeout(10)
        try:
            client.connect(path)
            break
        except BlockingIOError:
            client.close()
            if time.time() - started > 10:
                raise e2e.E2eFailure('the program accepted no connection within 10 s')
            time.sleep(0.02)
    with client:
        client.sendall(struct.pack('<ii', 0, 0))
        if len(client.recv(4)) != 4:
            raise e2e.E2eFailure('the program hung up without answering')
    return time.time() - started


def open_idle_connections(path, count):
    held = []
    for _ in range(count):
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.setblocking(False)
        try:
            client.connect(path)
            held.append(client)
        except (BlockingIOError, ConnectionRefusedError, OSError):
            client.close()
    return held


def send_long_name(path, units):
    """Sends a name unit by unit, each waiting for its answer; the units the
    receiver took before it hung up."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.settimeout(5)
        client.connect(path)
        for index in range(units + 1):
            step, value = (0, 0) if index == 0 else (1, ord('x'))
            try:
                client.sendall(struct.pack('<ii', step, value))
                if len(client.recv(4)) != 4:
                    return index - 1
            except (BrokenPipeError, ConnectionResetError):
                return index - 1
    return units


def limits(pid):
    with open(f'/proc/{pid}/limits') as table:
        for line in table:
            if line.startswith('Max open files'):
                return [int(field) for field in line.split()[3:5]]
    raise e2e.E2eFailure('no open-file limits')


class FakeListener(threading.Thread):
    """Someone else's socket in a shared folder: it answers every frame as a
    running instance would and counts who connects."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(4)
        self.server.settimeout(0.2)
        self.connections = 0
        self.running = True

    def run(self):
        while self.running:
            try:
                client, _ = self.server.accept()
            except socket.timeout:
                continue
            self.connections += 1
            with client:
                client.settimeout(1)
                try:
                    while client.recv(8):
                        client.sendall(struct.pack('<i', 255))
                except OSError:
                    pass

    def stop(self):
        self.running = False
        self.join(timeout=5)
        self.server.close()


def make_pictures(folder, names):
    os.makedirs(folder, exist_ok=True)
    for name in names:
        picture = Image.new('P', (16, 16), 1)
        picture.putpalette([0, 0, 0, 255, 0, 0] + [0] * (3 * 254))
        picture.save(os.path.join(folder, name))


def test(arguments, workspace):
    pictures = os.path.join(workspace, 'pictures')
    make_pictures(pictures, ['after-crowd.png', 'after-long.png', 'own.png'])
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    # A soft limit of 1024 below a hard one of 4096: the program raises it.
    program = e2e.Program(display, 'prlimit', ['--nofile=1024:4096', arguments.tessary], home)
    try:
        program.wait_for_window()
        soft, hard = limits(program.process.pid)
        if soft != hard:
            raise e2e.E2eFailure(f'the open-file limit stayed at {soft} below {hard}')
        path = os.path.join(program.env['XDG_RUNTIME_DIR'], SOCKET_NAME)

        crowd = open_idle_connections(path, 1100)
        # The crowd sits idle for a while, as stuck clients would, before it goes.
        time.sleep(1)
        for client in crowd:
            client.close()
        # The program's answer is timed on its own: a second start of this
        # sanitizer build may take longer than a second just to load.
        took = answer_time(path)
        if took > ANSWER_LIMIT:
            raise e2e.E2eFailure(f'after {len(crowd)} idle connections the answer took {took:.2f} s')
        second_start(arguments, program, pictures, 'after-crowd.png')

        taken = send_long_name(path, 800000)
        if taken > 4096:
            raise e2e.E2eFailure(f'a name of {taken} units was taken')
        took = answer_time(path)
        if took > ANSWER_LIMIT:
            raise e2e.E2eFailure(f'after a too long name the answer took {took:.2f} s')
        second_start(arguments, program, pictures, 'after-long.png')
    finally:
        program.close()

    # A runtime folder everyone may write to, with someone else listening in
    # it: the program keeps to a private folder of its own instead.
    shared = os.path.join(workspace, 'shared')
    os.makedirs(shared)
    os.chmod(shared, 0o1777)
    private_temp = os.path.join(workspace, 'temp')
    os.makedirs(private_temp)
    fake = FakeListener(os.path.join(shared, SOCKET_NAME))
    fake.start()
    home = os.path.join(workspace, 'home2')
    os.makedirs(home)
    folders = [f'XDG_RUNTIME_DIR={shared}', f'TMPDIR={private_temp}']
    program = e2e.Program(display, 'env', folders + [arguments.tessary], home)
    try:
        program.wait_for_window()
        program.env['XDG_RUNTIME_DIR'] = shared
        program.env['TMPDIR'] = private_temp
        second_start(arguments, program, pictures, 'own.png')
        if fake.connections:
            raise e2e.E2eFailure('a start handed its file to a socket in a shared runtime folder')
    finally:
        program.close()
        fake.stop()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
