#!/usr/bin/env python3
"""A picture another program offers is pasted whenever the program could
open it as a file, and a refusal says what is wrong with it.

xclip offers a 6,000 x 6,000 red PNG (36 million pixels, above the 2^25
that the image readers' own default allocation stops at) as "image/png":
Ctrl+V pastes it without a word, and the work view turns red (the
project's own 8 x 8 square shows a few hundred red pixels; the pasted
picture covers the whole view).

An 8,192 x 8,192 PNG takes seconds to convert and place once it has come,
whether Paste (Ctrl+V), Paste to Brush (Ctrl+Shift+V) or Create from
Clipboard Contents takes it: one progress window shows from soon after
the command until what it made is in place, its bar filling as the work
goes on, and the program answers all the while, the making of the new
project and the taking of the brush at the end included. A thread pings
it through its hand-over socket over and over from the command until
then; on a busy machine a ping may wait for the processor, so the bounds
are set on what the program tells in its debug log: the longest it
worked (its own processor time) between two turns to its events, drawing
the placed picture included, at most half a second; the values its bar
showed, rising in steps; and the processor time the whole command took
on all its threads, Paste to Brush's at most twice Create from Clipboard
Contents'. The pings only have to be answered, within a limit far above
any answer.

First, senders whose data goes on beyond what the program takes, each
told by its cause (zeros made piece by piece): a 64 x 64 BMP header
followed by 300 MB and a 16 x 16 PNG header followed by 500 MB do not
match their pictures; a JPEG announced as 400 MB is larger than the
320 MB the clipboard takes of a picture whose size its first bytes do not
tell; and bytes that are no picture, offered as a PNG and followed by
400 MB, are dropped at that bound and told as no picture the program
reads, not as too large."""
import os
import re
import struct
import subprocess
import threading
import time
import zlib

from PIL import Image

import e2e_support as e2e
from paste_panel_test import (ClipboardOwner, dismiss_box, load_x11, messages, open_display, red_pixels,
                              start_with_red_square)

TITLE = r'^Tessary - red\.tsr'
LARGE_SIDE = 6000
CONVERTED_SIDE = 8192
# The sender's pieces of the incremental transfer.
PIECE_BYTES = 256 << 10
# The first bytes of a JPEG (its start and a JFIF header).
JPEG_HEAD = b'\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00'
# The most the clipboard takes of a picture whose size its type does not tell.
MAX_OTHER_BYTES = 320 << 20
# The pings during the paste: the pause between two, and how long one may
# take on a loaded machine (far above any answer; only a program that
# stops answering fails it).
PING_PAUSE = 0.02
PING_LIMIT = 5.0
# The most the program may work without turning to its events, as it tells
# in its debug log.
MOST_WORK_MS = 500


class HeadThenZeros:
    """Bytes of the given length: the head, then zeros, made when sliced."""

    def __init__(self, head, length):
        self.head = head
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, part):
        start, stop, _ = part.indices(self.length)
        piece = bytearray(max(stop - start, 0))
        if start < len(self.head):
            lead = self.head[start:stop]
            piece[:len(lead)] = lead
        return bytes(piece)


def bmp_head(side):
    info = struct.pack('<IiiHHIIiiII', 40, side, side, 1, 32, 0, side * side * 4, 2835, 2835, 0, 0)
    return struct.pack('<2sIHHI', b'BM', 14 + len(info) + side * side * 4, 0, 0, 14 + len(info)) + info


