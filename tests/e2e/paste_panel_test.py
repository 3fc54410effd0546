#!/usr/bin/env python3
"""Ctrl+V of another program's picture shows "Processing. Please wait..."
before the picture is fetched: the Edit menu's states, which the key checks
before it runs Paste, ask only which formats the clipboard offers.

The test itself owns the clipboard (libX11 through ctypes) and offers a
64 x 64 red BMP as "image/bmp" (red is in the project's palette). When the
program asks for the picture, the test looks at the main window's status
bar before it answers: the program
waits for the answer, so the screen shows what it had drawn by then, and the
busy panel's navy must be there. The order of the two events is the
program's, whatever the machine's pace; a large picture only makes the wait
longer. Then the pasted picture shows in the work view (far more red than
the project's own 8 x 8 square) and the panel is gone.

Then the test stands in for a program that sends a larger picture slowly,
as a busy machine makes it: a black 128 x 128 BMP (64 KB) in pieces of
4 KB (the incremental transfer of the X clipboard), with a pause of
SLOW_PAUSE seconds after the first half. A reader that gives up after a few
seconds without a piece loses the picture there; the program reads on
while the sender keeps going, shows the progress window in the pause, and
pastes the whole picture (the work view turns black). A second sender
pauses far longer: Escape in the progress window stops the transfer (the
sender sees the program drop it) without a message. A third sender goes
away after four pieces: the paste is refused as not received, not as a
damaged picture.

Then senders that give nothing: one lists 10,000 image types and refuses
every request; the program asks for a few of them only (the types it can
read) and says at once that the sender refused, and one whose 10,000 types
are none the program reads is told so without a single request. Last, a
sender that answers nothing is waited for a few seconds while the windows
answer (the progress window shows), then told as not answering. A
sender sends zeros as a PNG through an incremental transfer of 4 GiB, made
piece by piece: the program drops the transfer long before its end, its
memory stays far below 1 GB, and it says that the data is no picture it
reads (zeros start no PNG), not that the picture is too large."""
import ctypes
import ctypes.util
import os
import re
import select
import struct
import subprocess
import threading
import time

from PIL import Image

import e2e_support as e2e

TITLE = r'^Tessary - red\.tsr'
PANEL_NAVY = (0, 0, 128)
PICTURE_SIDE = 64
# The status bar lies in the main window's lowest rows.
STATUS_BAND_HEIGHT = 40
# The panel's label holds a few thousand navy pixels; the rest of the status bar none.
PANEL_PIXELS = 200

# The slow sender: pieces of the incremental transfer, and a pause longer
# than the 5 s a reader of the window system waits for one.
PIECE_BYTES = 4096
SLOW_PAUSE = 6.5
# Long enough that only a Cancel ends the transfer within the test.
STALLED_PAUSE = 600.0
BLACK_SIDE = 128
# The senders that give nothing: how many types they list, how many of them
# a program that asks only for the types it reads may ask for, and the
# longest the answer may take (the sender refuses at once; 30 s is the
# silence limit, which no step may wait out).
LISTED_TYPES = 10000
MOST_REQUESTS = 40
REFUSAL_TOLD_WITHIN = 20.0
# The oversized transfer: 4 GiB in pieces of 256 KB, and the memory the
# program may take on for it (the sanitizers' own bookkeeping included).
OVERSIZED_BYTES = 4 << 30
OVERSIZED_PIECE = 256 << 10
MOST_RESIDENT_BYTES = 1 << 30

DESTROY_NOTIFY = 17
PROPERTY_NOTIFY = 28
SELECTION_CLEAR = 29
SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
XA_ATOM = 4
Z_PIXMAP = 2
PROPERTY_DELETE = 1
STRUCTURE_NOTIFY_MASK = 1 << 17
PROPERTY_CHANGE_MASK = 1 << 22


class SelectionRequest(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('owner', ctypes.c_ulong), ('requestor', ctypes.c_ulong),
                ('selection', ctypes.c_ulong), ('target', ctypes.c_ulong), ('property', ctypes.c_ulong),
                ('time', ctypes.c_ulong)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('requestor', ctypes.c_ulong), ('selection', ctypes.c_ulong),
                ('target', ctypes.c_ulong), ('property', ctypes.c_ulong), ('time', ctypes.c_ulong)]


class PropertyNotify(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('atom', ctypes.c_ulong),
                ('time', ctypes.c_ulong), ('state', ctypes.c_int)]


