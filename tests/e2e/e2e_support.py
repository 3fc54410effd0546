"""Runs the real program on its own virtual X display and looks at it.

Each test starts Xvfb (a free display number chosen by the server), starts
`tessary` on it, drives it with xdotool and reads the screen with ImageMagick's
`import`. A missing tool fails the test: it is never skipped."""
import argparse
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

REQUIRED_TOOLS = ('Xvfb', 'xdotool', 'import', 'convert', 'compare')


class E2eFailure(Exception):
    pass


def require_tools():
    missing = [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
    if missing:
        raise E2eFailure('missing tools (scripts/deps installs them): ' + ', '.join(missing))


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument('--tessary', required=True)
    parser.add_argument('--make-fixture', required=True)
    return parser.parse_args()


class VirtualDisplay:
    """An Xvfb server of 1280 x 1024 x 24 on a display number it picks itself."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', f'{width}x{height}x24', '-nolisten', 'tcp'],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b''
        deadline = time.time() + 20
        while not number.endswith(b'\n'):
            if time.time() > deadline:
                raise E2eFailure('Xvfb did not report its display')
            chunk = os.read(read_end, 16)
            if not chunk:
                raise E2eFailure('Xvfb ended before reporting its display')
            number += chunk
        os.close(read_end)
        self.display = ':' + number.decode().strip()

    def environment(self):
        env = dict(os.environ)
        env['DISPLAY'] = self.display
        env.pop('WAYLAND_DISPLAY', None)
        env['QT_QPA_PLATFORM'] = 'xcb'
        env['QT_SCALE_FACTOR'] = '1'
        env['QT_AUTO_SCREEN_SCALE_FACTOR'] = '0'
        return env

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


def answer_first_run_questions(home):
    """Stores the settings of a user whose first run is behind them (the
    first-run dialog answered, the previous version's settings taken over
    already), so that the program starts straight into its window."""
    folder = os.path.join(home, '.config', 'Velnara', 'Tessary 8')
    os.makedirs(folder, exist_ok=True)
    settings = os.path.join(folder, 'settings.ini')
    if not os.path.exists(settings):
        with open(settings, 'w') as handle:
            handle.write(f'[Directories]\nAppDir={home}\n\n[Presets]\ninitialAppBehaviorDefined=1\n')


class Program:
    """`tessary` started on the display with a private home folder."""

    def __init__(self, display, executable, arguments, home):
        env = display.environment()
        env['HOME'] = home
        env['XDG_CONFIG_HOME'] = os.path.join(home, '.config')
        env['XDG_DATA_HOME'] = os.path.join(home, '.local', 'share')
        env['XDG_RUNTIME_DIR'] = os.path.join(home, 'runtime')
        os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700, exist_ok=True)
        answer_first_run_questions(home)
        self.env = env
        self.log = open(os.path.join(home, 'tessary.log'), 'w')
        self.process = subprocess.Popen([executable] + arguments, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.home = home

    def xdotool(self, *arguments):
        result = subprocess.run(['xdotool'] + list(arguments), env=self.env, capture_output=True, text=True,
                                timeout=60)
        if result.returncode != 0:
            raise E2eFailure(f'xdotool {" ".join(arguments)} failed: {result.stderr.strip()}')
        return result.stdout.strip()

    def wait_for_window(self, name='Tessary', timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise E2eFailure(f'tessary ended with {self.process.returncode}:\n{self.output()}')
            result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], env=self.env,
                                    capture_output=True, text=True)
            if result.returncode == 0 and result.stdout.strip():
                return result.stdout.split()[0]
            time.sleep(0.2)
        raise E2eFailure(f'no window named {name} appeared:\n{self.output()}')

    def screenshot(self, path):
        subprocess.run(['import', '-window', 'root', path], env=self.env, check=True, timeout=60)
        return Image.open(path).convert('RGB')

    def settled_screenshot(self, path, timeout=20):
        """A screenshot taken once two in a row are equal (the window has painted)."""
        previous = None
        deadline = time.time() + timeout
        while True:
            image = self.screenshot(path)
            if previous is not None and image.tobytes() == previous.tobytes():
                return image
            if time.time() > deadline:
                return image
            previous = image
            time.sleep(0.5)

    def output(self):
        self.log.flush()
        with open(os.path.join(self.home, 'tessary.log')) as log:
            return log.read()[-4000:]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def visible_windows(program, name):
    """The ids of the program's visible windows whose title matches name (a regular expression)."""
    result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], env=program.env,
                            capture_output=True, text=True)
    return result.stdout.split() if result.returncode == 0 else []


