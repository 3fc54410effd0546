#!/usr/bin/env python3
"""The program shell as the desktop sees it: a second start hands its file to
the running instance and ends, a killed instance leaves nothing that stops the
next start, the project type is registered with the desktop once, and the
thumbnailer turns a project into a PNG.

The processes run on Qt's offscreen platform with a private home folder each."""
import hashlib
import os
import shutil
import signal
import socket
import struct
import subprocess
import threading
import time

import e2e_support as e2e

DESKTOP_TOOLS = ('desktop-file-validate', 'xdg-mime', 'gio', 'update-mime-database', 'identify')
SOCKET_NAME = 'tessary-8.socket'
# Seconds a second start may take to hand over and end. One that fails to hand
# over runs on as an instance of its own and never ends; loading and starting
# the sanitized build on a loaded machine takes far less than this.
HAND_OVER_LIMIT = 60.0


class Home:
    """A new user's home, with the first-run questions already answered."""

    def __init__(self, workspace, name):
        self.path = os.path.join(workspace, name)
        self.runtime = os.path.join(self.path, 'runtime')
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(os.path.join(self.path, 'Documents'))
        e2e.answer_first_run_questions(self.path)
        self.env = dict(os.environ)
        self.env.update({
            'HOME': self.path,
            'XDG_CONFIG_HOME': os.path.join(self.path, '.config'),
            'XDG_DATA_HOME': os.path.join(self.path, '.local', 'share'),
            'XDG_RUNTIME_DIR': self.runtime,
            'XDG_DATA_DIRS': '/usr/local/share:/usr/share',
            'XDG_CURRENT_DESKTOP': 'GNOME',
            'QT_QPA_PLATFORM': 'offscreen',
            'LC_ALL': 'C.UTF-8',
        })
        self.socket = os.path.join(self.runtime, SOCKET_NAME)

    def start(self, tessary, arguments, cwd=None):
        log = open(os.path.join(self.path, f'tessary-{time.time_ns()}.log'), 'w')
        return subprocess.Popen([os.path.abspath(tessary)] + arguments, env=self.env, cwd=cwd or self.path, stdout=log,
                                stderr=subprocess.STDOUT)

    def files(self, *folders, skip=()):
        """Path -> content digest and modification time of every file below the folders."""
        found = {}
        for folder in folders:
            for root, dirs, names in os.walk(os.path.normpath(os.path.join(self.path, folder))):
                dirs[:] = [d for d in dirs if os.path.join(root, d) not in skip]
                for name in names:
                    path = os.path.join(root, name)
                    if not os.path.isfile(path):
                        continue
                    with open(path, 'rb') as handle:
                        found[path] = (hashlib.sha1(handle.read()).hexdigest(), os.stat(path).st_mtime_ns)
        return found