def png_head(side):
    header = b'IHDR' + struct.pack('>IIBBBBB', side, side, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + struct.pack('>I', 13) + header + struct.pack('>I', zlib.crc32(header))


def offer_with_xclip(program, path):
    """xclip owns the clipboard with the PNG until another program takes it."""
    xclip = subprocess.Popen(['xclip', '-selection', 'clipboard', '-t', 'image/png', '-i', path], env=program.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def offered():
        result = subprocess.run(['xclip', '-selection', 'clipboard', '-t', 'TARGETS', '-o'], env=program.env,
                                capture_output=True, text=True, timeout=30)
        return 'image/png' in result.stdout
    e2e.wait_until(offered, 30, 'xclip never offered the PNG', program)
    return xclip


def large_png_pasted(program, window, workspace, x11, reader):
    path = os.path.join(workspace, 'large.png')
    Image.new('RGB', (LARGE_SIDE, LARGE_SIDE), (255, 0, 0)).save(path)
    work_box = e2e.window_geometry(program, e2e.work_window(program))
    view_pixels = work_box[2] * work_box[3]
    red_before = red_pixels(x11, reader, work_box)
    told = messages(program)
    xclip = offer_with_xclip(program, path)
    try:
        started = time.monotonic()
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+v')
        seen = []

        def pasted():
            seen[:] = [red_pixels(x11, reader, work_box), messages(program)[len(told):]]
            return seen[1] or seen[0] >= view_pixels // 2
        e2e.wait_until(pasted, 240, 'the 6,000 x 6,000 PNG never showed', program)
        if seen[1]:
            raise e2e.E2eFailure(f'the 6,000 x 6,000 PNG was refused: {seen[1]}')
        print(f'the 6,000 x 6,000 PNG was pasted {time.monotonic() - started:.1f} s after Ctrl+V: '
              f'{red_before} red pixels before, {seen[0]} of {view_pixels} after')
    finally:
        xclip.terminate()
        xclip.wait(timeout=30)


class Pinger:
    """Pings the program over and over from a thread of its own, from its
    start until stop(), keeping the longest round trip."""

    def __init__(self, program):
        self.program = program
        self.longest = 0.0
        self.pings = 0
        self.failure = None
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.ping, daemon=True)
        self.thread.start()

    def ping(self):
        try:
            while not self.stopping.is_set():
                self.longest = max(self.longest, e2e.ping_hand_over(self.program, PING_LIMIT))
                self.pings += 1
                self.stopping.wait(PING_PAUSE)
        except e2e.E2eFailure as failure:
            self.failure = str(failure)

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=PING_LIMIT + 10)
        if self.failure:
            raise e2e.E2eFailure(f'a ping during the paste failed: {self.failure}')


def answering_of_paste(program, before):
    """How the program answered during the last paste, as its debug log
    tells (the log's length before the paste given): the longest time
    between two turns to its events, the longest it worked in such a time
    and its processor time on all threads, in milliseconds, and the values
    its progress bar showed; None before it has told."""
    lines = [line for line in e2e.debug_log(program)[before:].splitlines() if ' Paste: ' in line]
    found = re.search(r'answered at least every (\d+) ms, working at most (\d+) ms at a time; the program worked '
                      r'(\d+) ms; the progress bar showed \[([\d, ]*)\]', lines[-1]) if lines else None
    if not found:
        return None
    bar = [int(value) for value in found.group(4).split(',') if value.strip()]
    return int(found.group(1)), int(found.group(2)), int(found.group(3)), bar


def is_dialog(program, window):
    """Whether the window is a dialog, as the progress window is (menus and
    hints are not)."""
    return '_NET_WM_WINDOW_TYPE_DIALOG' in e2e.window_property(program.env, '_NET_WM_WINDOW_TYPE', window)


