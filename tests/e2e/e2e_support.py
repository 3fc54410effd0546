"""Runs the real program on its own virtual X display and looks at it.

Each test starts Xvfb (on a free display number it locks) with a
window manager on it (openbox unless the test asks for icewm), as a user
always has one, starts `tessary` on it, drives it with xdotool and reads the
screen with ImageMagick's `import`. A missing tool fails the test: it is never
skipped."""
import argparse
import ctypes
import ctypes.util
import os
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

REQUIRED_TOOLS = ('Xvfb', 'xdotool', 'xprop', 'xwininfo', 'import', 'convert', 'compare', 'openbox', 'icewm', 'xclip',
                  'xdg-mime', 'xdg-open')

# The window managers a display can run; openbox is the default of LXDE and LXQt.
WINDOW_MANAGERS = ('openbox', 'icewm')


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


def window_property(env, name, window=None):
    """xprop's text of a property of a window, the root window by default;
    empty when it cannot be read."""
    arguments = ['xprop', '-root'] if window is None else ['xprop', '-id', str(window)]
    result = subprocess.run(arguments + [name], env=env, capture_output=True, text=True, timeout=30)
    return result.stdout.strip() if result.returncode == 0 else ''


def property_numbers(text):
    """The numbers of xprop's text of a property ("NAME(TYPE) = 1, 2" or
    "NAME(WINDOW): window id # 0x1, 0x2"), window ids as xdotool writes them."""
    if '#' in text:
        values = text.split('#', 1)[1]
    elif '=' in text:
        values = text.split('=', 1)[1]
    else:
        return []
    return [int(value.strip(), 0) for value in values.split(',') if value.strip()]


# The display numbers a test's server may take: clear of the low numbers
# desktops, users and scripts reach for first (:0, :1, xvfb-run's :99).
DISPLAY_NUMBERS = range(200, 1000)


def display_in_use(number):
    """A server holds the display number, or has left its lock or socket
    behind: its lock file, its socket file or its abstract socket."""
    if os.path.exists(f'/tmp/.X{number}-lock') or os.path.exists(f'/tmp/.X11-unix/X{number}'):
        return True
    try:
        with open('/proc/net/unix') as sockets:
            return any(line.rstrip().endswith(f'@/tmp/.X11-unix/X{number}') for line in sockets)
    except OSError:
        return False