def wait_for_listening(home, process, timeout=60):
    """Waits until the instance answers the start of a hand-over: its event
    loop runs, so its start-up (the desktop registration included) is over."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if process.poll() is not None:
            raise e2e.E2eFailure(f'the first instance ended with {process.returncode}')
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            probe.settimeout(1)
            try:
                probe.connect(home.socket)
                probe.sendall(struct.pack('<ii', 0, 0))
                if probe.recv(4, socket.MSG_WAITALL) == struct.pack('<i', 255):
                    return
            except OSError:
                pass
        time.sleep(0.1)
    raise e2e.E2eFailure('the first instance never answered a second start')


def expect_handed_over(process, what):
    started = time.time()
    try:
        code = process.wait(timeout=HAND_OVER_LIMIT + 1)
    except subprocess.TimeoutExpired:
        process.kill()
        raise e2e.E2eFailure(f'{what}: the second start is still running')
    took = time.time() - started
    if code != 0 or took > HAND_OVER_LIMIT:
        raise e2e.E2eFailure(f'{what}: the second start ended with {code} after {took:.2f} s')


def expect_running(process, seconds, what):
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return
    raise e2e.E2eFailure(f'{what}: ended with {process.returncode} instead of running')


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class RecordingInstance:
    """Listens where a running instance would and records the names handed over."""

    def __init__(self, path):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(4)
        self.names = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            units = []
            with connection:
                while True:
                    frame = connection.recv(8, socket.MSG_WAITALL)
                    if len(frame) < 8:
                        break
                    step, value = struct.unpack('<ii', frame)
                    if step == 0:
                        units = []
                    elif step == 1:
                        units.append(value & 0xFFFF)
                    elif step == 2:
                        self.names.append(struct.pack(f'<{len(units)}H', *units).decode('utf-16-le'))
                    # Answered once recorded: a sender that has its answers has been recorded.
                    connection.sendall(struct.pack('<i', 255 if step in (0, 1, 2) else 0))

    def close(self):
        self.server.close()


def second_start_sends_the_absolute_name(arguments, workspace):
    home = Home(workspace, 'sender')
    instance = RecordingInstance(home.socket)
    folder = os.path.join(workspace, 'elsewhere')
    os.makedirs(folder)
    name = 'ab\U0001D11Ecdefgh'  # ten UTF-16 units, one surrogate pair
    if len(name.encode('utf-16-le')) != 20:
        raise e2e.E2eFailure('the test name is not ten units long')
    before = home.files('.', skip=(home.runtime,))
    expect_handed_over(home.start(arguments.tessary, ['-l', name], cwd=folder), 'relative name')
    instance.close()
    if instance.names != [os.path.join(folder, name)]:
        raise e2e.E2eFailure(f'handed over {instance.names!r}, expected the absolute path')
    logs = {path for path in home.files('.', skip=(home.runtime,)) if os.path.basename(path).startswith('tessary-')}
    after = {path: value for path, value in home.files('.', skip=(home.runtime,)).items() if path not in logs}
    before = {path: value for path, value in before.items() if path not in logs}
    if after != before:
        raise e2e.E2eFailure(f'the second start changed files: {sorted(set(after) ^ set(before))}')


def one_instance_per_user(arguments, workspace):
    home = Home(workspace, 'instances')
    fixture = os.path.join(workspace, 'a.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', fixture, os.path.join(workspace, 'a.png')], check=True)
    first = home.start(arguments.tessary, [fixture])
    try:
        wait_for_listening(home, first)
        expect_handed_over(home.start(arguments.tessary, [fixture]), 'second start')
        expect_running(first, 1, 'the first instance after the hand-over')
        first.send_signal(signal.SIGKILL)
        first.wait()
        if not os.path.exists(home.socket):
            raise e2e.E2eFailure('a killed instance left no socket behind; the stale case is not tried')
        # The socket left behind is stale: the next start is the first one.
        first = home.start(arguments.tessary, [])
        wait_for_listening(home, first)
        expect_running(first, 2, 'the start after a killed instance')
        expect_handed_over(home.start(arguments.tessary, []), 'a start after the new first one')
    finally:
        stop(first)

    # Two starts at the same moment give one instance.
    for stale in (home.socket,):
        if os.path.exists(stale):
            os.remove(stale)
    both = [home.start(arguments.tessary, []), home.start(arguments.tessary, [])]
    try:
        deadline = time.time() + 30
        while time.time() < deadline and all(p.poll() is None for p in both):
            time.sleep(0.1)
        # The one left is the instance once it listens for later starts.
        for survivor in [p for p in both if p.poll() is None][:1]:
            wait_for_listening(home, survivor)
        running = [p for p in both if p.poll() is None]
        ended = [p for p in both if p.poll() is not None]
        if len(running) != 1 or ended[0].returncode != 0:
            raise e2e.E2eFailure(f'two starts at once: {len(running)} running, exit codes '
                                 f'{[p.returncode for p in ended]}')
    finally:
        for p in both:
            stop(p)


def registers_with_the_desktop(arguments, workspace):
    home = Home(workspace, 'desktop')
    registration = ('.local/share/applications', '.local/share/mime', '.local/share/thumbnailers')
    mimeapps = os.path.join(home.path, '.config', 'mimeapps.list')

    def registered_files():
        files = home.files(*registration)
        if os.path.exists(mimeapps):
            files[mimeapps] = home.files('.config')[mimeapps]
        return files

    for run in ('first', 'second'):
        process = home.start(arguments.tessary, [])
        try:
            wait_for_listening(home, process)
        finally:
            stop(process)
        if run == 'first':
            after_first = registered_files()
    if registered_files() != after_first:
        raise e2e.E2eFailure('a second start changed the registration files')

    entry = os.path.join(home.path, '.local/share/applications/tessary.8.desktop')
    result = subprocess.run(['desktop-file-validate', entry], capture_output=True, text=True)
    if result.returncode != 0 or result.stdout.strip():
        raise e2e.E2eFailure(f'desktop-file-validate: {result.stdout}{result.stderr}')
    project = os.path.join(workspace, 'x.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'x.png')], check=True)
    queries = (
        (['xdg-mime', 'query', 'filetype', project], 'application/x-tessary-project'),
        (['xdg-mime', 'query', 'default', 'application/x-tessary-project'], 'tessary.8.desktop'),
    )
    for command, expected in queries:
        answer = subprocess.run(command, env=home.env, capture_output=True, text=True, timeout=60)
        if answer.stdout.strip() != expected:
            raise e2e.E2eFailure(f'{" ".join(command[:3])}: {answer.stdout.strip()!r} {answer.stderr.strip()}, '
                                 f'expected {expected!r}')


def thumbnailer_writes_the_preview(arguments, workspace):
    project = os.path.join(workspace, 'wide.tsr')
    subprocess.run([arguments.make_fixture, 'banded-640x400', project, os.path.join(workspace, 'wide.png')],
                   check=True)
    output = os.path.join(workspace, 'thumbnail.png')
    home = Home(workspace, 'thumbnailer')
    result = subprocess.run([arguments.tessary, '--thumbnail', project, output, '256'], env=home.env,
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise e2e.E2eFailure(f'--thumbnail ended with {result.returncode}: {result.stderr}')
    size = subprocess.run(['identify', '-format', '%m %w x %h', output], capture_output=True, text=True,
                          check=True).stdout.strip()
    if size != 'PNG 256 x 160':
        raise e2e.E2eFailure(f'the thumbnail is {size}, expected PNG 256 x 160')
    image = e2e.Image.open(output).convert('RGB')
    # The band over rows 150 to 249 of 400 lies over rows 60 to 99 of 160.
    for point, colour in (((128, 80), (0, 0, 255)), ((128, 20), (255, 255, 255)), ((128, 140), (255, 255, 255))):
        if image.getpixel(point) != colour:
            raise e2e.E2eFailure(f'thumbnail pixel {point} is {image.getpixel(point)}, expected {colour}')


def test(arguments, workspace):
    missing = [tool for tool in DESKTOP_TOOLS if shutil.which(tool) is None]
    if missing:
        raise e2e.E2eFailure('missing tools (scripts/deps installs them): ' + ', '.join(missing))
    second_start_sends_the_absolute_name(arguments, workspace)
    one_instance_per_user(arguments, workspace)
    registers_with_the_desktop(arguments, workspace)
    thumbnailer_writes_the_preview(arguments, workspace)


if __name__ == '__main__':
    e2e.run(test)
