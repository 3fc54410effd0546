#!/usr/bin/env python3
"""Start-up time and resident memory of the editor beside mtPaint and a bare Qt program.

All three run on one Xvfb display, pinned to one core, interleaved (the order
turns every round), none of them with a file:

- start to first window: from the fork until the X server maps the program's
  first top-level window, seen the same way for all three by
  startup_window_timer;
- start to first idle window: the editor and the bare Qt program run with
  "--quit-at-idle" and say "idle" on their standard output at their first
  idle moment with their shown windows exposed, that is painted (an idle
  moment before that only waits for the X server's expose events);
- processor time and page faults of all their threads until then (until the
  first window for mtPaint): less disturbed by a busy machine than the clock;
- resident memory (VmRSS) at idle: read two seconds after the first window.

The targets: the editor's start to first idle window within 1.3x mtPaint's start
to first window; its memory at idle within 1.5x the bare QApplication +
QMainWindow's. Beside them it times the bare program showing the editor's
start windows with nothing in them ("start windows"): the share of both
ratios that those windows cost in Qt alone. mtPaint is installed from Debian when it is missing. Not run by
the tests; build in release mode first:

    cmake --build <release build> --target tessary startup_baseline startup_window_timer
    bench/startup_bench.py --build <release build> [--runs 15] [--cpu 7]
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

TIME_TARGET = 1.3
MEMORY_TARGET = 1.5
SETTLE_MS = 2000


def install_mtpaint():
    if shutil.which('mtpaint'):
        return
    as_root = [] if os.geteuid() == 0 else ['sudo']
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    subprocess.run(as_root + ['apt-get', 'update', '-qq'], check=True, env=env)
    subprocess.run(as_root + ['apt-get', 'install', '-y', '-qq', '--no-install-recommends', 'mtpaint'], check=True,
                   env=env)


def measure(timer, cpu, mode, command, env):
    """One start: a dict of map_ms, idle_ms, exit_ms, cpu_ms, faults and rss_kb (-1 where not measured)."""
    result = subprocess.run([timer, '--cpu', str(cpu)] + mode + ['--'] + command, env=env, capture_output=True,
                            text=True, timeout=120)
    if result.returncode != 0:
        raise SystemExit(f'{command[0]}: {result.stderr.strip()}')
    return {key: float(value) for key, value in (field.split('=') for field in result.stdout.split())}


def summary(values):
    """Median with the spread of the middle half, relative to the median."""
    median = statistics.median(values)
    quartiles = statistics.quantiles(values, n=4) if len(values) > 1 else [median, median, median]
    spread = (quartiles[2] - quartiles[0]) / median * 100 if median else 0.0
    return median, min(values), spread


def report(label, unit, values, scale=1.0):
    median, least, spread = summary([value * scale for value in values])
    print(f'  {label:34s} median {median:7.1f} {unit}  min {least:7.1f}  IQR {spread:4.1f} % of median')
    return median


class Display:
    """An Xvfb server on a display number it picks itself. It keeps running
    between clients (-noreset): a server that resets when its last client
    leaves refuses the next program for a moment."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b''
        while not number.endswith(b'\n'):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise SystemExit('Xvfb ended before reporting its display')
            number += chunk
        os.close(read_end)
        self.name = ':' + number.decode().strip()

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


def answer_first_run_questions(home):
    """The settings of a user whose first run is behind them: no first-run
    dialog, and the daily update check on but already made today (the
    update checker starts and reads its stored results, no request is due)."""
    folder = os.path.join(home, '.config', 'Velnara', 'Tessary 8')
    os.makedirs(folder, exist_ok=True)
    today = (datetime.date.today() - datetime.date(1899, 12, 30)).days
    with open(os.path.join(folder, 'settings.ini'), 'w') as handle:
        handle.write(f'[Directories]\nAppDir={home}\n\n[Presets]\ninitialAppBehaviorDefined=1\n\n'
                     f'[Preferences]\ncheckForUpdates=1\n\n[Updater]\nlastRemoteCheck={today}\n')


