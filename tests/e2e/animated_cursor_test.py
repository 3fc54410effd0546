#!/usr/bin/env python3
"""An animated cursor opened and saved back unchanged: Alt+L opens a cursor of
three 8-bit icons whose third icon masks other indexes than the first two and
shows black at index 255, and Alt+S writes it back. Each icon of the written
file, decoded by Pillow, has the colours and the transparency of the icon it
came from."""
import io
import os
import re
import shutil
import struct

from PIL import Image

import e2e_support as e2e

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'animated_cursors',
                       'mask_index_per_frame_1.ani')


def icons(path):
    """Each icon of the file's frame list, decoded to RGBA."""
    data = open(path, 'rb').read()
    at = data.index(b'fram') + 4
    found = []
    while at + 8 <= len(data) and data[at:at + 4] == b'icon':
        size, = struct.unpack_from('<I', data, at + 4)
        with Image.open(io.BytesIO(data[at + 8:at + 8 + size])) as image:
            found.append(image.convert('RGBA').copy())
        at += 8 + size + (size & 1)
    return found


def differences(written, original):
    """The pixels that differ in transparency or, where opaque, in colour."""
    found = []
    for index, (after, before) in enumerate(zip(written.getdata(), original.getdata())):
        if (after[3] == 0) != (before[3] == 0) or (before[3] != 0 and after[:3] != before[:3]):
            found.append((index % written.width, index // written.width, before, after))
    return found


def test(arguments, workspace):
    cursor = os.path.join(workspace, 'cursor.ani')
    shutil.copyfile(FIXTURE, cursor)
    originals = icons(cursor)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    program = e2e.Program(display, arguments.tessary, [], home)
    try:
        window = program.wait_for_window()
        e2e.work_window(program)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'alt+l')
        e2e.answer_file_dialog(program, 'Open Animation', cursor)
        e2e.wait_for_title(program, window, re.escape(os.path.basename(cursor)), f'"Open Animation" {cursor}')
        stamp = e2e.file_stamp(cursor)
        program.xdotool('windowfocus', '--sync', window)
        program.xdotool('key', 'alt+s')

        def read(path):
            found = icons(path)
            if len(found) != len(originals):
                raise e2e.E2eFailure(f'has {len(found)} icons')
            return found

        written = e2e.wait_for_file(program, cursor, 'Alt+S writing the cursor back', read, before=stamp)
        for number, (after, before) in enumerate(zip(written, originals), 1):
            differing = differences(after, before)
            if differing:
                raise e2e.E2eFailure(f'icon {number}: {len(differing)} pixels differ, first (x, y, before, after) '
                                     f'{differing[:3]}')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