def wait_until(condition, timeout, what, program):
    """Waits for condition() to hold; fails with `what` and the program's output after timeout seconds."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise E2eFailure(f'{what}\n{program.output()}')


def project_reading(arguments, command, project):
    """What a reading command of e2e_make_fixture ("read-delays", "read-size",
    ...) finds in the project file, or None while it cannot read the file."""
    result = subprocess.run([arguments.make_fixture, command, project], capture_output=True, text=True, timeout=60)
    return result.stdout.strip() if result.returncode == 0 else None


def wait_for_reading(arguments, command, project, expected, what, program, timeout=30):
    """Waits for the project file to read `expected` (a save may still be
    writing it); fails with `what`, the last reading and the program's output."""
    deadline = time.time() + timeout
    found = None
    while time.time() < deadline:
        found = project_reading(arguments, command, project)
        if found == expected:
            return
        time.sleep(0.2)
    raise E2eFailure(f'{what} {found!r}, expected {expected!r}\n{program.output()}')


def work_window(program, timeout=30):
    """The work window: the tool window with the canvas ("Canvas : ...") or
    the home screen ("Home"). A click in the canvas makes it the active
    window, so keys typed while drawing belong to it."""
    found = []
    wait_until(lambda: found.extend(visible_windows(program, '^(Canvas : |Home$)')) or found, timeout,
               'no work window appeared', program)
    return found[0]


def window_geometry(program, window):
    """The window's left, top, width and height on the screen."""
    values = {}
    for line in program.xdotool('getwindowgeometry', '--shell', window).splitlines():
        key, _, value = line.partition('=')
        values[key] = int(value)
    return values['X'], values['Y'], values['WIDTH'], values['HEIGHT']


# The keys a user of these tests gave the tool commands (the hidden "Other
# Shortcuts" menu's items and Edit's transformation): Ctrl+Alt+Shift and a
# letter, which no command has by default, so no key is shared and none asks
# which command keeps it.
TOOL_KEYS = {
    'miCrop': 'Q',
    'shortCutPipetteTool': 'W',
    'shortCutFloodFill': 'E',
    'shortCutDrawFilledPolygon': 'R',
    'shortCutZoomTool': 'T',
    'shortCutRectangularSelection': 'Y',
    'shortCutMovePixelSelection': 'U',
    'miFreeTransformSelection': 'I',
    'shortCutDrawRectangle': 'O',
    'shortCutDrawFilledOval': 'P',
    'shortCutDrawLine': 'A',
    'shortCutPickBrushRectangleSelection': 'S',
    'shortCutAirBrush': 'D',
}
SHIFT_CTRL_ALT = 0x2000 | 0x4000 | 0x8000


def store_tool_keys(home):
    """Stores TOOL_KEYS as the user's own keys (settings.ini's "ShortCuts",
    a letter's key code with the modifier bits); before the program starts."""
    answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write('\n[ShortCuts]\n')
        for command, letter in TOOL_KEYS.items():
            handle.write(f'{command}={SHIFT_CTRL_ALT | ord(letter)}\n')


def choose_tool(program, window, command):
    """Picks a tool as a user does by the keyboard: the key stored for its
    command (store_tool_keys) pressed in the main window."""
    if command not in TOOL_KEYS:
        raise E2eFailure(f'no key stored for {command}')
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + TOOL_KEYS[command].lower())
    time.sleep(0.3)


def open_view_menu(program, window):
    """Opens the View menu by a click on its title and highlights its first
    item (Alt+V is also a brush-handle key until the program's own key
    dispatch settles doubled keys)."""
    left, top, _, _ = window_geometry(program, window)
    program.xdotool('mousemove', str(left + 96), str(top + 9))
    program.xdotool('click', '1')
    time.sleep(0.5)
    program.xdotool('key', 'Down')