def claim_display(number):
    """Takes the display number's lock file as X servers do (created only if
    missing), so that no other server or xvfb-run starts on it; False when
    it is taken. Xvfb started with -displayfd writes no lock of its own."""
    try:
        handle = os.open(f'/tmp/.X{number}-lock', os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
    except FileExistsError:
        return False
    with os.fdopen(handle, 'w') as lock:
        lock.write(f'{os.getpid():10d}\n')
    return True


def write_lock_owner(number, pid):
    """Names the server as the lock's owner: others check that it is alive."""
    path = f'/tmp/.X{number}-lock'
    os.chmod(path, 0o644)
    with open(path, 'w') as lock:
        lock.write(f'{pid:10d}\n')
    os.chmod(path, 0o444)


class VirtualDisplay:
    """An Xvfb server of 1280 x 1024 x 24 managed by a window manager
    (openbox or icewm; None for a bare server).

    The server's display number is locked before it starts and away from the
    usual ones: a server that picks its own number (-displayfd) writes no
    lock file, so servers started meanwhile by other programs on the machine
    (xvfb-run, a fixed :0) could count it as free, and a program started for
    it would reach another server, or none."""

    def __init__(self, width=1280, height=1024, window_manager='openbox'):
        require_tools()
        self.number = None
        self.server = None
        start = random.randrange(len(DISPLAY_NUMBERS))
        for index in range(len(DISPLAY_NUMBERS)):
            number = DISPLAY_NUMBERS[(start + index) % len(DISPLAY_NUMBERS)]
            if display_in_use(number) or not claim_display(number):
                continue
            self.number = number
            if self.start_server(number, width, height):
                break
            self.release_lock()
        if self.server is None:
            raise E2eFailure('no free display number for Xvfb')
        self.display = f':{self.number}'
        self.window_manager = window_manager
        self.manager = None
        self.manager_home = None
        if window_manager is not None:
            try:
                self.start_window_manager(window_manager)
            except E2eFailure:
                self.close()
                raise

    def start_server(self, number, width, height):
        """Starts Xvfb on the claimed number and waits until it reports that it
        listens; False when it ended first (another server's socket)."""
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            ['Xvfb', f':{number}', '-displayfd', str(write_end), '-screen', '0', f'{width}x{height}x24',
             '-nolisten', 'tcp'], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        write_lock_owner(number, server.pid)
        reported = b''
        deadline = time.time() + 20
        try:
            while not reported.endswith(b'\n'):
                if time.time() > deadline:
                    server.kill()
                    server.wait()
                    raise E2eFailure(f'Xvfb on :{number} did not report that it is ready')
                chunk = os.read(read_end, 16)
                if not chunk:
                    server.wait()
                    return False
                reported += chunk
        finally:
            os.close(read_end)
        if reported.decode().strip() != str(number):
            server.kill()
            server.wait()
            raise E2eFailure(f'Xvfb started for :{number} reported :{reported.decode().strip()}')
        self.server = server
        return True

    def release_lock(self):
        if self.number is not None:
            try:
                os.remove(f'/tmp/.X{self.number}-lock')
            except FileNotFoundError:
                pass
            self.number = None

    def server_ended(self):
        """Why programs on the display may fail: the server is gone."""
        code = self.server.poll()
        return None if code is None else f'the X server on {self.display} ended with {code}'

    def start_window_manager(self, name):
        """Starts the manager with the system's default settings (a private,
        empty home) and waits until it manages the screen."""
        if name not in WINDOW_MANAGERS:
            raise E2eFailure(f'unknown window manager {name}')
        self.manager_home = tempfile.TemporaryDirectory(prefix='tessary-wm-')
        env = self.environment()
        env['HOME'] = self.manager_home.name
        env['XDG_CONFIG_HOME'] = os.path.join(self.manager_home.name, '.config')
        command = ['openbox', '--sm-disable'] if name == 'openbox' else ['icewm']
        self.manager_log = open(os.path.join(self.manager_home.name, 'manager.log'), 'w')
        self.manager = subprocess.Popen(command, env=env, stdout=self.manager_log, stderr=subprocess.STDOUT)
        deadline = time.time() + 30
        # A manager started the moment the server reported may still find its
        # display closed on a busy machine: it is started again while the server runs.
        attempts = 3
        while not self.manager_owns_screen():
            if self.manager.poll() is not None:
                attempts -= 1
                if attempts > 0 and self.server_ended() is None and 'open the display' in self.manager_output():
                    time.sleep(0.5)
                    self.manager = subprocess.Popen(command, env=env, stdout=self.manager_log,
                                                    stderr=subprocess.STDOUT)
                    continue
                raise E2eFailure(f'{name} on {self.display} ended with {self.manager.returncode}: '
                                 f'{self.manager_output()}')
            if time.time() > deadline:
                raise E2eFailure(f'{name} did not take over the screen {self.display}: {self.manager_output()}')
            time.sleep(0.1)

    def manager_output(self):
        """The end of the window manager's output, and whether the server is gone."""
        self.manager_log.flush()
        with open(self.manager_log.name) as log:
            text = log.read()[-2000:].strip()
        ended = self.server_ended()
        return f'{text}\n({ended})' if ended else text

    def manager_owns_screen(self):
        """The manager has announced itself as the freedesktop hints ask: the
        root names its check window and that window names itself."""
        env = self.environment()
        check = property_numbers(window_property(env, '_NET_SUPPORTING_WM_CHECK'))
        return bool(check) and property_numbers(window_property(env, '_NET_SUPPORTING_WM_CHECK', check[0])) == check

    def environment(self):
        env = dict(os.environ)
        env['DISPLAY'] = self.display
        env.pop('WAYLAND_DISPLAY', None)
        env['QT_QPA_PLATFORM'] = 'xcb'
        env['QT_SCALE_FACTOR'] = '1'
        env['QT_AUTO_SCREEN_SCALE_FACTOR'] = '0'
        return env

    def close(self):
        if self.manager is not None:
            self.manager.terminate()
            try:
                self.manager.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.manager.kill()
                self.manager.wait()
            self.manager_log.close()
            self.manager_home.cleanup()
            self.manager = None
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self.release_lock()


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
    skip_intro_and_tips(settings)


# The preferences of a user who switched the intro and the start-up tips off;
# a test that wants them stores 1 before the program starts.
QUIET_START = {'showSplashScreen': '0', 'showStartupTips': '0'}


def skip_intro_and_tips(settings):
    """Adds QUIET_START's values the settings file does not hold yet."""
    add_preferences(settings, QUIET_START)


def add_preferences(settings, values):
    """Adds the values the settings file does not hold yet to its first
    "Preferences" section (the program reads one section of each name)."""
    with open(settings) as handle:
        text = handle.read()
    missing = [f'{key}={value}' for key, value in values.items()
               if not re.search(r'^' + key + r'=', text, re.MULTILINE)]
    if not missing:
        return
    lines = '\n'.join(missing) + '\n'
    if re.search(r'^\[Preferences\]\n', text, re.MULTILINE):
        text = re.sub(r'^\[Preferences\]\n', lambda match: match.group(0) + lines, text, count=1, flags=re.MULTILINE)
    else:
        text = text.rstrip('\n') + '\n\n[Preferences]\n' + lines
    with open(settings, 'w') as handle:
        handle.write(text)


class Program:
    """`tessary` started on the display with a private home folder; environment
    adds variables (QT_SCALE_FACTOR, ...)."""

    def __init__(self, display, executable, arguments, home, environment=None):
        env = display.environment()
        # The daily update check asks a closed port on this machine unless a
        # test serves the maker's files itself.
        env['TESSARY_MAKER_SITE'] = 'http://127.0.0.1:9'
        env.update(environment or {})
        env['HOME'] = home
        env['XDG_CONFIG_HOME'] = os.path.join(home, '.config')
        env['XDG_DATA_HOME'] = os.path.join(home, '.local', 'share')
        # Two programs in one home on two displays have a runtime folder each.
        env['XDG_RUNTIME_DIR'] = (environment or {}).get('XDG_RUNTIME_DIR') or os.path.join(home, 'runtime')
        os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700, exist_ok=True)
        answer_first_run_questions(home)
        self.env = env
        self.display = display
        # Their outputs go to their runtime folders.
        own_runtime = environment is not None and 'XDG_RUNTIME_DIR' in environment
        self.log = open(os.path.join(env['XDG_RUNTIME_DIR'], 'output.log') if own_runtime
                        else os.path.join(home, 'tessary.log'), 'w')
        self.log_name = self.log.name
        self.process = subprocess.Popen([executable] + arguments, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.home = home

    def xdotool(self, *arguments):
        """Runs xdotool on the display. After "windowfocus" it waits until the
        window manager has made that window the active one as well: until then
        it may still hand the keyboard to another window (the one a closed
        dialog leaves, one it maps late), and keys typed next would go there."""
        result = subprocess.run(['xdotool'] + list(arguments), env=self.env, capture_output=True, text=True,
                                timeout=60)
        if result.returncode != 0:
            raise E2eFailure(f'xdotool {" ".join(arguments)} failed: {result.stderr.strip()}')
        if arguments[0] == 'windowfocus' and self.display.window_manager is not None:
            # A window mapped a moment later (a tool window coming back) may
            # take the keyboard again meanwhile: the focus is asked for anew
            # until the window has kept it for a moment. A window the window
            # manager hands on at once (to a tool window of its own) is left
            # as it is after a while: the test's own checks see where keys went.
            window = str(arguments[-1])
            deadline = time.time() + 5
            asked = time.time()
            held_since = None
            while time.time() < deadline:
                if active_window(self) == window:
                    held_since = held_since or time.time()
                    if time.time() - held_since >= 0.5:
                        break
                else:
                    if held_since is not None or time.time() - asked > 1:
                        subprocess.run(['xdotool'] + list(arguments), env=self.env, capture_output=True, timeout=60)
                        asked = time.time()
                    held_since = None
                time.sleep(0.1)
        return result.stdout.strip()

    def wait_for_window(self, name='Tessary', timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise E2eFailure(f'tessary ended with {self.process.returncode}:\n{self.output()}')
            result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], env=self.env,
                                    capture_output=True, text=True)
            if result.returncode == 0 and result.stdout.strip():
                self.wait_for_settled_windows(deadline)
                return result.stdout.split()[0]
            time.sleep(0.2)
        raise E2eFailure(f'no window named {name} appeared:\n{self.output()}')

    def wait_for_settled_windows(self, deadline):
        """Waits until the program's windows keep their places for half a
        second: the first start arranges its tool windows again once the
        window manager has maximised the main window, which a busy machine
        does late. Tests locate views and buttons after that."""
        previous = None
        while time.time() < deadline:
            places = []
            for window in program_windows(self):
                try:
                    places.append(window_geometry(self, window))
                except E2eFailure:
                    places.append(None)
            if places and places == previous:
                return
            previous = places
            time.sleep(0.5)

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

    def wait_for_screen(self, path, reading, what, timeout=90):
        """Screenshots until reading(image) gives a result, which it returns:
        the test waits for the state it checks, however busy the machine.
        reading raises E2eFailure (or returns None) while the screen does not
        show that state yet; after timeout seconds the last such failure is
        raised, under `what`."""
        deadline = time.time() + timeout
        while True:
            image = self.screenshot(path)
            try:
                result = reading(image)
                if result is not None:
                    return result
                problem = 'not shown'
            except E2eFailure as failure:
                problem = str(failure)
            if time.time() > deadline or self.process.poll() is not None:
                raise E2eFailure(f'{what}: {problem} ({os.path.basename(path)})')
            time.sleep(0.3)

    def output(self):
        """The end of the program's output, and whether its X server is gone."""
        self.log.flush()
        with open(self.log_name) as log:
            text = log.read()[-4000:]
        ended = self.display.server_ended()
        return f'{text}\n({ended})' if ended else text

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class PixelReader:
    """Reads single pixels of the screen straight from the X server (libX11
    through ctypes): a few milliseconds each, where a screenshot takes most of
    a second - quick enough to see every frame of an animation."""

    ALL_PLANES = ctypes.c_ulong(-1).value
    Z_PIXMAP = 2

    def __init__(self, program):
        x11 = ctypes.CDLL(ctypes.util.find_library('X11'))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.connection = x11.XOpenDisplay(program.env['DISPLAY'].encode())
        if not self.connection:
            raise E2eFailure(f'cannot open the display {program.env["DISPLAY"]}')
        self.root = x11.XDefaultRootWindow(self.connection)

    def pixel(self, x, y):
        """The (red, green, blue) of the screen pixel at (x, y) (a 24-bit screen)."""
        image = self.x11.XGetImage(self.connection, self.root, x, y, 1, 1, self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            raise E2eFailure(f'cannot read the screen pixel at {x}, {y}')
        value = self.x11.XGetPixel(image, 0, 0)
        self.x11.XDestroyImage(image)
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF

    def close(self):
        self.x11.XCloseDisplay(self.connection)


def visible_windows(program, name):
    """The ids of the program's visible windows whose title matches name (a regular expression)."""
    result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], env=program.env,
                            capture_output=True, text=True)
    return result.stdout.split() if result.returncode == 0 else []