def worked_while_answering(program, what, command, in_place):
    """Runs a command of the paste family on the 8,192 x 8,192 picture the
    clipboard holds and waits until what it made is in place (in_place()):
    one progress window shows from soon after the command until then, its
    bar filling as the work goes on, and the program answers all the while.
    `command` starts it and answers the program's windows from before (a
    menu it opened counts among them). Returns the processor time in
    milliseconds the program tells the command took."""
    told = messages(program)
    logged = len(e2e.debug_log(program))
    pinger = Pinger(program)
    try:
        started = time.monotonic()
        windows = command()
        # Until it is in place: the progress windows seen.
        progress_windows = []
        # Menus, and the hint on a brush's colours.
        other_windows = []

        def done():
            for new in set(e2e.program_windows(program)) - windows:
                if new not in progress_windows and new not in other_windows:
                    (progress_windows if is_dialog(program, new) else other_windows).append(new)
            return messages(program)[len(told):] or in_place()
        e2e.wait_until(done, 240, f'{what} of the 8,192 x 8,192 PNG never ended', program)
        took = time.monotonic() - started
        if messages(program)[len(told):]:
            raise e2e.E2eFailure(f'{what}: the 8,192 x 8,192 PNG was refused: {messages(program)[len(told):]}')
        e2e.wait_until(lambda: not set(e2e.program_windows(program)) & set(progress_windows), 30,
                       f'{what}: the progress window stayed after the work', program)
        e2e.wait_until(lambda: answering_of_paste(program, logged) is not None, 30,
                       f'{what}: the debug log never told how the windows answered meanwhile', program)
        pinger.stop()
        longest_wait, longest_work, program_work, bar = answering_of_paste(program, logged)
        print(f'{what} of the 8,192 x 8,192 PNG took {took:.1f} s, {program_work} ms of the program\'s processor '
              f'time; {pinger.pings} pings, the longest answered in {pinger.longest:.2f} s; the program turned to '
              f'its events at least every {longest_wait} ms and worked at most {longest_work} ms in between; its '
              f'bar showed {bar}')
        if len(progress_windows) != 1:
            raise e2e.E2eFailure(f'{what}: {len(progress_windows)} progress windows showed, not one from its start '
                                 'until the picture was in place')
        if longest_work > MOST_WORK_MS:
            raise e2e.E2eFailure(f'{what}: the program worked {longest_work} ms without answering, more than '
                                 f'{MOST_WORK_MS}')
        # The bar as the program set it, each value as it changed.
        if len(set(bar)) < 3 or bar != sorted(bar):
            raise e2e.E2eFailure(f'{what}: the progress bar did not fill as the work went on: {bar}')
        return program_work
    finally:
        pinger.stopping.set()


def new_project(program, window, item):
    """File > New Project > the item'th entry below Create... (1: Create
    from Brush, 2: Create from Clipboard Contents)."""
    before = set(e2e.program_windows(program))
    e2e.open_menu(program, window, 0)
    # A menu opened by a click highlights nothing: Down highlights New
    # Project, Right opens its menu with Create... highlighted.
    menus = set(e2e.program_windows(program)) - before
    program.xdotool('key', 'Down', 'Right')
    e2e.wait_until(lambda: set(e2e.program_windows(program)) - before - menus, 20,
                   'the New Project menu did not open', program)
    time.sleep(0.3)
    program.xdotool('key', *(['Down'] * item), 'Return')


def family_while_answering(program, window, workspace, x11, reader):
    """The picture comes at once and takes seconds to convert and place:
    Paste (Ctrl+V), Paste to Brush (Ctrl+Shift+V) and Create from Clipboard
    Contents each keep the program answering under one progress window;
    Paste to Brush takes at most twice the processor time of Create from
    Clipboard Contents, which reads the same picture. A project made of the
    brush is red all over, and so is the project made of the clipboard."""
    path = os.path.join(workspace, 'converted.png')
    Image.new('RGB', (CONVERTED_SIDE, CONVERTED_SIDE), (255, 0, 0)).save(path)
    with open(path, 'rb') as picture:
        png = picture.read()
    work_window = e2e.work_window(program)
    work_box = e2e.window_geometry(program, work_window)
    view_pixels = work_box[2] * work_box[3]

    def covered():
        return red_pixels(x11, reader, work_box) >= view_pixels // 2

    # The work view shows the 6,000 x 6,000 picture pasted before: Undo takes it away.
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+z')
    e2e.wait_until(lambda: red_pixels(x11, reader, work_box) < view_pixels // 2, 60,
                   'Undo did not take the pasted picture away', program)
    owner = ClipboardOwner(program, None, png, types=[b'image/png'])
    try:
        def paste():
            windows = set(e2e.program_windows(program))
            program.xdotool('windowfocus', '--sync', window)
            program.xdotool('key', 'ctrl+v')
            e2e.wait_until(lambda: owner.requests or owner.problem, 60, 'Ctrl+V never asked for the picture',
                           program)
            return windows
        worked_while_answering(program, 'Paste', paste, covered)

        def paste_to_brush():
            windows = set(e2e.program_windows(program))
            program.xdotool('windowfocus', '--sync', window)
            program.xdotool('key', 'ctrl+shift+v')
            return windows
        logged = len(e2e.debug_log(program))
        brush_work = worked_while_answering(program, 'Paste to Brush', paste_to_brush,
                                            lambda: answering_of_paste(program, logged) is not None)
        # The brush is the picture: a project made of it is red all over
        # (one of the brush the program starts with is a few pixels large).
        new_project(program, window, 1)
        e2e.wait_until(lambda: not re.search(TITLE, program.xdotool('getwindowname', window)) and covered(), 120,
                       'the project made of the brush was not the red picture', program)
        title = program.xdotool('getwindowname', window)

        def create_from_clipboard():
            windows = set(e2e.program_windows(program))
            new_project(program, window, 2)
            return windows
        create_work = worked_while_answering(program, 'Create from Clipboard Contents',
                                             create_from_clipboard,
                                             lambda: program.xdotool('getwindowname', window) != title and covered())
        if brush_work > 2 * create_work:
            raise e2e.E2eFailure(f'Paste to Brush took {brush_work} ms of processor time, more than twice the '
                                 f'{create_work} ms of Create from Clipboard Contents')
    finally:
        owner.close()