def open_menu(program, window, steps_right):
    """Opens a menu of the bar by the keyboard from the File menu: a click on
    File's title, then Right `steps_right` times (Alt letters may belong to
    commands). The menu opened by the keys shows its first item highlighted."""
    left, top, _, _ = window_geometry(program, window)
    program.xdotool('mousemove', str(left + 16), str(top + 9))
    program.xdotool('click', '1')
    time.sleep(0.5)
    for _ in range(steps_right):
        program.xdotool('key', 'Right')
    time.sleep(0.3)


def find_blocks(image, colour):
    """Bounding boxes (left, top, right, bottom; exclusive) of the 4-connected
    areas of exactly this colour, largest first."""
    width, height = image.size
    pixels = image.load()
    seen = set()
    boxes = []
    for y in range(height):
        for x in range(width):
            if (x, y) in seen or pixels[x, y] != colour:
                continue
            stack = [(x, y)]
            seen.add((x, y))
            left, top, right, bottom = x, y, x, y
            count = 0
            while stack:
                px, py = stack.pop()
                count += 1
                left, top, right, bottom = min(left, px), min(top, py), max(right, px), max(bottom, py)
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < width and 0 <= ny < height and (nx, ny) not in seen and pixels[nx, ny] == colour:
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            boxes.append((count, (left, top, right + 1, bottom + 1)))
    boxes.sort(reverse=True)
    return [box for _, box in boxes]


def project_areas(image, colour, width, height, zoom):
    """The areas of this colour that show a width x height project at this
    zoom; a view may draw a light one-pixel frame around the project, which
    is left out."""
    found = []
    for left, top, right, bottom in find_blocks(image, colour):
        size = (right - left, bottom - top)
        if size == (width * zoom, height * zoom):
            found.append((left, top, right, bottom))
        elif size == (width * zoom + 2, height * zoom + 2):
            found.append((left + 1, top + 1, right - 1, bottom - 1))
    return found


def cpu_seconds(pid):
    """The processor time (user and system, all threads) the process has used so far."""
    with open(f'/proc/{pid}/stat') as stat:
        fields = stat.read().rsplit(')', 1)[1].split()
    # utime and stime are the 14th and 15th fields; the split above starts at the 3rd.
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def ping_hand_over(program, timeout=1.0):
    """Asks the running program through its hand-over socket whether it is
    alive (the start of a transfer, answered with 255 by the event loop);
    returns the seconds the answer took, or fails after `timeout`."""
    name = os.path.join(program.env['XDG_RUNTIME_DIR'], 'tessary-8.socket')
    started = time.time()
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as channel:
        channel.settimeout(timeout)
        try:
            channel.connect(name)
            channel.sendall(struct.pack('<ii', 0, 0))
            answer = b''
            while len(answer) < 4:
                chunk = channel.recv(4 - len(answer))
                if not chunk:
                    break
                answer += chunk
        except OSError as error:
            raise E2eFailure(f'the program did not answer a ping within {timeout} s: {error}\n{program.output()}')
    if answer != struct.pack('<i', 255):
        raise E2eFailure(f'the program answered the ping with {answer!r}')
    return time.time() - started


def debug_log(program):
    """What the program wrote to its debug log (switch -l) in the documents
    folder: every message box it showed is there, after "Message: "."""
    for folder, _, names in os.walk(program.home):
        if 'tessary.log' in names and os.path.abspath(folder) != os.path.abspath(program.home):
            with open(os.path.join(folder, 'tessary.log'), encoding='latin-1') as log:
                return log.read()
    return ''


def run(test):
    """Runs test(arguments, workspace) with a fresh folder; prints and exits 1 on failure."""
    arguments = parse_arguments()
    with tempfile.TemporaryDirectory(prefix='tessary-e2e-') as workspace:
        try:
            require_tools()
            test(arguments, workspace)
        except E2eFailure as failure:
            print(f'FAILED: {failure}', file=sys.stderr)
            sys.exit(1)
    print('passed')