def boxes_and_main_window(program):
    """The main window without a project and any message box share the
    program's name as their title."""
    return visible_windows(program, '^Tessary$')


def new_project_by_keys(program, window):
    """Ctrl+N in the main window, then Return in the creation dialog: a
    project with the dialog's defaults."""
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+n')
    wait_until(lambda: visible_windows(program, '^Create new Project$'), 30,
               'Ctrl+N opened no creation dialog', program)
    dialog = visible_windows(program, '^Create new Project$')[0]
    program.xdotool('windowfocus', '--sync', dialog)
    program.xdotool('key', 'Return')


def close_message_box(program):
    """Answers the box (the smaller of the two windows) with Return."""
    def area(window):
        _, _, width, height = window_geometry(program, window)
        return width * height
    box = min(boxes_and_main_window(program), key=area)
    program.xdotool('windowfocus', '--sync', box)
    program.xdotool('key', 'Return')


def program_windows(program):
    """The ids of the program's visible windows (_NET_WM_PID), pop-ups
    included; without the frames and other windows of the window manager."""
    result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(program.process.pid)],
                            env=program.env, capture_output=True, text=True)
    return result.stdout.split() if result.returncode == 0 else []


def wait_until(condition, timeout, what, program):
    """Waits for condition() to hold; fails with `what` and the program's output after timeout seconds."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise E2eFailure(f'{what}\n{failure_screenshot(program)}{program.output()}')


def failure_screenshot(program):
    """Keeps the screen of a failed wait beside the program's home (which
    TESSARY_E2E_KEEP keeps); the line that names it."""
    home, env = getattr(program, 'home', None), getattr(program, 'env', None)
    if home is None or env is None:
        return ''
    path = os.path.join(os.path.dirname(os.path.abspath(home)), f'failure-{time.monotonic():.0f}.png')
    try:
        subprocess.run(['import', '-window', 'root', path], env=env, capture_output=True, timeout=60)
    except (OSError, subprocess.SubprocessError):
        return ''
    return f'(the screen: {os.path.basename(path)})\n' if os.path.exists(path) else ''


def file_stamp(path):
    """What tells one writing of a file from the next (a save puts a new file
    in the old one's place): its inode, modification time and size; None
    while it is missing."""
    try:
        info = os.stat(path)
    except FileNotFoundError:
        return None
    return info.st_ino, info.st_mtime_ns, info.st_size


def wait_for_file(program, path, what, read=None, before=None, timeout=60):
    """Waits until the file is there (written anew when `before` is its
    earlier file_stamp) and read(path) succeeds: a save may still be writing
    it. Returns what read returned; fails with `what`, the last error and the
    program's output after timeout seconds."""
    read = read or (lambda name: open(name, 'rb').close())
    deadline = time.time() + timeout
    problem = 'missing'
    while True:
        stamp = file_stamp(path)
        if stamp is None:
            problem = 'missing'
        elif before is not None and stamp == before:
            problem = 'not written anew'
        else:
            try:
                return read(path)
            except Exception as error:  # a file being written fails any way its reader fails
                problem = f'unreadable: {error}'
        if time.time() > deadline:
            raise E2eFailure(f'{what}: {os.path.basename(path)} {problem}\n{program.output()}')
        time.sleep(0.2)


def file_contents(folder):
    """Every file of the folder (not its subfolders) with its bytes."""
    found = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, 'rb') as handle:
                found[name] = handle.read()
    return found