def isolated_environment(display, home):
    env = dict(os.environ)
    env.pop('WAYLAND_DISPLAY', None)
    env.update({'DISPLAY': display.name, 'QT_QPA_PLATFORM': 'xcb', 'QT_SCALE_FACTOR': '1',
                'QT_AUTO_SCREEN_SCALE_FACTOR': '0', 'HOME': home, 'XDG_CONFIG_HOME': os.path.join(home, '.config'),
                'XDG_DATA_HOME': os.path.join(home, '.local', 'share'),
                'XDG_CACHE_HOME': os.path.join(home, '.cache'),
                'XDG_RUNTIME_DIR': os.path.join(home, 'runtime')})
    os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700, exist_ok=True)
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    parser.add_argument('--runs', type=int, default=15)
    parser.add_argument('--memory-runs', type=int, default=5)
    parser.add_argument('--cpu', type=int, default=os.cpu_count() - 1, help='the core every program is pinned to')
    parser.add_argument('--editor', help='the editor to time instead of the one of the build')
    options = parser.parse_args()
    tessary = options.editor or os.path.join(options.build, 'src', 'tessary')
    baseline = os.path.join(options.build, 'bench', 'startup_baseline')
    timer = os.path.join(options.build, 'bench', 'startup_window_timer')
    install_mtpaint()
    mtpaint = shutil.which('mtpaint')

    starts = {
        'tessary': (['--until-exit'], [tessary, '--quit-at-idle']),
        'mtpaint': ([], [mtpaint]),
        'bare Qt': (['--until-exit'], [baseline, '--quit-at-idle']),
        'start windows': (['--until-exit'], [baseline, '--quit-at-idle', '--start-windows']),
    }
    idle = {
        'tessary': [tessary],
        'mtpaint': [mtpaint],
        'bare Qt': [baseline],
        'start windows': [baseline, '--start-windows'],
    }
    times = {name: [] for name in starts}
    idle_times = {name: [] for name in starts}
    cpu_times = {name: [] for name in starts}
    faults = {name: [] for name in starts}
    memory = {name: [] for name in idle}

    display = Display()
    try:
        with tempfile.TemporaryDirectory(prefix='tessary-startup-') as workspace:
            home = os.path.join(workspace, 'home')
            env = isolated_environment(display, home)
            answer_first_run_questions(home)
            # One of each first: the editor's first start copies its factory data.
            for mode, command in starts.values():
                measure(timer, options.cpu, mode, command, env)
            names = list(starts)
            for round_number in range(options.runs):
                turned = names[round_number % len(names):] + names[:round_number % len(names)]
                for name in turned:
                    mode, command = starts[name]
                    run = measure(timer, options.cpu, mode, command, env)
                    times[name].append(run['map_ms'])
                    cpu_times[name].append(run['cpu_ms'])
                    faults[name].append(run['faults'])
                    if run['idle_ms'] >= 0:
                        idle_times[name].append(run['idle_ms'])
            for round_number in range(options.memory_runs):
                for name in names[round_number % len(names):] + names[:round_number % len(names)]:
                    run = measure(timer, options.cpu, ['--rss-after', str(SETTLE_MS)], idle[name], env)
                    memory[name].append(run['rss_kb'])
    finally:
        display.close()

    print(f'{options.runs} interleaved runs pinned to core {options.cpu}, no file')
    print('start to first window (MapNotify):')
    first_window = {name: report(name, 'ms', values) for name, values in times.items()}
    print('start to first idle moment:')
    to_idle = {name: report(name, 'ms', values) for name, values in idle_times.items() if values}
    print('processor time to the idle moment (mtPaint: to its first window):')
    processor = {name: report(name, 'ms', values) for name, values in cpu_times.items()}
    print('page faults until then (each new page costs a fault; many cost the most on a virtual machine):')
    for name, values in faults.items():
        report(name, '  ', values)
    print(f'resident memory {SETTLE_MS} ms after the first window ({options.memory_runs} runs):')
    resident = {name: report(name, 'MB', values, 1 / 1024) for name, values in memory.items()}
    time_ratio = to_idle['tessary'] / first_window['mtpaint']
    memory_ratio = resident['tessary'] / resident['bare Qt']
    print(f'tessary to idle / mtPaint to first window: {time_ratio:.2f}x (target <= {TIME_TARGET}x)')
    print(f'  the same in processor time:              {processor["tessary"] / processor["mtpaint"]:.2f}x')
    print(f'tessary memory / bare Qt memory:           {memory_ratio:.2f}x (target <= {MEMORY_TARGET}x)')
    print('the start windows alone, empty, the same ratios:')
    print(f'  to idle / mtPaint to first window:       {to_idle["start windows"] / first_window["mtpaint"]:.2f}x')
    print(f'  memory / bare Qt memory:                 {resident["start windows"] / resident["bare Qt"]:.2f}x')
    return 0 if time_ratio <= TIME_TARGET and memory_ratio <= MEMORY_TARGET else 1


if __name__ == '__main__':
    sys.exit(main())