def told_why_refused(program, window):
    """Each oversized transfer is dropped and told by its true cause."""
    mismatch = 'It is damaged: its Data does not match its Picture of {0} x {0} Pixels.'
    cases = [
        ('a 64 x 64 BMP header followed by 300 MB', b'image/bmp', HeadThenZeros(bmp_head(64), 300 << 20),
         mismatch.format(64), 150 << 20),
        ('a 16 x 16 PNG header followed by 500 MB', b'image/png', HeadThenZeros(png_head(16), 500 << 20),
         mismatch.format(16), 250 << 20),
        # A JPEG does not tell its size in its first bytes: 400 MB announced
        # are beyond what the clipboard takes of a JPEG.
        ('a JPEG of 400 MB', b'image/jpeg', HeadThenZeros(JPEG_HEAD, 400 << 20),
         'It is larger than 320 MB, the most the Program takes from the Clipboard for a Picture of this Type.',
         PIECE_BYTES),
        # No PNG after all: dropped at the bound of pictures whose size is not told.
        ('no picture, offered as a PNG, of 400 MB', b'image/png', HeadThenZeros(b'no picture ' * 8, 400 << 20),
         'It is damaged or of a Type the Program can not read.', MAX_OTHER_BYTES + 4 * PIECE_BYTES),
    ]
    for what, kind, data, expected, most_taken in cases:
        windows = set(e2e.program_windows(program))
        told = messages(program)
        owner = ClipboardOwner(program, None, data, PIECE_BYTES, types=[kind])
        try:
            program.xdotool('windowfocus', '--sync', window)
            program.xdotool('key', 'ctrl+v')
            e2e.wait_until(lambda: messages(program)[len(told):] or owner.problem, 120, f'{what}: the paste told nothing',
                           program)
            if owner.problem:
                raise e2e.E2eFailure(f'{what}: {owner.problem}')
            new = messages(program)[len(told):]
            if len(new) != 1 or expected not in new[0] or 'can not be pasted' not in new[0]:
                raise e2e.E2eFailure(f'{what}: the paste told {new}, not "{expected}"')
            if owner.bytes_sent > most_taken:
                raise e2e.E2eFailure(f'{what}: the program took {owner.bytes_sent} of its {len(data)} bytes')
            print(f'{what}: dropped after {owner.bytes_sent} bytes')
            dismiss_box(program, windows, what)
        finally:
            owner.close()


def test(arguments, workspace):
    display, program = start_with_red_square(arguments, workspace)
    try:
        window = program.wait_for_window(TITLE)
        x11 = load_x11()
        reader = open_display(x11, program)
        try:
            told_why_refused(program, window)
            large_png_pasted(program, window, workspace, x11, reader)
            family_while_answering(program, window, workspace, x11, reader)
        finally:
            x11.XCloseDisplay(reader)
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