def unchanged_for(reading, seconds, timeout, what, program):
    """Polls reading() until it has given the same value for `seconds` (a
    state that must hold still, such as a stopped animation); that value.
    Fails after timeout seconds with `what` and the values seen."""
    deadline = time.time() + timeout
    value = reading()
    since = time.time()
    seen = [value]
    while True:
        if time.time() - since >= seconds:
            return value
        if time.time() > deadline:
            raise E2eFailure(f'{what}: still changing after {timeout} s, last values {seen[-8:]}\n{program.output()}')
        time.sleep(0.02)
        current = reading()
        if current != value:
            value = current
            since = time.time()
            seen.append(value)


def read_image(path):
    """The picture in the file, fully decoded (a file cut short fails)."""
    with Image.open(path) as image:
        image.load()
        return image.copy()


def press_for_popup(program, key, what):
    """Presses a key that opens a menu or submenu and waits for it to show;
    the new pop-ups' ids."""
    before = set(program_windows(program))
    program.xdotool('key', key)
    found = []
    wait_until(lambda: found.extend(set(program_windows(program)) - before) or found, 20, f'{what}: no menu opened',
               program)
    return set(found)


def wait_for_title(program, window, pattern, what, timeout=30):
    """Waits for the window's title to match pattern (a regular expression)."""
    deadline = time.time() + timeout
    while True:
        title = program.xdotool('getwindowname', window)
        if re.search(pattern, title):
            return title
        if time.time() > deadline:
            raise E2eFailure(f'{what}: the title reads {title!r}\n{program.output()}')
        time.sleep(0.2)


