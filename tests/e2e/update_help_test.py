#!/usr/bin/env python3
"""The daily update check and the help, as a new user meets them.

Pointed at a web server on this machine that offers a newer version, the
program's first start stores the served version file and news as
"latestVersion.cfg" and "news.rtf", its home screen shows the green link to
the new version, and a click on the link hands the download page to the
desktop's browser. Pointed at a server that sends its answer one byte at a
time, the program shows its window while the answer still trickles, and the
check gives up on it within its time. With a project open, the help key in a dialog hands that
dialog's help page to the browser. The browser is a recording script made the
desktop's default for web pages and links with `xdg-mime default`."""
import os
import re
import socketserver
import stat
import subprocess
import sys
import threading
import time

import e2e_support as e2e

GREEN = (0, 160, 0)
KEY = 'K'
DIALOG = '^Resize Image/Animation$'
NEWER = b'[version]\r\nlatest=00008.00000.00011.00001\r\n[config]\r\ndownloadUrl=%s/download\r\n'
NEWS = b'{\\rtf1\\ansi{\\colortbl;\\red10\\green10\\blue10;}\\cf1 Version 8.0.11.1 is out.\\par}\r\n'


class Server:
    """Python's http.server on a free port of 127.0.0.1, serving one folder."""

    def __init__(self, folder, log):
        self.process = subprocess.Popen(
            [sys.executable, '-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, '0'],
            stdout=subprocess.PIPE, stderr=log, text=True)
        line = self.process.stdout.readline()
        match = re.search(r'port (\d+)', line)
        if not match:
            self.close()
            raise e2e.E2eFailure(f'the web server did not start: {line!r}')
        self.address = f'http://127.0.0.1:{match.group(1)}'

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class TricklingServer:
    """Answers every request with a 200 announcing 100000 bytes and sends one
    of them every 0.2 s until the client goes; counts the requests begun and
    ended."""

    def __init__(self):
        owner = self
        self.begun = 0
        self.ended = 0
        self.lock = threading.Lock()

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                while self.rfile.readline() not in (b'\r\n', b'\n', b''):
                    pass
                with owner.lock:
                    owner.begun += 1
                try:
                    self.wfile.write(b'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n')
                    for _ in range(100000):
                        self.wfile.write(b'x')
                        self.wfile.flush()
                        time.sleep(0.2)
                except OSError:
                    pass
                finally:
                    with owner.lock:
                        owner.ended += 1

        socketserver.ThreadingTCPServer.daemon_threads = True
        self.server = socketserver.ThreadingTCPServer(('127.0.0.1', 0), Handler)
        self.address = f'http://127.0.0.1:{self.server.server_address[1]}'
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def counts(self):
        with self.lock:
            return self.begun, self.ended

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def install_recording_browser(home, record):
    """A browser that writes each address it is given to `record`, the
    default for HTML files and web links of the user in `home`."""
    script = os.path.join(home, 'record-browser.sh')
    with open(script, 'w') as handle:
        handle.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
    applications = os.path.join(home, '.local', 'share', 'applications')
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, 'record-browser.desktop'), 'w') as handle:
        handle.write('[Desktop Entry]\nType=Application\nName=Recording Browser\n'
                     f'Exec={script} %u\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n')
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'),
               XDG_DATA_HOME=os.path.join(home, '.local', 'share'))
    os.makedirs(env['XDG_CONFIG_HOME'], exist_ok=True)
    for mime in ('text/html', 'x-scheme-handler/http', 'x-scheme-handler/https'):
        subprocess.run(['xdg-mime', 'default', 'record-browser.desktop', mime], env=env, check=True)


def recorded(record):
    if not os.path.exists(record):
        return []
    with open(record) as handle:
        return handle.read().split()


def stored_file(home, name):
    for folder, _, names in os.walk(home):
        if name in names and os.path.basename(folder) == '.settings':
            with open(os.path.join(folder, name), 'rb') as handle:
                return handle.read()
    return None


def green_link(program, workspace):
    image = program.screenshot(os.path.join(workspace, 'home.png'))
    return [box for box in e2e.find_blocks(image, GREEN) if box[2] - box[0] >= 40 and box[3] - box[1] >= 10]