class DestroyNotify(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('event', ctypes.c_ulong), ('window', ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [('type', ctypes.c_int), ('request', SelectionRequest), ('notify', SelectionNotify),
                ('property', PropertyNotify), ('destroy', DestroyNotify), ('pad', ctypes.c_long * 24)]


# Xlib's default handler ends the process on an error; a sender writing to
# a window the program has dropped meets one.
X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage."""
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]


def load_x11():
    x11 = ctypes.CDLL(ctypes.util.find_library('X11'))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XInternAtoms.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int, ctypes.c_int,
                                 ctypes.POINTER(ctypes.c_ulong)]
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    x11.XSetErrorHandler(ctypes.cast(X_ERROR_HANDLER, ctypes.c_void_p))
    return x11


def open_display(x11, program):
    connection = x11.XOpenDisplay(program.env['DISPLAY'].encode())
    if not connection:
        raise e2e.E2eFailure(f'cannot open the display {program.env["DISPLAY"]}')
    return connection


def screen_box(x11, connection, box):
    """The screen's box (left, top, width, height) as an RGB image, read
    straight from the X server (a 24-bit screen): quick, where a screenshot
    takes most of a second."""
    left, top, width, height = box
    root = x11.XDefaultRootWindow(connection)
    image = x11.XGetImage(connection, root, left, top, width, height, ctypes.c_ulong(-1).value, Z_PIXMAP)
    if not image:
        raise e2e.E2eFailure(f'cannot read the screen at {box}')
    try:
        info = image.contents
        if info.bits_per_pixel != 32:
            raise e2e.E2eFailure(f'the screen has {info.bits_per_pixel} bits per pixel, not 32')
        data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
        return Image.frombuffer('RGB', (info.width, info.height), data, 'raw', 'BGRX', info.bytes_per_line, 1)
    finally:
        x11.XDestroyImage(image)


def panel_pixels(x11, connection, band):
    return e2e.colour_count(screen_box(x11, connection, band), PANEL_NAVY)


def red_pixels(x11, connection, box):
    colours = screen_box(x11, connection, box).getcolors(maxcolors=1 << 24)
    return sum(n for n, (r, g, b) in colours if r > 200 and g < 80 and b < 80)


def black_pixels(x11, connection, box):
    colours = screen_box(x11, connection, box).getcolors(maxcolors=1 << 24)
    return sum(n for n, (r, g, b) in colours if max(r, g, b) < 70)


def solid_bmp(side, bgra):
    """A BMP file of side x side opaque 32-bit pixels of one colour."""
    pixels = bytes(bgra) * (side * side)
    info = struct.pack('<IiiHHIIiiII', 40, side, side, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def red_bmp():
    return solid_bmp(PICTURE_SIDE, (0, 0, 255, 255))


class ClipboardOwner:
    """Another program holding a BMP on the clipboard. At the first request
    for the picture it reads the band of the screen before answering (when
    given one): `panel_pixels_at_fetch` is the navy pixels there, None while
    unasked.

    With `piece` it sends the picture incrementally, that many bytes a
    piece: after `pause_after` pieces it waits `pause` seconds before the
    next, and after `leave_after` pieces it goes away (closes its
    connection). `transfers_started` and `transfers_done` count the
    incremental transfers; `requestors_gone` the ones whose receiver
    dropped them by destroying its window.

    `types` are the names it lists (the first is the type the picture is
    sent as); with `refuse` it refuses every request but the list's. With
    `lazy_bytes` it sends that many zero bytes, made piece by piece, in
    place of the picture. `requests` counts the requests for a type and
    `bytes_sent` the bytes sent. With `silent` it answers no request at all."""

    def __init__(self, program, band, bmp=None, piece=None, pause_after=None, pause=0.0, leave_after=None,
                 types=(b'image/bmp',), refuse=False, lazy_bytes=None, silent=False):
        self.x11 = load_x11()
        self.connection = open_display(self.x11, program)
        x11 = self.x11
        self.window = x11.XCreateSimpleWindow(self.connection, x11.XDefaultRootWindow(self.connection), 0, 0, 1, 1,
                                              0, 0, 0)
        self.clipboard = x11.XInternAtom(self.connection, b'CLIPBOARD', 0)
        self.targets = x11.XInternAtom(self.connection, b'TARGETS', 0)
        names = (ctypes.c_char_p * len(types))(*types)
        atoms = (ctypes.c_ulong * len(types))()
        x11.XInternAtoms(self.connection, names, len(types), 0, atoms)
        self.type_atoms = list(atoms)
        self.bmp_type = self.type_atoms[0]
        self.refuse = refuse
        self.silent = silent
        self.lazy_bytes = lazy_bytes
        self.requests = 0
        self.bytes_sent = 0
        self.incr = x11.XInternAtom(self.connection, b'INCR', 0)
        self.bmp = bmp or red_bmp()
        self.band = band
        self.piece = piece
        self.pause_after = pause_after
        self.pause = pause
        self.leave_after = leave_after
        self.transfers = {}
        self.transfers_started = 0
        self.transfers_done = 0
        self.requestors_gone = 0
        self.left = False
        self.panel_pixels_at_fetch = None
        self.problem = None
        x11.XSetSelectionOwner(self.connection, self.clipboard, self.window, 0)
        x11.XSync(self.connection, 0)
        if x11.XGetSelectionOwner(self.connection, self.clipboard) != self.window:
            raise e2e.E2eFailure('the test could not take the clipboard')
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        x11 = self.x11
        event = XEvent()
        number = x11.XConnectionNumber(self.connection)
        try:
            while not self.stop.is_set() and not self.left:
                self.send_due_pieces()
                if self.left:
                    break
                if not x11.XPending(self.connection):
                    select.select([number], [], [], 0.02)
                    continue
                x11.XNextEvent(self.connection, ctypes.byref(event))
                if event.type == SELECTION_REQUEST:
                    self.answer(event.request)
                elif event.type == SELECTION_CLEAR:
                    self.problem = 'another program took the clipboard'
                elif event.type == PROPERTY_NOTIFY and event.property.state == PROPERTY_DELETE:
                    transfer = self.transfers.get((event.property.window, event.property.atom))
                    if transfer is not None:
                        transfer['asked'] = True
                elif event.type == DESTROY_NOTIFY:
                    gone = [key for key in self.transfers if key[0] == event.destroy.window]
                    for key in gone:
                        del self.transfers[key]
                    self.requestors_gone += len(gone) > 0
        except e2e.E2eFailure as failure:
            self.problem = str(failure)

    def send_due_pieces(self):
        """The next piece of each transfer whose receiver took the last one."""
        x11 = self.x11
        now = time.monotonic()
        for key, transfer in list(self.transfers.items()):
            if not transfer['asked'] or now < transfer['due']:
                continue
            if transfer['pieces'] == self.leave_after:
                x11.XCloseDisplay(self.connection)
                self.left = True
                return
            requestor, target_property = key
            if self.lazy_bytes is None:
                piece = self.bmp[transfer['offset']:transfer['offset'] + self.piece]
            else:
                piece = bytes(min(self.piece, self.lazy_bytes - transfer['offset']))
            x11.XChangeProperty(self.connection, requestor, target_property, self.bmp_type, 8, 0, piece, len(piece))
            x11.XFlush(self.connection)
            transfer['asked'] = False
            transfer['offset'] += len(piece)
            transfer['pieces'] += 1
            self.bytes_sent += len(piece)
            if transfer['pieces'] == self.pause_after:
                transfer['due'] = now + self.pause
            if not piece:
                del self.transfers[key]
                self.transfers_done += 1

    def answer(self, request):
        x11 = self.x11
        if self.silent:
            self.requests += 1
            return
        target_property = request.property or request.target
        if request.target == self.targets:
            listed = [self.targets] + self.type_atoms
            atoms = (ctypes.c_ulong * len(listed))(*listed)
            x11.XChangeProperty(self.connection, request.requestor, target_property, XA_ATOM, 32, 0, atoms,
                                len(listed))
        elif self.refuse:
            self.requests += 1
            target_property = 0
        elif request.target == self.bmp_type:
            self.requests += 1
            if self.panel_pixels_at_fetch is None and self.band is not None:
                self.panel_pixels_at_fetch = panel_pixels(x11, self.connection, self.band)
            if self.piece is None:
                x11.XChangeProperty(self.connection, request.requestor, target_property, self.bmp_type, 8, 0,
                                    self.bmp, len(self.bmp))
            else:
                x11.XSelectInput(self.connection, request.requestor, PROPERTY_CHANGE_MASK | STRUCTURE_NOTIFY_MASK)
                size = (ctypes.c_ulong * 1)(len(self.bmp) if self.lazy_bytes is None else 0)
                x11.XChangeProperty(self.connection, request.requestor, target_property, self.incr, 32, 0, size, 1)
                self.transfers[(request.requestor, target_property)] = {'asked': False, 'due': 0.0, 'offset': 0,
                                                                        'pieces': 0}
                self.transfers_started += 1
        else:
            target_property = 0
        reply = XEvent()
        reply.notify.type = SELECTION_NOTIFY
        reply.notify.requestor = request.requestor
        reply.notify.selection = request.selection
        reply.notify.target = request.target
        reply.notify.property = target_property
        reply.notify.time = request.time
        x11.XSendEvent(self.connection, request.requestor, 0, 0, ctypes.byref(reply))
        x11.XFlush(self.connection)

    def close(self):
        self.stop.set()
        self.thread.join(timeout=10)
        if not self.left:
            self.x11.XCloseDisplay(self.connection)


def messages(program):
    """The message boxes the program has shown, from its debug log."""
    entries = re.split(r'^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d,\d{3} ', e2e.debug_log(program).replace('\r', ''),
                       flags=re.M)
    return [entry for entry in entries if entry.startswith('Message: ')]


def paste_from(program, window, owner):
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+v')
    e2e.wait_until(lambda: owner.transfers_started or owner.problem, 60,
                   f'Ctrl+V never asked for the picture ({owner.problem or "no request"})', program)
    if owner.problem:
        raise e2e.E2eFailure(owner.problem)


def progress_window_shows(program, others, told):
    """A new window that is no message box (each is logged before it shows)."""
    def shows():
        new = set(e2e.program_windows(program)) - others
        if messages(program)[len(told):]:
            raise e2e.E2eFailure(f'the paste was refused while the sender paused: {messages(program)[len(told):]}')
        return new
    e2e.wait_until(shows, 30, 'no progress window showed while the sender paused', program)


def slow_paste(program, window, x11, reader, work_box):
    """The picture comes whole from a sender that pauses in its midst."""
    told = messages(program)
    black_before = black_pixels(x11, reader, work_box)
    windows = set(e2e.program_windows(program))
    bmp = solid_bmp(BLACK_SIDE, (0, 0, 0, 255))
    owner = ClipboardOwner(program, None, bmp, PIECE_BYTES, len(bmp) // PIECE_BYTES // 2, SLOW_PAUSE)
    try:
        started = time.monotonic()
        paste_from(program, window, owner)
        progress_window_shows(program, windows, told)
        seen = []

        def pasted():
            seen[:] = [black_pixels(x11, reader, work_box), owner.transfers_done, messages(program)[len(told):]]
            return seen[2] or seen[0] - black_before >= (BLACK_SIDE * 4) ** 2
        e2e.wait_until(pasted, 90, 'the slowly sent picture never showed', program)
        if seen[2]:
            raise e2e.E2eFailure(f'the slowly sent picture was refused after {time.monotonic() - started:.1f} s: '
                                 f'{seen[2]}')
        if owner.transfers_started != 1 or owner.transfers_done != 1:
            raise e2e.E2eFailure(f'the picture took {owner.transfers_started} transfers, {owner.transfers_done} of '
                                 f'them whole, where one whole transfer brings it')
        print(f'the slowly sent picture was pasted {time.monotonic() - started:.1f} s after Ctrl+V')
    finally:
        owner.close()


def cancelled_paste(program, window):
    """Escape in the progress window stops a transfer that does not go on."""
    told = messages(program)
    windows = set(e2e.program_windows(program))
    bmp = solid_bmp(BLACK_SIDE, (0, 0, 0, 255))
    owner = ClipboardOwner(program, None, bmp, PIECE_BYTES, 2, STALLED_PAUSE)
    try:
        paste_from(program, window, owner)
        progress_window_shows(program, windows, told)
        progress = sorted(set(e2e.program_windows(program)) - windows)[0]
        program.xdotool('windowfocus', '--sync', progress)
        program.xdotool('key', 'Escape')
        e2e.wait_until(lambda: owner.requestors_gone, 30, 'Escape did not stop the transfer', program)
        e2e.wait_until(lambda: set(e2e.program_windows(program)) <= windows, 30,
                       'the progress window stayed after Escape', program)
        if messages(program)[len(told):]:
            raise e2e.E2eFailure(f'a cancelled paste told: {messages(program)[len(told):]}')
    finally:
        owner.close()


def broken_off_paste(program, window):
    """A sender that goes away in the midst: the picture was not received."""
    told = messages(program)
    windows = set(e2e.program_windows(program))
    bmp = solid_bmp(BLACK_SIDE, (0, 0, 0, 255))
    owner = ClipboardOwner(program, None, bmp, PIECE_BYTES, leave_after=4)
    try:
        paste_from(program, window, owner)
        e2e.wait_until(lambda: messages(program)[len(told):], 60, 'the broken-off paste told nothing', program)
        told = messages(program)[len(told):]
        expected = 'It could not be received: the Program offering it stopped sending it.'
        if len(told) != 1 or expected not in told[0] or 'can not be pasted' not in told[0]:
            raise e2e.E2eFailure(f'the broken-off paste told {told}, not that the picture could not be received')
        dismiss_box(program, windows, 'the broken-off paste')
    finally:
        owner.close()


def dismiss_box(program, windows, what):
    """Closes the message box that showed beside `windows` with Return."""
    def box():
        return sorted(set(e2e.program_windows(program)) - windows)
    e2e.wait_until(box, 30, f'{what}: no message box showed', program)
    program.xdotool('windowfocus', '--sync', box()[0])
    program.xdotool('key', 'Return')
    e2e.wait_until(lambda: not box(), 30, f'{what}: the message box stayed after Return', program)


def told_after_paste(program, window, owner, what):
    """The one message a paste from the owner tells, and how long it took."""
    told = messages(program)
    windows = set(e2e.program_windows(program))
    started = time.monotonic()
    program.xdotool('windowfocus', '--sync', window)
    program.xdotool('key', 'ctrl+v')
    e2e.wait_until(lambda: messages(program)[len(told):] or owner.problem, 120, f'{what}: the paste told nothing',
                   program)
    if owner.problem:
        raise e2e.E2eFailure(f'{what}: {owner.problem}')
    took = time.monotonic() - started
    new = messages(program)[len(told):]
    if len(new) != 1:
        raise e2e.E2eFailure(f'{what}: the paste told {new}')
    dismiss_box(program, windows, what)
    return new[0], took


def refusing_senders(program, window):
    """Senders of 10,000 types that give none: the paste asks for no more
    than the types the program reads and tells at once why nothing came."""
    kinds = [f'image/x-kind-{n}'.encode() for n in range(LISTED_TYPES - 2)]
    cases = [
        ('a sender refusing every type', [b'image/png', b'image/bmp'] + kinds,
         'the Program offering it refused to send it'),
        ('a sender of no type the program reads', [b'image/x-kind-none'] + kinds,
         'offers it in no Type this Program can read'),
    ]
    for what, types, expected in cases:
        owner = ClipboardOwner(program, None, types=types, refuse=True)
        try:
            told, took = told_after_paste(program, window, owner, what)
            if expected not in told or 'can not be pasted' not in told:
                raise e2e.E2eFailure(f'{what}: the paste told {told!r}, not "{expected}"')
            if owner.requests > MOST_REQUESTS:
                raise e2e.E2eFailure(f'{what}: the program asked for {owner.requests} of the {len(types)} types, '
                                     f'where it reads no more than {MOST_REQUESTS}')
            if took > REFUSAL_TOLD_WITHIN:
                raise e2e.E2eFailure(f'{what}: the refusal was told {took:.1f} s after Ctrl+V')
            print(f'{what}: {owner.requests} requests, told after {took:.1f} s')
        finally:
            owner.close()


def silent_sender(program, window):
    """A sender that answers nothing: the windows answer while the program
    waits (its progress window shows), and the paste then says so."""
    windows = set(e2e.program_windows(program))
    told = messages(program)
    owner = ClipboardOwner(program, None, silent=True)
    try:
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'ctrl+v')
        progress_window_shows(program, windows, told)
        e2e.wait_until(lambda: messages(program)[len(told):], 120, 'the silent sender was never told of', program)
        new = messages(program)[len(told):]
        expected = 'the Program offering it did not answer'
        if len(new) != 1 or expected not in new[0]:
            raise e2e.E2eFailure(f'the silent sender was told as {new}, not "{expected}"')
        dismiss_box(program, windows, 'the silent sender')
    finally:
        owner.close()


def resident(program, field):
    """VmRSS (now) or VmHWM (the peak) of the program, in bytes."""
    with open(f'/proc/{program.process.pid}/status') as status:
        for line in status:
            if line.startswith(field + ':'):
                return int(line.split()[1]) * 1024
    raise e2e.E2eFailure(f'the program\'s {field} cannot be read')


def oversized_paste(program, window):
    """4 GiB of zeros as a PNG: dropped far before its end, memory bounded,
    and told as no picture (zeros start no PNG)."""
    owner = ClipboardOwner(program, None, None, OVERSIZED_PIECE, types=[b'image/png'], lazy_bytes=OVERSIZED_BYTES)
    try:
        before = resident(program, 'VmRSS')
        told, took = told_after_paste(program, window, owner, 'a 4 GiB transfer')
        peak = resident(program, 'VmHWM')
        if 'It is damaged or of a Type the Program can not read.' not in told:
            raise e2e.E2eFailure(f'the 4 GiB transfer told {told!r}, not that its data is no picture')
        if owner.bytes_sent >= OVERSIZED_BYTES // 4:
            raise e2e.E2eFailure(f'the program took {owner.bytes_sent} bytes of the 4 GiB transfer')
        if peak - before >= MOST_RESIDENT_BYTES:
            raise e2e.E2eFailure(f'the program\'s memory grew from {before} to {peak} bytes during the 4 GiB '
                                 f'transfer')
        print(f'the 4 GiB transfer was dropped after {owner.bytes_sent} bytes and {took:.1f} s, '
              f'memory grew from {before} to at most {peak} bytes')
    finally:
        owner.close()


def start_with_red_square(arguments, workspace):
    """The program on a display of its own with the red square's project open."""
    project = os.path.join(workspace, 'red.tsr')
    subprocess.run([arguments.make_fixture, 'red-square', project, os.path.join(workspace, 'red.png')], check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    return display, e2e.Program(display, arguments.tessary, [project, '-l'], home)


def test(arguments, workspace):
    display, program = start_with_red_square(arguments, workspace)
    owner = None
    try:
        window = program.wait_for_window(TITLE)
        work = e2e.work_window(program)
        left, top, width, height = e2e.window_geometry(program, window)
        band = (left, top + height - STATUS_BAND_HEIGHT, width, STATUS_BAND_HEIGHT)
        x11 = load_x11()
        reader = open_display(x11, program)
        try:
            before = panel_pixels(x11, reader, band)
            if before >= PANEL_PIXELS:
                raise e2e.E2eFailure(f'the status bar shows {before} navy pixels before any paste')
            owner = ClipboardOwner(program, band)
            program.xdotool('windowfocus', '--sync', window)
            program.xdotool('key', 'ctrl+v')
            e2e.wait_until(lambda: owner.panel_pixels_at_fetch is not None or owner.problem, 60,
                           f'Ctrl+V never asked for the picture ({owner.problem or "no request"})', program)
            if owner.problem:
                raise e2e.E2eFailure(owner.problem)
            if owner.panel_pixels_at_fetch < PANEL_PIXELS:
                raise e2e.E2eFailure(f'the picture was fetched before "Processing. Please wait..." showed: '
                                     f'{owner.panel_pixels_at_fetch} navy pixels in the status bar')
            # The paste ends: the picture shows, 8 times enlarged, and the panel goes.
            work_box = e2e.window_geometry(program, work)
            seen = []

            def pasted():
                seen[:] = [red_pixels(x11, reader, work_box), panel_pixels(x11, reader, band)]
                return seen[0] >= (PICTURE_SIDE * 4) ** 2 and seen[1] < PANEL_PIXELS
            try:
                e2e.wait_until(pasted, 60, 'the paste did not end', program)
            except e2e.E2eFailure:
                program.screenshot(os.path.join(workspace, 'after-paste.png'))
                raise e2e.E2eFailure(f'after the paste the work view shows {seen[0]} red pixels and the status '
                                     f'bar {seen[1]} navy ones: the picture did not show or the panel stayed\n'
                                     f'{program.output()}')
            owner.close()
            owner = None
            slow_paste(program, window, x11, reader, work_box)
            cancelled_paste(program, window)
            broken_off_paste(program, window)
            refusing_senders(program, window)
            silent_sender(program, window)
            oversized_paste(program, window)
        finally:
            x11.XCloseDisplay(reader)
    finally:
        if owner is not None:
            owner.close()
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