def window_look(program, window, path):
    """The window's pixels in a settled screenshot."""
    left, top, width, height = window_geometry(program, window)
    return program.settled_screenshot(path).crop((left, top, left + width, top + height)).tobytes()


def wait_for_new_look(program, window, before, path, what, timeout=30):
    """Waits until the window, settled, looks other than `before` (its
    window_look before a step that shows late, such as a button pressed by
    its Alt key, which clicks a moment after the key)."""
    wait_until(lambda: window_look(program, window, path) != before, timeout, what, program)


def colour_count(image, colour):
    """How many pixels of the screenshot have that RGB colour."""
    return dict((c, n) for n, c in image.getcolors(maxcolors=1 << 24)).get(colour, 0)


def palette_entry_centre(program, palette, index):
    """Screen point of an entry of the palette window's grid, under its title bar."""
    left, top, width, _ = window_geometry(program, palette)
    slot = (width - 4) / 16
    return int(left + 2 + slot * (index % 16 + 0.5)), top + 20 + 3


def answer_file_dialog(program, title, path):
    """Types path into the file dialog titled `title` (a regular expression)
    once it shows, and waits for the dialog to close."""
    wait_until(lambda: visible_windows(program, title), 20, f'no "{title}" dialog opened', program)
    dialog = visible_windows(program, title)[0]
    program.xdotool('windowfocus', '--sync', dialog)
    wait_for_active(program, dialog, f'the "{title}" dialog did not take the keyboard')
    program.xdotool('key', 'ctrl+a')
    program.xdotool('type', '--delay', '10', path)
    program.xdotool('key', 'Return')
    wait_until(lambda: not visible_windows(program, title), 20, f'"{title}" did not close', program)