def check_update(arguments, workspace, display):
    site = os.path.join(workspace, 'site')
    os.makedirs(os.path.join(site, 'tessary'))
    server_log = open(os.path.join(workspace, 'server.log'), 'w')
    server = Server(site, server_log)
    version_file = NEWER % server.address.encode()
    with open(os.path.join(site, 'tessary', 'updater.cfg'), 'wb') as handle:
        handle.write(version_file)
    with open(os.path.join(site, 'tessary', 'news.rtf'), 'wb') as handle:
        handle.write(NEWS)
    home = os.path.join(workspace, 'home-update')
    os.makedirs(home)
    record = os.path.join(workspace, 'update-browser.txt')
    install_recording_browser(home, record)
    program = e2e.Program(display, arguments.tessary, [], home, {'TESSARY_MAKER_SITE': server.address})
    try:
        program.wait_for_window()
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
        # The check runs behind the window: its files come when the answers have.
        e2e.wait_until(lambda: stored_file(home, 'news.rtf') is not None, 30, 'the check stored no news', program)
        if stored_file(home, 'latestVersion.cfg') != version_file:
            raise e2e.E2eFailure(f'latestVersion.cfg is {stored_file(home, "latestVersion.cfg")!r}\n'
                                 f'{program.output()}')
        if stored_file(home, 'news.rtf') != NEWS:
            raise e2e.E2eFailure(f'news.rtf is {stored_file(home, "news.rtf")!r}')
        e2e.wait_until(lambda: green_link(program, workspace), 30, 'the home screen shows no new-version link',
                       program)
        left, top, right, bottom = green_link(program, workspace)[0]
        program.xdotool('mousemove', str((left + right) // 2), str((top + bottom) // 2))
        time.sleep(0.3)
        program.xdotool('click', '1')
        e2e.wait_until(lambda: recorded(record), 30, 'the link opened no browser', program)
        if recorded(record) != [server.address + '/download']:
            raise e2e.E2eFailure(f'the browser was given {recorded(record)}')
    finally:
        program.close()
        server.close()
        server_log.close()


def check_trickling_server(arguments, workspace, display):
    server = TricklingServer()
    home = os.path.join(workspace, 'home-trickle')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [], home, {'TESSARY_MAKER_SITE': server.address})
    try:
        # A start that waited for the answer would show no window for hours.
        program.wait_for_window(timeout=30)
        e2e.wait_until(lambda: e2e.visible_windows(program, '^Home$'), 30, 'the home screen did not show', program)
        begun, ended = server.counts()
        if ended:
            raise e2e.E2eFailure(f'the window came only after the check ({begun} requests, {ended} ended)')
        # The check asks and then gives up on the trickle within its time, the window still up.
        e2e.wait_until(lambda: server.counts()[0] >= 1, 30, 'the check asked nothing', program)
        e2e.wait_until(lambda: server.counts()[1] >= 1, 30, 'the check did not give up on the trickle', program)
        if not e2e.visible_windows(program, '^Home$'):
            raise e2e.E2eFailure('the home screen went away')
        if stored_file(home, 'latestVersion.cfg') is not None:
            raise e2e.E2eFailure('a trickled part of an answer was stored')
    finally:
        program.close()
        server.close()


def check_help_key(arguments, workspace, display):
    project = os.path.join(workspace, 'outlined.tsr')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, os.path.join(workspace, 'outlined.png')],
                   check=True)
    home = os.path.join(workspace, 'home-help')
    os.makedirs(home)
    record = os.path.join(workspace, 'help-browser.txt')
    install_recording_browser(home, record)
    e2e.answer_first_run_questions(home)
    with open(os.path.join(home, '.config', 'Velnara', 'Tessary 8', 'settings.ini'), 'a') as handle:
        handle.write(f'\n[ShortCuts]\nmiResizeFrame={e2e.SHIFT_CTRL_ALT | ord(KEY)}\n')
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window(r'^Tessary - outlined\.tsr')
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+alt+shift+' + KEY.lower())
        e2e.wait_until(lambda: e2e.visible_windows(program, DIALOG), 20, 'the key opened no dialog', program)
        dialog = e2e.visible_windows(program, DIALOG)[0]
        program.xdotool('windowfocus', '--sync', dialog)
        program.xdotool('key', 'F1')
        e2e.wait_until(lambda: recorded(record), 30, 'the help key opened no browser', program)
        pages = recorded(record)
        if len(pages) != 1 or not pages[0].endswith('/help/resizeImageDlg.htm'):
            raise e2e.E2eFailure(f'the browser was given {pages}')
        page = pages[0][len('file://'):] if pages[0].startswith('file://') else pages[0]
        if not os.path.isfile(page):
            raise e2e.E2eFailure(f'the help page {page} does not exist')
        program.xdotool('key', 'Escape')
    finally:
        program.close()


def test(arguments, workspace):
    display = e2e.VirtualDisplay()
    try:
        check_update(arguments, workspace, display)
        check_trickling_server(arguments, workspace, display)
        check_help_key(arguments, workspace, display)
    finally:
        display.close()


if __name__ == '__main__':
    e2e.run(test)
