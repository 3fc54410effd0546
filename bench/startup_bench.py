#!/usr/bin/env python3
"""Start-up time of the editor against a bare Qt program with a main window.

Both run on one Xvfb display, alternating, each from its start until its first
idle moment ("--quit-at-idle" makes both quit there). The editor opens an
empty 64 x 64 project given on its command line, with a home folder whose
first run is behind it. Not run by the tests; build in release mode first:

    cmake --build <release build> --target tessary startup_baseline e2e_make_fixture
    bench/startup_bench.py --build <release build> [--runs 20]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'tests', 'e2e'))
import e2e_support as e2e  # noqa: E402


def timed(command, env):
    started = time.perf_counter()
    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    took = time.perf_counter() - started
    if result.returncode != 0:
        raise SystemExit(f'{command[0]} ended with {result.returncode}')
    return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    parser.add_argument('--runs', type=int, default=20)
    options = parser.parse_args()
    tessary = os.path.join(options.build, 'src', 'tessary')
    baseline = os.path.join(options.build, 'bench', 'startup_baseline')
    make_fixture = os.path.join(options.build, 'tests', 'e2e_make_fixture')

    display = e2e.VirtualDisplay()
    try:
        with tempfile.TemporaryDirectory(prefix='tessary-startup-') as workspace:
            project = os.path.join(workspace, 'empty.tsr')
            subprocess.run([make_fixture, 'empty-64', project, os.path.join(workspace, 'empty.png')], check=True)
            home = os.path.join(workspace, 'home')
            env = display.environment()
            env.update({'HOME': home, 'XDG_CONFIG_HOME': os.path.join(home, '.config'),
                        'XDG_DATA_HOME': os.path.join(home, '.local', 'share'),
                        'XDG_RUNTIME_DIR': os.path.join(home, 'runtime')})
            os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
            e2e.answer_first_run_questions(home)
            editor = [tessary, '--quit-at-idle', project]
            bare = [baseline, '--quit-at-idle']
            # One of each first: the first start copies the factory data and registers.
            timed(editor, env)
            timed(bare, env)
            editor_times, bare_times = [], []
            for _ in range(options.runs):
                editor_times.append(timed(editor, env))
                bare_times.append(timed(bare, env))
    finally:
        display.close()
    editor_median = statistics.median(editor_times)
    bare_median = statistics.median(bare_times)
    print(f'editor   median {editor_median * 1000:7.1f} ms  (min {min(editor_times) * 1000:.1f})')
    print(f'baseline median {bare_median * 1000:7.1f} ms  (min {min(bare_times) * 1000:.1f})')
    print(f'ratio    {editor_median / bare_median:.2f}x (target <= 2x)')


if __name__ == '__main__':
    main()