def confirm_export_settings(program):
    """Answers the export settings question of a project's first export with OK."""
    wait_until(lambda: visible_windows(program, '^Export Settings'), 20, 'the export asked no export settings',
               program)
    program.xdotool('windowfocus', '--sync', visible_windows(program, '^Export Settings')[0])
    program.xdotool('key', 'Return')
    wait_until(lambda: not visible_windows(program, '^Export Settings'), 20, '"Export Settings" did not close',
               program)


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


def stacking_order(program):
    """The ids of the managed windows from the bottom to the top, as the
    window manager stacks them (_NET_CLIENT_LIST_STACKING)."""
    return [str(window) for window in property_numbers(window_property(program.env, '_NET_CLIENT_LIST_STACKING'))]


def active_window(program):
    """The id of the window the window manager gave the keyboard, or None."""
    found = property_numbers(window_property(program.env, '_NET_ACTIVE_WINDOW'))
    return str(found[0]) if found and found[0] else None


def wait_for_active(program, window, what, timeout=30):
    """Waits until the window manager has given the window the keyboard (a
    click or a new dialog takes it a moment later): keys typed next go there."""
    deadline = time.time() + timeout
    while True:
        active = active_window(program)
        if active == str(window):
            return
        if time.time() > deadline:
            raise E2eFailure(f'{what} (the active window: {active})\n{failure_screenshot(program)}{program.output()}')
        time.sleep(0.1)


def wait_for_stacked_above(program, upper, lower, what, timeout=30):
    """Waits until the window manager stacks `upper` above `lower` (it
    restacks a window a moment after showing it); fails with `what` and the
    stacking order."""
    deadline = time.time() + timeout
    while True:
        order = stacking_order(program)
        if str(upper) in order and str(lower) in order and order.index(str(upper)) > order.index(str(lower)):
            return
        if time.time() > deadline:
            raise E2eFailure(f'{what} (stacked from the bottom: {order}, {upper} above {lower} expected)\n'
                             f'{failure_screenshot(program)}{program.output()}')
        time.sleep(0.2)


def type_file_name(program, path, pick=None):
    """Types path into the name field of the file dialog that has the
    keyboard, with the type that starts with the letters `pick` picked in its
    type list first (Tab goes from the name field to the list, Shift+Tab
    back). The name field's completion list shows when the folder has been
    read, which may be after the name is typed; while it shows it takes every
    key, and letters meant for the type list would go into the name."""
    if pick:
        program.xdotool('key', 'Tab')
        pick_in_list(program, pick)
        program.xdotool('key', 'shift+Tab')
    program.xdotool('key', 'ctrl+a')
    program.xdotool('type', '--delay', '10', path)


def pick_in_list(program, letters):
    """Picks the entry that starts with `letters` in the list or type box that
    has the keyboard. The list takes letters as one search only while each
    follows the last within 0.4 s; a later one starts a new search. So the
    letters go as one burst: a pace of its own would let a busy machine split them."""
    program.xdotool('key', '--delay', '0', *letters)


class BusyCores:
    """Keeps every core of the machine busy while it is open, as a loaded
    machine is whose window manager gets to the program's windows late."""

    def __enter__(self):
        self.loops = [subprocess.Popen(['sh', '-c', 'while :; do :; done']) for _ in range(os.cpu_count() or 1)]
        return self

    def __exit__(self, *_):
        for loop in self.loops:
            loop.kill()
            loop.wait()


def work_area(program):
    """Left, top, width and height of the screen area that windows may use
    (_NET_WORKAREA of the first desktop: without panels and docks)."""
    values = property_numbers(window_property(program.env, '_NET_WORKAREA'))
    if len(values) < 4:
        raise E2eFailure('the window manager announces no work area')
    return tuple(values[:4])


def named_tool_windows(program, but=None):
    """The frame places of the program's visible windows that have a name of
    their own, (window, name, place): the main window and message boxes carry
    the program's name, pop-ups and tips none. A window that went meanwhile
    is left out; but: a window not to list."""
    found = []
    for window in program_windows(program):
        if window == but:
            continue
        try:
            name = program.xdotool('getwindowname', window)
            place = frame_geometry(program, window)
        except E2eFailure:
            continue
        if name and not name.startswith('Tessary'):
            found.append((window, name, place))
    return found


def frame_geometry(program, window):
    """The window's left, top, width and height with the frame the window
    manager draws around it (_NET_FRAME_EXTENTS)."""
    left, top, width, height = window_geometry(program, window)
    extents = property_numbers(window_property(program.env, '_NET_FRAME_EXTENTS', window)) or [0, 0, 0, 0]
    frame_left, frame_right, frame_top, frame_bottom = extents[:4]
    return left - frame_left, top - frame_top, width + frame_left + frame_right, height + frame_top + frame_bottom


def window_geometry(program, window):
    """The window's left, top, width and height on the screen, without the
    frame of the window manager (xwininfo; xdotool counts a frame's offset twice)."""
    result = subprocess.run(['xwininfo', '-id', str(window)], env=program.env, capture_output=True, text=True,
                            timeout=30)
    if result.returncode != 0:
        raise E2eFailure(f'xwininfo -id {window} failed: {result.stderr.strip()}')
    values = {}
    for line in result.stdout.splitlines():
        key, _, value = line.strip().partition(':')
        values[key] = value.strip()
    try:
        return (int(values['Absolute upper-left X']), int(values['Absolute upper-left Y']), int(values['Width']),
                int(values['Height']))
    except (KeyError, ValueError):
        raise E2eFailure(f'xwininfo -id {window} gave no geometry:\n{result.stdout}')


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


def store_tool_keys(home, keys=None):
    """Stores keys (TOOL_KEYS unless given: command to letter) as the user's
    own keys (settings.ini's "ShortCuts", a letter's key code with the
    modifier bits); before the program starts."""
    answer_first_run_questions(home)
    settings = os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini')
    with open(settings, 'a') as handle:
        handle.write('\n[ShortCuts]\n')
        for command, letter in (TOOL_KEYS if keys is None else keys).items():
            handle.write(f'{command}={SHIFT_CTRL_ALT | ord(letter)}\n')


def choose_tool(program, window, command):
    """Picks a tool as a user does by the keyboard: the key stored for its
    command (store_tool_keys) pressed in the main window."""
    if command not in TOOL_KEYS:
        raise E2eFailure(f'no key stored for {command}')
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+alt+shift+' + TOOL_KEYS[command].lower())


def click_menu_title(program, x, y, button='1'):
    """Clicks a title of the menu bar (or a button with a menu) and waits for
    its menu to show (on a busy machine a fixed pause may end before it
    does); the new pop-ups' ids."""
    before = set(program_windows(program))
    program.xdotool('mousemove', str(x), str(y))
    program.xdotool('click', button)
    wait_until(lambda: set(program_windows(program)) - before, 20, f'no menu opened at ({x}, {y})', program)
    time.sleep(0.2)
    return set(program_windows(program)) - before, before


def open_view_menu(program, window):
    """Opens the View menu by a click on its title and highlights its first
    item (Alt+V is also a brush-handle key until the program's own key
    dispatch settles doubled keys)."""
    left, top, _, _ = window_geometry(program, window)
    click_menu_title(program, left + 96, top + 9)
    program.xdotool('key', 'Down')


def open_menu(program, window, steps_right):
    """Opens a menu of the bar by the keyboard from the File menu: a click on
    File's title, then Right `steps_right` times (Alt letters may belong to
    commands). The menu opened by the keys shows its first item highlighted."""
    left, top, _, _ = window_geometry(program, window)
    popups, before = click_menu_title(program, left + 16, top + 9)
    for _ in range(steps_right):
        program.xdotool('key', 'Right')
    if steps_right:
        wait_until(lambda: set(program_windows(program)) - before - popups, 20,
                   f'Right {steps_right} times did not open the next menu', program)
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


def ping_hand_over(program, timeout=10.0):
    """Asks the running program through its hand-over socket whether it is
    alive (the start of a transfer, answered with 255 by the event loop);
    returns the seconds the answer took, or fails after `timeout`. An event
    loop that is held never answers: the limit is far above a loaded
    machine's answer, so that only such a hold fails."""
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


def wait_for_hand_over(program, timeout=60):
    """Waits until the program answers on its hand-over socket: a second
    start hands its files over from then on."""
    failures = []

    def answers():
        try:
            ping_hand_over(program)
            return True
        except E2eFailure as failure:
            failures.append(str(failure).splitlines()[0])
            return False
    wait_until(answers, timeout, f'the program does not answer hand-overs: {failures[-1:]}', program)


def debug_log(program):
    """What the program wrote to its debug log (switch -l) in the documents
    folder: every message box it showed is there, after "Message: "."""
    for folder, _, names in os.walk(program.home):
        if 'tessary.log' in names and os.path.abspath(folder) != os.path.abspath(program.home):
            with open(os.path.join(folder, 'tessary.log'), encoding='latin-1') as log:
                return log.read()
    return ''


def keep_regular_files(source, target):
    for folder, _, names in os.walk(source):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                copy = os.path.join(target, os.path.relpath(path, source))
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copy2(path, copy)


def run(test):
    """Runs test(arguments, workspace) with a fresh folder; prints and exits 1 on failure."""
    arguments = parse_arguments()
    with tempfile.TemporaryDirectory(prefix='tessary-e2e-') as workspace:
        try:
            require_tools()
            test(arguments, workspace)
        except E2eFailure as failure:
            print(f'FAILED: {failure}', file=sys.stderr)
            # Screenshots and logs of a failed run, for whoever looks into it.
            keep = os.environ.get('TESSARY_E2E_KEEP')
            if keep:
                keep_regular_files(workspace, os.path.join(keep, os.path.basename(sys.argv[0])))
            sys.exit(1)
    print('passed')
